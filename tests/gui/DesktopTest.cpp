// The program as a desktop starts it: its own options, the data folder that holds the key
// then, one application id everywhere, the kind of window each one is, and Qt's own words in
// Japanese.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "GuiTestSupport.h"
#include "app/AboutDlg.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "app/DataFolder.h"
#include "app/PictureDlg.h"
#include "app/StartOptions.h"

using namespace guitest;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old state is read in the initialisers, before the body overwrites the variable.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        // qgetenv gives an empty value for an unset variable as well as for an empty one, so m_had
        // decides whether to put a value back or to remove the variable.
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

private:
    // The pointer is kept, not a copy of the name, so the name must outlive the object; the tests
    // here pass string literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A file that cannot be opened reads the same as an empty one; either way the callers' checks for
// content fail.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One hiragana, katakana or kanji character is enough, so a label such as "はい(&Y)" passes with its
// Latin accelerator, while "&Yes" does not.
bool HasJapanese(const QString& text) {
    static const QRegularExpression japanese(
        QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"));
    return text.contains(japanese);
}

}  // namespace

// Qt Test runs a slot once for each row of its _data partner, matching QFETCH names to column
// names. Some slots change state of the whole process, the environment or the application's start
// options. A failed QCOMPARE or QVERIFY returns from the slot at once, so that state must be put
// back by a destructor or before the first check that follows.
class DesktopTest : public FolderTest {
    Q_OBJECT

private slots:
    // The program's own options leave argv; Qt's stay for Qt.
    void startOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("dataFolder");
        QTest::addColumn<int>("exitStatus");  // -1: goes on
        QTest::newRow("none") << QStringList{} << QStringList{} << false << -1;
        QTest::newRow("data folder") << QStringList{"--data-folder"} << QStringList{} << true << -1;
        QTest::newRow("with Qt's") << QStringList{"-platform", "offscreen", "--data-folder"}
                                   << QStringList{"-platform", "offscreen"} << true << -1;
        // The row ends the start, so its empty rest and its false are not compared; the slot
        // returns after the exit status.
        QTest::newRow("help") << QStringList{"--data-folder", "--help"} << QStringList{} << false
                              << 0;
        QTest::newRow("version") << QStringList{"--version"} << QStringList{} << false << 0;
    }
    void startOptions() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, left);
        QFETCH(bool, dataFolder);
        QFETCH(int, exitStatus);
        // storage owns the bytes that argv points into, so it is filled first and must outlive the
        // parse.
        std::vector<QByteArray> storage{QByteArray("kakuren")};
        for (const QString& arg : args) storage.push_back(arg.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& arg : storage) argv.push_back(arg.data());
        // The closing null is not counted in argc: for "with Qt's" argv has five entries and argc
        // is 4. Taking out --data-folder must leave argc at 3 and the null at argv[3].
        argv.push_back(nullptr);
        int argc = int(argv.size()) - 1;
        const StartDecision decision = ParseStartOptions(argc, argv.data());
        QCOMPARE(decision.exitStatus.value_or(-1), exitStatus);
        if (exitStatus >= 0) return;
        QCOMPARE(decision.options.dataFolder, dataFolder);
        QStringList rest;
        for (int i = 1; i < argc; ++i) rest << QString::fromUtf8(argv[size_t(i)]);
        QCOMPARE(rest, left);
        QVERIFY(argv[size_t(argc)] == nullptr);
    }

    // Started with --data-folder the key lives in $XDG_DATA_HOME/kakuren, made 0700 when
    // missing; a folder that cannot serve ends the start with a message and no window.
    void dataFolder_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");  // empty: the main window comes up
        QTest::newRow("missing, made") << "missing"
                                       << "";
        QTest::newRow("there, kept as it is") << "there"
                                              << "";
        QTest::newRow("a file in the way")
            << "file"
            << "を用意できません。\nパスの途中がフォルダーではありません。";
        QTest::newRow("another user's") << "foreign"
                                        << "はほかのユーザーのものです。";
        QTest::newRow("others may write into it") << "open"
                                                  << "には、ほかのユーザーも書き込めます。";
        QTest::newRow("another user's link in a shared folder")
            << "planted"
            << "ほかのユーザーのシンボリックリンクを通っています。";
    }
    void dataFolder() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        const QString data = workingFolder().file(QStringLiteral("share"));
        const QString folder = data + QStringLiteral("/kakuren");
        // "missing" has no branch: neither share nor share/kakuren exists when the program starts.
        if (setup == QLatin1String("there")) {
            QVERIFY(QDir().mkpath(folder));
            // 0750 differs from the 0700 the program gives a folder it makes, so the mode check at
            // the end would show if it had changed this one.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0750) == 0);
        } else if (setup == QLatin1String("file")) {
            // The file takes the place of share itself, so share/kakuren cannot be made beneath
            // it.
            QVERIFY(WriteFile(data, "not a folder"));
        } else if (setup == QLatin1String("foreign")) {
            // The skip leaves the slot before the environment or the application is touched, so
            // there is nothing to undo.
            if (::geteuid() != 0) QSKIP("needs root to give a folder to another user");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        } else if (setup == QLatin1String("open")) {
            QVERIFY(QDir().mkpath(folder));
            // The mode is set by chmod because the umask would hold back bits from a folder just
            // made by mkpath.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        } else if (setup == QLatin1String("planted")) {
            if (::geteuid() != 0) QSKIP("needs root to plant a link as another user");
            // XDG_DATA_HOME in a sticky folder that everyone may write, such as /tmp; the
            // planted link leads to a folder that is ours, where the planter waits to read.
            const QString bait = workingFolder().file(QStringLiteral("bait"));
            QVERIFY(QDir().mkpath(bait));
            QVERIFY(QDir().mkpath(data));
            QVERIFY(::chmod(QFile::encodeName(data).constData(), 01777) == 0);
            QVERIFY(QFile::link(bait, folder));
            // lchown changes the owner of the link itself. chown would follow it and give away
            // bait instead, and the link would still be ours.
            QVERIFY(::lchown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        }
        const ScopedEnv xdg("XDG_DATA_HOME", QFile::encodeName(data));
        const QString start = QDir::currentPath();
        auto* app = static_cast<CCipherApp*>(AfxGetApp());
        app->m_startOptions.dataFolder = true;
        QString keyPath;
        const QStringList seen =
            Drive([&] { app->InitInstance(); },
                  [&](QWidget* window) {
                      // The splash also comes through here and fails the cast. The path is read
                      // before the main window is closed.
                      if (auto* main = dynamic_cast<CCipherDlg*>(window))
                          keyPath = QFile::decodeName(main->defaultKeyPath().c_str());
                      CloseWindow(window);
                  });
        // The application object outlives this row, so the flag is reset before any check can
        // return early and leave it set for the next one.
        app->m_startOptions.dataFolder = false;
        QCOMPARE(app->ExitInstance(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            // One window in all: the message came up with neither splash nor main window. The
            // count also guards seen[0] below.
            QCOMPARE(seen.size(), 1);
            QVERIFY2(
                seen[0].startsWith(QStringLiteral("message(critical): 鍵を置くフォルダー「")) &&
                    seen[0].contains(message),
                qPrintable(seen[0]));
            // A refused start leaves the current folder as it was.
            QCOMPARE(QDir::currentPath(), start);
            return;
        }
        QCOMPARE(seen, (QStringList{"picture 140", "dialog カクレン１号"}));
        QCOMPARE(keyPath, folder + QStringLiteral("/CODE.TBL"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &st) == 0);
        // The mask drops the file type from st_mode and keeps the permission, set-id and sticky
        // bits. A made folder gives 0700, the one that was there still 0750.
        QCOMPARE(st.st_mode & 07777, setup == QLatin1String("missing") ? 0700u : 0750u);
        QVERIFY(::stat(QFile::encodeName(data).constData(), &st) == 0);
        // In the "there" row mkpath made share, with a mode that depends on the umask, so it is
        // checked only where the program had to make it.
        if (setup == QLatin1String("missing")) QCOMPARE(st.st_mode & 07777, 0700u);
    }

    // The folder's name as a user should read it: no doubled slash from a home of "/" or a
    // XDG_DATA_HOME written with a slash at its end.
    void dataFolderPath_data() {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("data");  // empty: unset
        QTest::addColumn<QString>("path");
        QTest::newRow("home") << QByteArray("/home/user") << QByteArray()
                              << "/home/user/.local/share/kakuren";
        // Plain joining of "/" and "/.local/share/kakuren" would begin with two slashes.
        QTest::newRow("home is /") << QByteArray("/") << QByteArray() << "/.local/share/kakuren";
        QTest::newRow("home ends in /")
            << QByteArray("/home/user/") << QByteArray() << "/home/user/.local/share/kakuren";
        // XDG_DATA_HOME wins over HOME: nothing of the home folder appears in the path.
        QTest::newRow("XDG_DATA_HOME ends in /")
            << QByteArray("/") << QByteArray("/data/") << "/data/kakuren";
    }
    void dataFolderPath() {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, data);
        QFETCH(QString, path);
        const ScopedEnv homeEnv("HOME", home);
        const ScopedEnv xdg("XDG_DATA_HOME", data);
        // qputenv has just set the variable to an empty value, which is not the same as unset. It
        // is removed after xdg was constructed, since xdg has by then saved the value to restore.
        if (data.isEmpty()) qunsetenv("XDG_DATA_HOME");
        QCOMPARE(QString::fromStdString(DataFolderPath()), path);
    }

    // One id names the desktop file, its icon and the software centre's entry, and the
    // program tells the desktop that id.
    void oneApplicationId() {
        const QString id = QGuiApplication::desktopFileName();
        // Two dots mean at least three parts, the reverse domain form such as org.example.Name.
        QVERIFY(id.count(QLatin1Char('.')) >= 2);
        const QString res = QStringLiteral(KAKUREN_SOURCE_DIR "/res/");
        const QString desktop = ReadText(res + id + QStringLiteral(".desktop"));
        QVERIFY2(!desktop.isEmpty(), qPrintable(id));
        // The line breaks on both sides make this a whole line, so a longer icon name that merely
        // begins with the id does not match.
        QVERIFY(desktop.contains(QStringLiteral("\nIcon=") + id + QLatin1Char('\n')));
        // The launcher must pass the option that puts the key in the data folder, as the
        // dataFolder rows test it.
        QVERIFY(desktop.contains(QStringLiteral("\nExec=kakuren --data-folder\n")));
        const QString metainfo = ReadText(res + id + QStringLiteral(".metainfo.xml"));
        QVERIFY(metainfo.contains(QStringLiteral("<id>") + id + QStringLiteral("</id>")));
        QVERIFY(metainfo.contains(id + QStringLiteral(".desktop")));
    }

    // The main window is a window of its own to the window manager; the others belong to it.
    void windowKinds() {
        CCipherDlg main;
        QVERIFY(main.Create());
        // windowType() gives the type without the other window flags. Qt::Dialog contains the bit
        // of Qt::Window, so comparing the whole type, not testing a bit, tells the two apart.
        QCOMPARE(main.windowType(), Qt::Window);
        CAboutDlg about;
        QVERIFY(about.Create());
        QCOMPARE(about.windowType(), Qt::Dialog);
        CSplashDlg splash;
        QVERIFY(splash.Create());
        QCOMPARE(splash.windowType(), Qt::Dialog);
    }

    // Qt's own words come from its Japanese translation: the buttons of a question, the
    // panes' context menu and the file dialog.
    void qtSpeaksJapanese() {
        QMessageBox box(QMessageBox::Question, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            QVERIFY2(HasJapanese(box.button(button)->text()),
                     qPrintable(box.button(button)->text()));

        CCipherDlg main;
        QVERIFY(main.Create());
        auto* pane = Pane(main, IDC_EDIT_LEFT);
        pane->setPlainText(QStringLiteral("あ"));
        pane->selectAll();
        // The caller owns the menu Qt creates here; being declared after main, it is deleted
        // before the pane.
        std::unique_ptr<QMenu> menu(pane->createStandardContextMenu());
        int items = 0;
        for (QAction* action : menu->actions()) {
            // A separator has no words and would fail the check.
            if (action->isSeparator()) continue;
            ++items;
            QVERIFY2(HasJapanese(action->text()), qPrintable(action->text()));
        }
        // Without a count, an empty menu would pass the loop above.
        QVERIFY(items >= 5);

        QFileDialog files;
        // A native dialog brings its own widgets and words. Qt's own dialog has the button box
        // looked up below, and it must be chosen before that lookup.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        auto* buttons = files.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        for (QAbstractButton* button : buttons->buttons())
            QVERIFY2(HasJapanese(button->text()), qPrintable(button->text()));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so moc's output for it has to be included
// after it.
KAKUREN_GUI_TEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
