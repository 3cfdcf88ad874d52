/*
 * Starts the program and runs it as one modal main window. InitApplication registers the
 * resources, fonts, help folder and translation that the dialogs rely on. InitInstance then enters
 * the data folder if the start options ask for it, shows the splash and runs the main dialog until
 * it closes. A folder that cannot serve is explained in a message box, and m_startFailed carries
 * the failure to the exit code.
 */
#include "app/CipherApp.h"

#include <QGuiApplication>

#include "app/CipherDlg.h"
#include "app/DataFolder.h"
#include "app/PictureDlg.h"
#include "fileio/FileError.h"
#include "platform/FileNames.h"
#include "platform/Help.h"
#include "platform/Resources.h"
#include "platform/Translation.h"

// Shared by the desktop file, the software centre's data, the icon and the window manager.
constexpr const char* kApplicationId = "org.kakuren.Kakuren";

CCipherApp::CCipherApp() {
    // Message map
    OnCommand(ID_HELP, &CCipherApp::OnHelpContents);
}

BOOL CCipherApp::InitApplication() {
    // Embedded in the program under this prefix.
    platform::SetResourceRoot(QStringLiteral(":/kakuren/"));
    // The templates name commands as resource.h does.
    std::vector<std::pair<QString, int>> names;
    for (const ResourceName& entry : kResourceNames)
        names.emplace_back(QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())),
                           entry.id);
    platform::SetResourceNames(std::move(names));
    // The templates name a Windows font that Linux lacks; an installed Japanese one stands in.
    platform::SetFontSubstitutes(QStringLiteral("ＭＳ Ｐゴシック"),
                                 {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    platform::SetInstalledHelpFolder(QStringLiteral(KAKUREN_DATADIR));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    // The interface is Japanese by design, so Qt's own words are too, whatever the locale.
    platform::UseQtTranslation(QStringLiteral("ja"));
    return true;
}

BOOL CCipherApp::InitInstance() {
    // Comes before the dialog is built, because its constructor takes the default key path from
    // the current folder. Without the option, the short circuit leaves the current folder as it
    // was.
    m_startFailed = m_startOptions.dataFolder && !EnterDataFolder();
    if (m_startFailed) return false;

    CSplashDlg splash;
    splash.DoModal();

    CCipherDlg dlg;
    // Points at a local object, so it is set back to null below before dlg goes out of scope.
    m_pMainWnd = &dlg;
    dlg.SetCommandFallback(this);
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // False after a normal run too: the window has already closed by now. Only m_startFailed tells
    // a failed start from an ordinary end.
    return false;
}

void CCipherApp::OnHelpContents() {
    WinHelp(0, HELP_FINDER);
}

bool CCipherApp::EnterDataFolder() {
    // The :: picks the free function; the bare name would find this member instead.
    const DataFolderResult folder = ::EnterDataFolder();
    if (folder.ok()) return true;
    const QString name = platform::DisplayName(folder.path);
    QString message;
    switch (folder.problem) {
        case DataFolderResult::Problem::NoHome:
            message = QStringLiteral(
                "鍵を置くフォルダーが決まりません。環境変数 HOME も XDG_DATA_HOME も"
                "設定されていません。");
            break;
        case DataFolderResult::Problem::NotOwned:
            message = QStringLiteral(
                          "鍵を置くフォルダー「%1」はほかのユーザーのものです。\n"
                          "安全のため、このフォルダーは使いません。")
                          .arg(name);
            break;
        case DataFolderResult::Problem::OthersMayWrite:
            message = QStringLiteral(
                          "鍵を置くフォルダー「%1」には、ほかのユーザーも書き込めます。\n"
                          "安全のため、このフォルダーは使いません。"
                          "「chmod go-w」で書き込みを本人だけにしてから起動してください。")
                          .arg(name);
            break;
        case DataFolderResult::Problem::UnsafeLink:
            message = QStringLiteral(
                          "鍵を置くフォルダー「%1」は、だれでも書き込めるフォルダーにある、"
                          "ほかのユーザーのシンボリックリンクを通っています。\n"
                          "安全のため、このフォルダーは使いません。")
                          .arg(name);
            break;
        // Problem::System lands here, the one case with an errno to put into words. Problem::None
        // has already returned above.
        default:
            message = QStringLiteral("鍵を置くフォルダー「%1」を用意できません。\n%2")
                          .arg(name, QString::fromStdString(kakuren::JapaneseReason(folder.error)));
            break;
    }
    AfxMessageBox(message, MB_OK | MB_ICONSTOP);
    return false;
}
