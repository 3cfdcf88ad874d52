// Text files into and out of the panes (the File menu and drops), and 鍵の情報, which shows
// the key's fingerprint as kakuren-cli prints it and the file the key belongs to.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "GuiTestSupport.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "core/CodeSet.h"
#include "core/CodeTable.h"

using namespace guitest;

namespace {

const QString kLeft = QStringLiteral("ひだりの文");
const QString kRight = QStringLiteral("みぎの文");

QByteArray Cp932(const char* hex) {
    return QByteArray::fromHex(hex);
}

struct PaneState {
    QStringList popups;
    QString left;
    QString right;
};

QString LabelText(QWidget* window, int id) {
    auto* dialog = dynamic_cast<CDialog*>(window);
    auto* label = dialog != nullptr ? qobject_cast<QLabel*>(dialog->GetDlgItem(id)) : nullptr;
    if (label == nullptr) return QStringLiteral("<no label %1>").arg(id);
    // A long file name is shortened in the label and whole in its tip.
    return label->toolTip().isEmpty() ? label->text() : label->toolTip();
}

// The fingerprint kakuren-cli prints for a key file.
QString CliFingerprint(const QString& keyFile) {
    QProcess cli;
    cli.start(QStringLiteral(KAKUREN_CLI), {QStringLiteral("fingerprint"), keyFile});
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0) return QStringLiteral("<cli failed>");
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

}  // namespace

class FilesAndKeyInfoTest : public FolderTest {
    Q_OBJECT

    // Home is the working folder too, so that the text file dialogs open there.
    std::unique_ptr<HomeFolder> m_home;

    QString inFolder(const QString& name) const { return workingFolder().file(name); }

    // A main window with text in both panes; focus: the pane to focus, 0 for neither.
    PaneState RunFileCommand(int focus, const std::function<void(CCipherDlg&)>& action,
                             bool undo = false, const WindowServices& services = {}) {
        PaneState state;
        CCipherDlg dlg(services);
        RunMainWindow(dlg, [&] {
            Pane(dlg, IDC_EDIT_LEFT)->setPlainText(kLeft);
            Pane(dlg, IDC_EDIT_RIGHT)->setPlainText(kRight);
            if (focus != 0) {
                Pane(dlg, focus)->setFocus();
            } else {
                Button(dlg, IDC_BUTTON_RIGHT)->setFocus();
            }
            state.popups = Drive([&] { action(dlg); });
            if (undo) {
                for (int pane : {IDC_EDIT_LEFT, IDC_EDIT_RIGHT}) Pane(dlg, pane)->undo();
            }
            state.left = Pane(dlg, IDC_EDIT_LEFT)->toPlainText();
            state.right = Pane(dlg, IDC_EDIT_RIGHT)->toPlainText();
        });
        return state;
    }

private slots:
    void init() {
        FolderTest::init();
        if (QTest::currentTestFailed()) return;
        m_home = std::make_unique<HomeFolder>(workingFolder().path());
    }
    void cleanup() {
        m_home.reset();
        FolderTest::cleanup();
    }

    // 開く reads UTF-8 (with or without a byte order mark) or Shift_JIS into the focused pane,
    // the left one when neither has the focus, as one undoable step; what is no text, or too
    // large, is refused in words and the panes keep their text.
    void open_data() {
        QTest::addColumn<QByteArray>("bytes");  // "sparse:N": a file of N bytes, all holes
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("text");     // empty: refused
        QTest::addColumn<QString>("message");  // part of the message when refused
        const QString text = QStringLiteral("東京は晴れ\r\nｶﾀｶﾅ ２０２６年");
        QTest::newRow("UTF-8, left") << text.toUtf8() << int(IDC_EDIT_LEFT) << text << "";
        QTest::newRow("UTF-8 with BOM, right")
            << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << int(IDC_EDIT_RIGHT) << text << "";
        QTest::newRow("Shift_JIS, no focus")
            << Cp932("938c8b9e82cd90b082ea0d0ab6c0b6c5208251824f82518255944e") << 0 << text << "";
        QTest::newRow("empty file") << QByteArray() << int(IDC_EDIT_RIGHT) << ""
                                    << "";
        QTest::newRow("NUL byte") << QByteArray("abc\0def", 7) << int(IDC_EDIT_LEFT) << ""
                                  << "はテキストファイルではない";
        QTest::newRow("neither encoding") << Cp932("82a0ff82a0") << int(IDC_EDIT_LEFT) << ""
                                          << "はテキストファイルではない";
        QTest::newRow("over 64 MB") << QByteArray("sparse:67108865") << int(IDC_EDIT_LEFT) << ""
                                    << "64";
        // A line a pane lays out no more slowly than short ones, and one character more.
        const QByteArray longest(64 * 1024, 'a');
        QTest::newRow("a line as long as a pane takes")
            << QByteArray("x\n") + longest << int(IDC_EDIT_LEFT)
            << QStringLiteral("x\n") + QString::fromLatin1(longest) << "";
        QTest::newRow("a line one character longer") << QByteArray("x\n") + longest + "a\n"
                                                     << int(IDC_EDIT_LEFT) << ""
                                                     << "65,536 文字を超える長い行があるため";
    }
    void open() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, focus);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const QString path = inFolder(QStringLiteral("memo.txt"));
        if (bytes.startsWith("sparse:")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(bytes.mid(7).toLongLong()));
        } else {
            QVERIFY(WriteFile(path, bytes));
        }
        const bool refused = !message.isEmpty();
        const int target = focus == 0 ? IDC_EDIT_LEFT : focus;
        for (bool undo : {false, true}) {
            StandIns standIns;
            standIns.AnswerFileDialog(QStringLiteral("memo.txt"));
            const PaneState state = RunFileCommand(
                focus, [](CCipherDlg& dlg) { MenuAction(dlg, ID_FILE_OPEN)->trigger(); }, undo,
                standIns.services());
            QCOMPARE(state.popups.value(0), QStringLiteral("file open"));
            QCOMPARE(standIns.fileDialogs().size(), size_t(1));
            QVERIFY(standIns.fileDialogs()[0].open);
            if (refused) {
                QCOMPARE(state.popups.size(), 2);
                QVERIFY2(state.popups[1].startsWith(QStringLiteral("message(critical): ")) &&
                             state.popups[1].contains(QStringLiteral("「%1」").arg(path)) &&
                             state.popups[1].contains(message),
                         qPrintable(state.popups[1]));
            } else {
                QCOMPARE(state.popups.size(), 1);
            }
            const bool opened = !refused && !undo;
            // A pane holds lines; the file's line ends come back when it is saved.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QCOMPARE(state.left, target == IDC_EDIT_LEFT && opened ? text : kLeft);
            QCOMPARE(state.right, target == IDC_EDIT_RIGHT && opened ? text : kRight);
        }
    }

    // What was opened is saved back byte for byte when the file type is left as proposed: the
    // encoding, a byte order mark and CRLF line ends are kept.
    void openThenSaveKeepsTheBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<uint>("filterIndex");  // the type picked in the save dialog; 0: none
        const QString text = QStringLiteral("東京は晴れ\nｶﾀｶﾅ ２０２６年\n");
        QTest::newRow("UTF-8") << text.toUtf8() << 0u;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << 0u;
        QTest::newRow("UTF-8 with BOM, UTF-8 chosen")
            << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << 1u;
        QTest::newRow("UTF-8, CRLF")
            << QString(text).replace(u'\n', QStringLiteral("\r\n")).toUtf8() << 0u;
        QTest::newRow("Shift_JIS, CRLF")
            << Cp932("938c8b9e82cd90b082ea0d0ab6c0b6c5208251824f82518255944e0d0a") << 0u;
        QTest::newRow("lone CRs and mixed ends")
            << QStringLiteral("東京\r晴れ\r\nｶﾀｶﾅ\n終\r").toUtf8() << 0u;
        // ED40 and 8790 read as characters that the codec writes as FA5C and 81E0.
        QTest::newRow("Shift_JIS spelled with the NEC rows") << Cp932("82a0ed40879087900d0a") << 0u;
        QTest::newRow("UTF-16 LE with a mark")
            << QByteArray("\xff\xfe", 2) + QByteArray::fromHex("42300d000a00226f") << 0u;
        QTest::newRow("UTF-16 BE with a mark")
            << QByteArray("\xfe\xff", 2) + QByteArray::fromHex("3042000a6f22") << 0u;
        QTest::newRow("Shift_JIS, all files chosen")
            << Cp932("938c8b9e82cd90b082ea0d0ab6c0b6c5208251824f82518255944e0d0a") << 3u;
    }
    void openThenSaveKeepsTheBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(uint, filterIndex);
        QVERIFY(WriteFile(inFolder(QStringLiteral("in.txt")), bytes));
        StandIns standIns;
        standIns.AnswerFileDialog(QStringLiteral("in.txt"));
        standIns.AnswerFileDialog(QStringLiteral("out.txt"), filterIndex);
        const PaneState state = RunFileCommand(
            IDC_EDIT_RIGHT,
            [](CCipherDlg& dlg) {
                MenuAction(dlg, ID_FILE_OPEN)->trigger();
                MenuAction(dlg, ID_FILE_SAVE_AS)->trigger();
            },
            false, standIns.services());
        QCOMPARE(state.popups, (QStringList{"file open", "file save"}));
        QCOMPARE(ReadFile(inFolder(QStringLiteral("out.txt"))), bytes);
    }

    // 名前を付けて保存 writes the focused pane's text in the encoding of the file type chosen,
    // atomically; what Shift_JIS cannot carry, and a read-only file, are refused in words and
    // leave the file as it was.
    void saveAs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("focus");
        QTest::addColumn<uint>("filterIndex");  // 1 UTF-8, 2 Shift_JIS
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QByteArray>("written");  // empty: refused
        QTest::addColumn<QString>("message");
        const QString text = QStringLiteral("東京は晴れ\nｶﾀｶﾅ");
        QTest::newRow("UTF-8, right pane")
            << text << int(IDC_EDIT_RIGHT) << 1u << false << text.toUtf8() << "";
        QTest::newRow("Shift_JIS, no focus")
            << text << 0 << 2u << false << Cp932("938c8b9e82cd90b082ea0ab6c0b6c5") << "";
        QTest::newRow("Shift_JIS cannot carry it")
            << QStringLiteral("絵文字😀") << int(IDC_EDIT_LEFT) << 2u << false << QByteArray()
            << "をシフトJISで保存できません";
        QTest::newRow("read-only file")
            << text << int(IDC_EDIT_LEFT) << 1u << true << QByteArray() << "読み取り専用";
    }
    void saveAs() {
        QFETCH(QString, text);
        QFETCH(int, focus);
        QFETCH(uint, filterIndex);
        QFETCH(bool, readOnly);
        QFETCH(QByteArray, written);
        QFETCH(QString, message);
        const QString path = inFolder(QStringLiteral("out.txt"));
        const QByteArray before("what was there");
        QVERIFY(WriteFile(path, before));
        if (readOnly) QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        StandIns standIns;
        standIns.AnswerFileDialog(QStringLiteral("out.txt"), filterIndex);
        const int source = focus == 0 ? IDC_EDIT_LEFT : focus;
        const PaneState state = RunFileCommand(
            focus,
            [&](CCipherDlg& dlg) {
                Pane(dlg, source)->setPlainText(text);
                MenuAction(dlg, ID_FILE_SAVE_AS)->trigger();
            },
            false, standIns.services());
        QCOMPARE(standIns.fileDialogs().size(), size_t(1));
        const platform::FileDialogRequest& request = standIns.fileDialogs()[0];
        QVERIFY(!request.open && request.confirmOverwrite);
        QCOMPARE(request.filters.size(), 3);
        QCOMPARE(request.defaultExtension, QStringLiteral("txt"));
        if (written.isEmpty()) {
            QCOMPARE(state.popups.size(), 2);
            QVERIFY2(state.popups[1].contains(message), qPrintable(state.popups[1]));
            QCOMPARE(ReadFile(path), before);
        } else {
            QCOMPARE(state.popups, QStringList{"file save"});
            QCOMPARE(ReadFile(path), written);
        }
        QCOMPARE(QDir(workingFolder().path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"out.txt"});
        if (readOnly) ::chmod(QFile::encodeName(path).constData(), 0644);
    }

    // A file dropped on a pane opens into that pane; dropped text stays the pane's business.
    void dropOpensIntoThePane() {
        const QString path = inFolder(QStringLiteral("dropped.txt"));
        const QString text = QStringLiteral("落とした文");
        QVERIFY(WriteFile(path, text.toUtf8()));
        PaneState state;
        const PaneState after = RunFileCommand(IDC_EDIT_LEFT, [&](CCipherDlg& dlg) {
            QWidget* viewport = Pane(dlg, IDC_EDIT_RIGHT)->viewport();
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            const QPoint at = viewport->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
            QVERIFY(drop.isAccepted());
            QTRY_COMPARE(Pane(dlg, IDC_EDIT_RIGHT)->toPlainText(), text);
        });
        QCOMPARE(after.left, kLeft);
        QCOMPARE(after.right, text);
    }

    // A dropped name goes back to the system's bytes exactly: of two names that are not UTF-8
    // and look alike once decoded, the one dropped opens.
    void dropOfANameThatIsNotUtf8() {
        const std::string folder = QFile::encodeName(workingFolder().path()).toStdString();
        for (const char* name : {"/\xfe.txt", "/\xff.txt"}) {
            FILE* file = std::fopen((folder + name).c_str(), "w");
            QVERIFY(file != nullptr);
            std::fputs(name[1] == '\xff' ? "ff の文" : "fe の文", file);
            std::fclose(file);
        }
        const PaneState after = RunFileCommand(IDC_EDIT_LEFT, [&](CCipherDlg& dlg) {
            QWidget* viewport = Pane(dlg, IDC_EDIT_LEFT)->viewport();
            QMimeData data;
            data.setUrls({QUrl::fromEncoded(
                "file://" + QUrl::toPercentEncoding(QByteArray::fromStdString(folder), "/") +
                "/%FF.txt")});
            const QPoint at = viewport->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
            QVERIFY(drop.isAccepted());
            QTRY_COMPARE(Pane(dlg, IDC_EDIT_LEFT)->toPlainText(), QStringLiteral("ff の文"));
        });
        QCOMPARE(after.popups, QStringList());
        for (const char* name : {"/\xfe.txt", "/\xff.txt"}) std::remove((folder + name).c_str());
    }

    // 鍵の情報: the fingerprint as kakuren-cli prints it, and as sha256sum gave it for a key
    // file made by a fixed recipe; the file the key was read from or written to; no key.
    void keyInfo() {
        kakuren::CCodeTable rotated;
        for (int k = 0; k < kakuren::CCodeTable::BYTE_PAIR_COUNT; ++k)
            rotated.m_bytePairs[k].cipher =
                kakuren::BytePlainAt((k + 1) % kakuren::CCodeTable::BYTE_PAIR_COUNT);
        for (int k = 0; k < kakuren::CCodeTable::WORD_PAIR_COUNT; ++k)
            rotated.m_wordPairs[k].cipher =
                kakuren::WordPlainAt((k + 1) % kakuren::CCodeTable::WORD_PAIR_COUNT);
        const QString rotatedFile = inFolder(QStringLiteral("rotated.tbl"));
        QVERIFY(WriteFile(rotatedFile, KeyBytesOf(rotated)));
        const QString randomFile = inFolder(QStringLiteral("random.tbl"));
        QVERIFY(WriteFile(randomFile, NewKeyBytes()));
        QCOMPARE(CliFingerprint(rotatedFile), QStringLiteral("5F1A-ACC3-87B1-D24E-BE09"));

        struct Shown {
            QString fingerprint;
            QString file;
        };
        const auto info = [](CCipherDlg& dlg) {
            Shown shown;
            const QStringList seen = Drive([&] { MenuAction(dlg, ID_KEY_INFO)->trigger(); },
                                           [&](QWidget* window) {
                                               shown = {LabelText(window, IDC_KEY_FINGERPRINT),
                                                        LabelText(window, IDC_KEY_FILE)};
                                               CloseWindow(window);
                                           });
            if (seen != QStringList{"dialog 鍵の情報"}) shown.fingerprint = seen.join(u'|');
            return shown;
        };
        StandIns standIns;
        standIns.AnswerFileDialog(rotatedFile);
        standIns.AnswerFileDialog(randomFile);
        standIns.AnswerFileDialog(QStringLiteral("saved.tbl"));
        std::vector<Shown> shown;
        CCipherDlg dlg(standIns.services());
        RunMainWindow(dlg, [&] {
            shown.push_back(info(dlg));  // no CODE.TBL: no key
            Drive([&] { MenuAction(dlg, ID_KEY_LOAD)->trigger(); });
            shown.push_back(info(dlg));
            Drive([&] { MenuAction(dlg, ID_KEY_LOAD)->trigger(); });
            shown.push_back(info(dlg));
            Drive([&] { MenuAction(dlg, ID_KEY_SAVE)->trigger(); });
            shown.push_back(info(dlg));
        });
        QCOMPARE(shown.size(), size_t(4));
        QCOMPARE(shown[0].fingerprint, QStringLiteral("（鍵がありません）"));
        QCOMPARE(shown[1].fingerprint, QStringLiteral("5F1A-ACC3-87B1-D24E-BE09"));
        QCOMPARE(shown[1].file, rotatedFile);
        QCOMPARE(shown[2].fingerprint, CliFingerprint(randomFile));
        QCOMPARE(shown[2].file, randomFile);
        QCOMPARE(shown[3].fingerprint, shown[2].fingerprint);
        QCOMPARE(shown[3].file, inFolder(QStringLiteral("saved.tbl")));
    }

    // A new key that could not be stored is in force but belongs to no file.
    void keyInfoOfAKeyStoredNowhere() {
        // A key its owner made read-only is read at start-up but not replaced.
        const QString codeTbl = inFolder(QStringLiteral("CODE.TBL"));
        QVERIFY(WriteFile(codeTbl, NewKeyBytes()));
        QVERIFY(::chmod(QFile::encodeName(codeTbl).constData(), 0444) == 0);
        QString fingerprint;
        QString file;
        CCipherDlg dlg;
        RunMainWindow(dlg, [&] {
            Drive([&] { MenuAction(dlg, ID_KEY_NEW)->trigger(); });
            Drive([&] { MenuAction(dlg, ID_KEY_INFO)->trigger(); },
                  [&](QWidget* window) {
                      fingerprint = LabelText(window, IDC_KEY_FINGERPRINT);
                      file = LabelText(window, IDC_KEY_FILE);
                      CloseWindow(window);
                  });
        });
        QCOMPARE(fingerprint.size(), 24);
        QCOMPARE(file, QStringLiteral("この鍵はまだどこにも保存されていません。"));
    }
};

KAKUREN_GUI_TEST_MAIN(FilesAndKeyInfoTest)
#include "FilesAndKeyInfoTest.moc"
