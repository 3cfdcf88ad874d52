// The window under faults and everyday mistakes: failing commands, hostile key files, folders
// whose names are not UTF-8, conversions undone, the old key kept, focus given back.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "GuiTestSupport.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "core/RandomSource.h"
#include "platform/Resources.h"

using namespace guitest;

namespace {

const QString kLeft = QStringLiteral("ひらぶん\n漢字とカタカナ");
const QString kRight = QStringLiteral("あんごうぶん");
const QString kFailure = QStringLiteral(
    "message(critical): "
    "この操作を完了できませんでした。入力した文字と使っている鍵はそのままです。");
const QString kNotSaved =
    QStringLiteral("新しい鍵は使える状態ですが、まだどこにも保存されていません。");

class FailingRandom final : public kakuren::RandomSource15 {
public:
    std::uint16_t Draw() override { throw std::runtime_error("getrandom: no entropy"); }
};

QString FailingCodec(const kakuren::CCodeTable&, const QString&, kakuren::ConvertDirection) {
    throw std::runtime_error("iconv: no CP932");
}

// What the cursor was while the conversion ran.
std::optional<Qt::CursorShape> g_cursorDuringConversion;

QString RecordingCodec(const kakuren::CCodeTable&, const QString& text, kakuren::ConvertDirection) {
    const QCursor* cursor = QApplication::overrideCursor();
    g_cursorDuringConversion = cursor ? cursor->shape() : Qt::ArrowCursor;
    return text + QStringLiteral("。");
}

QString RecordingFailingCodec(const kakuren::CCodeTable& table, const QString& text,
                              kakuren::ConvertDirection direction) {
    RecordingCodec(table, text, direction);
    throw std::runtime_error("iconv: no CP932");
}

// A file-size limit for as long as the object lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

// By the system's bytes: Qt cannot name a file whose path is not UTF-8.
QByteArray ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(bytes);
}

// Counts the times the widget it watches loses the keyboard focus.
class FocusLosses : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) ++count;
        return QObject::eventFilter(watched, event);
    }
};

QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden |
                                  QDir::System);
}

}  // namespace

class FaultsTest : public FolderTest {
    Q_OBJECT

public:
    FaultsTest() : FolderTest(Key::Fresh) {}

private slots:
    // A command that fails is reported; the program runs on with its panes, and everything but
    // what the message says, as they were.
    void failingCommands_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("popups");  // each a prefix of what came up
        QTest::addColumn<bool>("newKeyInForce");
        QTest::newRow("random source, new key")
            << "random" << ID_KEY_NEW << QStringList{kFailure} << false;
        QTest::newRow("codec, left to right")
            << "codec" << ID_CONVERT_RIGHT << QStringList{kFailure} << false;
        QTest::newRow("codec, right to left")
            << "codec" << IDC_BUTTON_LEFT << QStringList{kFailure} << false;
        QTest::newRow("file-size limit, new key")
            << "fsize" << ID_KEY_NEW
            << QStringList{"picture 145", "message(critical): 鍵ファイル「"} << true;
        QTest::newRow("file-size limit, save key")
            << "fsize" << ID_KEY_SAVE << QStringList{"file save", "message(critical): 鍵ファイル「"}
            << false;
    }
    void failingCommands() {
        QFETCH(QString, fault);
        QFETCH(int, command);
        QFETCH(QStringList, popups);
        QFETCH(bool, newKeyInForce);
        FailingRandom failingRandom;
        std::unique_ptr<FileSizeLimit> limit;
        StandIns standIns;
        standIns.AnswerFileDialog(QStringLiteral("saved.tbl"));
        WindowServices services = standIns.services();
        if (fault == QLatin1String("random")) services.random = &failingRandom;
        if (fault == QLatin1String("codec")) services.convert = FailingCodec;
        const Outcome out = RunCommand(
            command, kLeft, kRight, CloseWindow,
            [&] {
                if (fault == QLatin1String("fsize")) limit = std::make_unique<FileSizeLimit>(100);
            },
            services);
        limit.reset();
        QVERIFY(out.enabled);
        QCOMPARE(out.popups.size(), popups.size());
        for (int i = 0; i < popups.size(); ++i)
            QVERIFY2(out.popups[i].startsWith(popups[i]), qPrintable(out.popups[i]));
        QCOMPARE(out.left, kLeft);
        QCOMPARE(out.right, kRight);
        const QString lastMessage =
            standIns.messages().empty() ? QString() : standIns.messages().back().text;
        if (newKeyInForce) {
            QVERIFY(out.key != startKey());
            QVERIFY2(lastMessage.contains(QStringLiteral("上限")), qPrintable(lastMessage));
            QVERIFY2(lastMessage.contains(kNotSaved), qPrintable(lastMessage));
        } else {
            QCOMPARE(out.key, startKey());
        }
        // Nothing written, nothing left behind.
        QCOMPARE(ReadFile(codeTbl()), startKey());
        QCOMPARE(FolderEntries(workingFolder().path()), QStringList{"CODE.TBL"});
    }

    // A large conversion shows the busy cursor while it runs, a small one does not; it is taken
    // down on every way out.
    void busyCursorWhileALargeConversionRuns_data() {
        QTest::addColumn<int>("characters");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("busy");
        QTest::newRow("small text") << 1000 << false << false;
        QTest::newRow("large text") << 400 * 1024 << false << true;
        QTest::newRow("large text, conversion fails") << 400 * 1024 << true << true;
    }
    void busyCursorWhileALargeConversionRuns() {
        QFETCH(int, characters);
        QFETCH(bool, fails);
        QFETCH(bool, busy);
        g_cursorDuringConversion.reset();
        WindowServices services;
        services.convert = fails ? RecordingFailingCodec : RecordingCodec;
        CCipherDlg dlg(services);
        bool cursorAfter = true;
        QStringList seen;
        RunMainWindow(dlg, [&] {
            Pane(dlg, IDC_EDIT_LEFT)->setPlainText(QString(characters, QChar(u'あ')));
            seen = Drive([&] { QTest::mouseClick(Button(dlg, IDC_BUTTON_RIGHT), Qt::LeftButton); });
            cursorAfter = QApplication::overrideCursor() != nullptr;
        });
        QVERIFY(g_cursorDuringConversion.has_value());
        QCOMPARE(*g_cursorDuringConversion, busy ? Qt::WaitCursor : Qt::ArrowCursor);
        QVERIFY(!cursorAfter);
        QCOMPARE(seen.size(), fails ? 1 : 0);
    }

    // Each conversion is one step of the destination pane's undo history.
    void conversionsCanBeUndone_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("destination");
        QTest::newRow("left to right") << IDC_BUTTON_RIGHT << IDC_EDIT_RIGHT;
        QTest::newRow("right to left") << IDC_BUTTON_LEFT << IDC_EDIT_LEFT;
    }
    void conversionsCanBeUndone() {
        QFETCH(int, button);
        QFETCH(int, destination);
        CCipherDlg dlg;
        // The destination pane after each step: typed into, converted once and twice, undone
        // twice (Ctrl+Z), redone twice (Ctrl+Y, Ctrl+Shift+Z).
        QStringList seen;
        RunMainWindow(dlg, [&] {
            TypeIntoPanes(dlg, kLeft, kRight);
            QPlainTextEdit* pane = Pane(dlg, destination);
            const int source = destination == IDC_EDIT_RIGHT ? IDC_EDIT_LEFT : IDC_EDIT_RIGHT;
            seen << pane->toPlainText();
            QTest::mouseClick(Button(dlg, button), Qt::LeftButton);
            seen << pane->toPlainText();
            // The source changes, so the second conversion is a second step.
            TypeText(Pane(dlg, source), QStringLiteral("さ"));
            QTest::mouseClick(Button(dlg, button), Qt::LeftButton);
            seen << pane->toPlainText();
            pane->setFocus();
            for (const QKeyCombination keys :
                 {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y,
                  Qt::CTRL | Qt::SHIFT | Qt::Key_Z}) {
                QTest::keyClick(pane, keys.key(), keys.keyboardModifiers());
                seen << pane->toPlainText();
            }
        });
        QCOMPARE(seen.size(), 7);
        QVERIFY(seen[1] != seen[0]);
        QVERIFY(seen[2] != seen[1]);
        QCOMPARE(seen.mid(3), (QStringList{seen[1], seen[0], seen[1], seen[2]}));
    }

    // 新しい鍵を作る keeps the key it replaces as CODE.TBL.bak, private, one generation deep.
    void newKeyKeepsThePreviousOne() {
        QVERIFY(QFile::setPermissions(
            codeTbl(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        const std::string bak = workingFolder().file(QStringLiteral("CODE.TBL.bak")).toStdString();
        CCipherDlg dlg;
        QByteArray first;
        QByteArray second;
        QByteArray bakAfterFirst;
        RunMainWindow(dlg, [&] {
            Drive([&] { MenuAction(dlg, ID_KEY_NEW)->trigger(); });
            first = KeyBytesOf(dlg.codeTable());
            bakAfterFirst = ReadBytes(bak);
            Drive([&] { MenuAction(dlg, ID_KEY_NEW)->trigger(); });
            second = KeyBytesOf(dlg.codeTable());
        });
        QCOMPARE(bakAfterFirst, startKey());
        QCOMPARE(ReadBytes(bak), first);
        QCOMPARE(ReadFile(codeTbl()), second);
        QCOMPARE(ModeOf(bak), 0600);
        QCOMPARE(ModeOf(codeTbl()), 0600);
        QCOMPARE(FolderEntries(workingFolder().path()), (QStringList{"CODE.TBL", "CODE.TBL.bak"}));
    }

    void noBackupWithoutAPreviousKey() {
        QVERIFY(QFile::remove(codeTbl()));
        CCipherDlg dlg;
        RunMainWindow(dlg, [&] { Drive([&] { MenuAction(dlg, ID_KEY_NEW)->trigger(); }); });
        QCOMPARE(FolderEntries(workingFolder().path()), QStringList{"CODE.TBL"});
    }

    // Key files that are not regular files never stall the window; they are refused in words and
    // the key in force stays.
    void hostileKeyFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("atStart");  // CODE.TBL itself, else chosen in 鍵を交換する
        QTest::addColumn<QString>("says");
        QTest::newRow("named pipe at start") << "fifo" << true << "名前付きパイプ";
        QTest::newRow("named pipe chosen") << "fifo" << false << "名前付きパイプ";
        QTest::newRow("device at start") << "device" << true << "デバイス";
        QTest::newRow("device chosen") << "device" << false << "デバイス";
    }
    void hostileKeyFiles() {
        QFETCH(QString, kind);
        QFETCH(bool, atStart);
        QFETCH(QString, says);
        const QString name = atStart ? QStringLiteral("CODE.TBL") : QStringLiteral("odd.tbl");
        const std::string path = workingFolder().file(name).toStdString();
        if (atStart) QVERIFY(QFile::remove(codeTbl()));
        if (kind == QLatin1String("fifo")) QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        if (kind == QLatin1String("device")) QCOMPARE(::symlink("/dev/zero", path.c_str()), 0);

        StandIns standIns;
        standIns.AnswerFileDialog(name);
        CCipherDlg dlg(standIns.services());
        QStringList seen;
        bool hasKey = false;
        QByteArray key;
        QElapsedTimer clock;
        clock.start();
        // The message at start-up comes before the window shows; the inner Drive takes what the
        // load command brings up.
        const QStringList all = Drive(
            [&] {
                RunMainWindow(dlg, [&] {
                    if (!atStart) seen = Drive([&] { MenuAction(dlg, ID_KEY_LOAD)->trigger(); });
                    hasKey = dlg.codeTable().HasKey();
                    key = KeyBytesOf(dlg.codeTable());
                });
            },
            [&dlg](QWidget* window) {
                if (window != &dlg) CloseWindow(window);
            });
        QVERIFY2(clock.elapsed() < 20000, "the window waited on the key file");
        const QStringList messages =
            (atStart ? all : seen).filter(QRegularExpression(QStringLiteral("^message")));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(says + QStringLiteral("で、通常のファイルではありません")),
                 qPrintable(messages[0]));
        if (atStart) {
            QVERIFY(!hasKey);
        } else {
            QCOMPARE(key, startKey());
        }
    }

    // A start folder whose name is not UTF-8 (as a foreign archive unpacks): its CODE.TBL is read,
    // a new key is stored there, and a key saved through the dialog lands there too.
    void startFolderWhoseNameIsNotUtf8() {
        const std::string folder = workingFolder().path().toStdString() + "/\x83\x4C\x81\x5B\xFF";
        QCOMPARE(::mkdir(folder.c_str(), 0700), 0);
        const std::string codeTbl = folder + "/CODE.TBL";
        {
            QFile file;
            const int fd = ::open(codeTbl.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            QVERIFY(file.open(fd, QIODevice::WriteOnly, QFile::AutoCloseHandle));
            QCOMPARE(file.write(startKey()), qint64(startKey().size()));
        }
        const std::filesystem::path previous = std::filesystem::current_path();
        QCOMPARE(::chdir(folder.c_str()), 0);

        CCipherDlg dlg;
        QByteArray keyAtStart;
        QByteArray newKey;
        QStringList saving;
        RunMainWindow(dlg, [&] {
            keyAtStart = KeyBytesOf(dlg.codeTable());
            Drive([&] { MenuAction(dlg, ID_KEY_NEW)->trigger(); });
            newKey = KeyBytesOf(dlg.codeTable());
            saving = Drive([&] { MenuAction(dlg, ID_KEY_SAVE)->trigger(); },
                           [&](QWidget* window) {
                               if (qobject_cast<QFileDialog*>(window))
                                   return ChooseFile(window, QStringLiteral("saved.tbl"));
                               CloseWindow(window);
                           });
        });
        std::filesystem::current_path(previous);
        const QByteArray saved = ReadBytes(folder + "/saved.tbl");
        const QByteArray backup = ReadBytes(codeTbl + ".bak");
        const QByteArray stored = ReadBytes(codeTbl);
        std::filesystem::remove_all(folder);  // Qt could not
        QCOMPARE(dlg.defaultKeyPath(), codeTbl);
        QCOMPARE(keyAtStart, startKey());
        QVERIFY(newKey != startKey());
        QCOMPARE(stored, newKey);
        QCOMPARE(backup, startKey());
        QCOMPARE(saving, QStringList{"file save"});
        QCOMPARE(saved, newKey);
    }

    // After a window that the command brought up, the focus is back in the pane the user was in.
    // A message box or file dialog answered by a stand-in is never shown, so the focus never
    // leaves the pane.
    void focusComesBack_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<bool>("standIns");
        QTest::newRow("About box, right pane") << ID_APP_ABOUT << IDC_EDIT_RIGHT << "" << false;
        QTest::newRow("key pictures, right pane") << ID_KEY_NEW << IDC_EDIT_RIGHT << "" << false;
        QTest::newRow("file dialog, right pane") << ID_KEY_LOAD << IDC_EDIT_RIGHT << "" << false;
        QTest::newRow("message box, right pane")
            << ID_CONVERT_LEFT << IDC_EDIT_RIGHT << "empty right" << false;
        QTest::newRow("message box, left pane")
            << ID_CONVERT_RIGHT << IDC_EDIT_LEFT << "empty left" << false;
        QTest::newRow("file dialog stand-in, right pane")
            << ID_KEY_SAVE << IDC_EDIT_RIGHT << "" << true;
        QTest::newRow("recorded message box, left pane")
            << ID_CONVERT_RIGHT << IDC_EDIT_LEFT << "empty left" << true;
        QTest::newRow("recorded message box, right pane")
            << ID_CONVERT_LEFT << IDC_EDIT_RIGHT << "empty right" << true;
    }
    void focusComesBack() {
        QFETCH(int, command);
        QFETCH(int, pane);
        QFETCH(QString, prepare);
        QFETCH(bool, standIns);
        StandIns answers;
        CCipherDlg dlg(standIns ? answers.services() : WindowServices());
        QStringList seen;
        int focusAfter = -1;
        FocusLosses losses;
        RunMainWindow(dlg, [&] {
            if (prepare != QLatin1String("empty left")) TypeText(Pane(dlg, IDC_EDIT_LEFT), kLeft);
            if (prepare != QLatin1String("empty right"))
                TypeText(Pane(dlg, IDC_EDIT_RIGHT), kRight);
            Pane(dlg, pane)->setFocus();
            QTRY_COMPARE(GetDlgCtrlID(QApplication::focusWidget()), pane);
            Pane(dlg, pane)->installEventFilter(&losses);
            seen = Drive([&] { MenuAction(dlg, command)->trigger(); });
            // Under X the window manager hands the focus back when it gets to it: wait for
            // that, however long a loaded machine takes, rather than a fixed while.
            (void)QTest::qWaitFor([&] { return GetDlgCtrlID(QApplication::focusWidget()) == pane; },
                                  10000);
            Pane(dlg, pane)->removeEventFilter(&losses);
            focusAfter = GetDlgCtrlID(QApplication::focusWidget());
        });
        QVERIFY(!seen.isEmpty());
        QCOMPARE(focusAfter, pane);
        if (standIns) {
            QCOMPARE(losses.count, 0);
            QCOMPARE(seen.size(), 1);  // the one answered, nothing shown
        } else {
            QVERIFY(losses.count > 0);
        }
    }
};

KAKUREN_GUI_TEST_MAIN(FaultsTest)
#include "FaultsTest.moc"
