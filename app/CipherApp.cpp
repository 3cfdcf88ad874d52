#include "app/CipherApp.h"

#include "app/CipherDlg.h"
#include "app/PictureDlg.h"
#include "platform/Help.h"
#include "platform/Resources.h"

CCipherApp::CCipherApp() {
    // Message map
    OnCommand(ID_HELP, &CCipherApp::OnHelpContents);
}

BOOL CCipherApp::InitApplication() {
    // Embedded in the program under this prefix.
    platform::SetResourceRoot(QStringLiteral(":/kakuren/"));
    // The templates name a Windows font that Linux lacks; an installed Japanese one stands in.
    platform::SetFontSubstitutes(QStringLiteral("ＭＳ Ｐゴシック"),
                                 {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    platform::SetInstalledHelpFolder(QStringLiteral(KAKUREN_DATADIR));
    return true;
}

BOOL CCipherApp::InitInstance() {
    CSplashDlg splash;
    splash.DoModal();

    CCipherDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

void CCipherApp::OnHelpContents() {
    WinHelp(0, HELP_FINDER);
}
