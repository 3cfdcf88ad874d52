// The main window: menus, command routing, conversion, edit commands, About box, help, layout
// and start-up.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QWindow>
#include <memory>

#include "GuiTestSupport.h"
#include "app/AboutDlg.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "platform/Help.h"
#include "platform/Resources.h"

using namespace guitest;

namespace {

// The texts Describe() gives for these two windows. Tests compare them with the list Drive()
// returns, so a changed window title shows up as a mismatch there.
const QString kAboutBox = QStringLiteral("dialog KAKURENのﾊﾞｰｼﾞｮﾝ情報");
const QString kMainWindow = QStringLiteral("dialog カクレン１号");

// The help file is looked up beside the running program under the program's own base name.
// completeBaseName() drops the last suffix only, so a test program "a.b.exe" would need "a.b.HLP".
QString HelpFilePath() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() +
           QStringLiteral(".HLP");
}

// Finds the help window by its object name among the top-level widgets. The result is null when no
// such window exists or when the widget of that name is not a text browser.
QTextBrowser* HelpWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("HelpWindow"))
            return qobject_cast<QTextBrowser*>(widget);
    }
    return nullptr;
}

// Closes everything but the help window, which the test looks at afterwards.
void CloseAllButHelp(QWidget* window) {
    // The help window stays up so that platform::IsHelpOpen() can still be asked once Drive() has
    // returned. Other windows have to be closed, as a modal one would keep the command that opened
    // it from returning.
    if (Describe(window) != QLatin1String("help")) CloseWindow(window);
}

// The search stops at the dialog's direct children, so a menu that belongs to the menu bar is not
// taken for the window menu. Callers that get null here have no window menu to work on.
QMenu* SystemMenu(const CDialog& dlg) {
    return dlg.findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
}

// A hidden widget is passed over, so an About box that was closed but not yet destroyed counts as
// gone.
CDialog* VisibleAboutBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && Describe(widget) == kAboutBox)
            return dynamic_cast<CDialog*>(widget);
    }
    return nullptr;
}

// Text with the characters the cipher replaces (ASCII, hiragana, katakana, symbols) and those
// it passes through (kanji, half-width katakana, tab, line breaks, a character beyond CP932).
QString RandomText(QRandomGenerator& random, int length) {
    // The last character takes two QChars, so size() is one more than the number of characters and
    // an index can land on either half.
    static const QString kPassThrough = QStringLiteral("漢字鍵暗号ｶﾅﾃﾞｽ\t\n😀");
    static const QString kSymbols = QStringLiteral("、。・！？「」（）＋－×÷＝☆★○●→←〒");
    QString text;
    for (int i = 0; i < length; ++i) {
        // The draw is 0 to 5. Both 1 and 5 (through default) give hiragana, which is therefore
        // twice as likely as the other kinds: 2 turns in 6 against 1 in 6.
        switch (random.bounded(6)) {
            case 0:
                // The upper bound of bounded() is exclusive: 0x20 to 0x7E here, which leaves out
                // the control character 0x7F. The kana ranges below likewise end at 0x3093 and
                // 0x30F6.
                text += QChar(char16_t(random.bounded(0x20, 0x7F)));
                break;
            case 1:
                text += QChar(char16_t(random.bounded(0x3041, 0x3094)));
                break;
            case 2:
                text += QChar(char16_t(random.bounded(0x30A1, 0x30F7)));
                break;
            case 3:
                text += kSymbols[random.bounded(int(kSymbols.size()))];
                break;
            case 4: {
                const int at = random.bounded(int(kPassThrough.size()));
                // Either half of the pair stands for the whole character. Appending one half alone
                // would make ill-formed text that could not be compared after a round trip. It
                // also means the result can be longer than `length` QChars: 60 turns give between
                // 60 and 120.
                if (kPassThrough[at].isSurrogate()) {
                    text += QStringLiteral("😀");
                } else {
                    text += kPassThrough[at];
                }
                break;
            }
            default:
                text += QChar(char16_t(random.bounded(0x3041, 0x3094)));
                break;
        }
    }
    return text;
}

}  // namespace

// Qt Test runs the private slots one by one. A slot named like another with "_data" added fills
// that test's rows, and init() and cleanup() surround every single row, so a row starts without
// the clipboard text or help window of the one before.
class MainWindowTest : public FolderTest {
    Q_OBJECT

private slots:
    // This slot hides the one of the base class, which therefore has to be called by hand. The
    // clipboard belongs to the whole process and would otherwise carry text from one row into the
    // next.
    void init() {
        FolderTest::init();
        QApplication::clipboard()->clear();
    }
    // Runs even when a check made the test return early, so a help window left open by a failed
    // row does not count as open in the next one. The base class is cleaned up last, the reverse
    // of init().
    void cleanup() {
        platform::CloseHelp();
        FolderTest::cleanup();
    }

    void menuBarMatchesMenu129() {
        struct Item {
            QString text;
            int id;  // 0: separator
        };
        // The menus in order from left to right. A text is the label, then a tab, then the key
        // name as the menu shows it. The command ids are written as plain numbers, so a changed
        // constant is noticed here instead of changing both sides of the comparison.
        const std::vector<std::pair<QString, std::vector<Item>>> expected{
            {"ﾌｧｲﾙ(&F)",
             {{"開く(&O)...\tCtrl+O", 57601},
              {"上書き保存(&S)\tCtrl+S", 57603},
              {"名前を付けて保存(&A)...\tCtrl+Shift+S", 57604},
              {"", 0},
              {"閉じる(&C)", 1}}},
            {"編集(&E)",
             {{"切り取り(&T)\tCtrl+X", 57635},
              {"ｺﾋﾟｰ(&C)\tCtrl+C", 57634},
              {"貼り付け(&P)\tCtrl+V", 57637},
              {"削除(&D)\tDel", 57632}}},
            {"解読(&C)", {{"左＞右", 32775}, {"左＜右", 32773}}},
            {"鍵(&K)",
             {{"新しい鍵を作る(&I)", 32777},
              {"あいことばから鍵を作る(&P)...", 32791},
              {"鍵を交換する(&L)", 32778},
              {"鍵を保存する(&S)", 32779},
              {"", 0},
              {"鍵の情報(&F)...", 32790}}},
            {"ヘルプ(&H)", {{"目次(&C)", 57670}, {"", 0}, {"ﾊﾞｰｼﾞｮﾝ情報(&A)", 101}}},
        };
        // Creating the window is enough to read its menus, so this test does not run it.
        CCipherDlg dlg;
        QVERIFY(dlg.Create());
        auto* bar = dlg.findChild<QMenuBar*>();
        QVERIFY(bar != nullptr);
        const QList<QAction*> titles = bar->actions();
        // QCOMPARE leaves the test on a mismatch, so the loop below can index `titles` by the
        // positions of `expected`. The item counts are checked in the same way before the inner
        // loop.
        QCOMPARE(titles.size(), qsizetype(expected.size()));
        for (size_t m = 0; m < expected.size(); ++m) {
            QMenu* menu = titles[m]->menu();
            QVERIFY(menu != nullptr);
            QCOMPARE(menu->title(), expected[m].first);
            const QList<QAction*> items = menu->actions();
            QCOMPARE(items.size(), qsizetype(expected[m].second.size()));
            for (qsizetype i = 0; i < items.size(); ++i) {
                const Item& want = expected[m].second[size_t(i)];
                QCOMPARE(items[i]->isSeparator(), want.id == 0);
                // A separator has neither text nor command to compare.
                if (want.id == 0) continue;
                QCOMPARE(items[i]->text(), want.text);
                QCOMPARE(items[i]->data().toInt(), want.id);
                QVERIFY(items[i]->isEnabled());
                QVERIFY(!items[i]->isCheckable());
                // The Edit menu's key names are labels of the panes' own keys; the File menu's
                // text file commands are the menu's own shortcuts.
                const bool ownKey = want.id == ID_FILE_OPEN || want.id == ID_FILE_SAVE ||
                                    want.id == ID_FILE_SAVE_AS;
                // section() takes what follows the tab: "開く(&O)...\tCtrl+O" must have the shortcut
                // Ctrl+O. "削除(&D)\tDel" is not one of the three file commands, so its action must
                // have an empty shortcut, although its text names a key.
                QCOMPARE(items[i]->shortcut(),
                         ownKey ? QKeySequence(want.text.section(u'\t', 1)) : QKeySequence());
            }
        }
    }

    // Kanji and the like stay readable in cipher text, and the cipher pane shows which: there
    // they are marked after a conversion, in the plain pane nothing is.
    void onlyTheCipherPaneIsMarked() {
        // The key file has to be in place before the window starts, since that is when it is read.
        QVERIFY(WriteFile(QStringLiteral("CODE.TBL"), NewKeyBytes()));
        CCipherDlg dlg;
        QList<QTextEdit::ExtraSelection> left;
        QList<QTextEdit::ExtraSelection> right;
        // Results are copied into locals while the window runs and checked after it has ended. A
        // failing check inside the lambda returns from the lambda alone, not from the test
        // function.
        RunMainWindow(dlg, [&] {
            // Two kanji that pass through the cipher, then one hiragana that it replaces. The mark
            // is therefore expected over positions 0 to 2 of the cipher text.
            TypeText(Pane(dlg, IDC_EDIT_LEFT), QStringLiteral("東京で"));
            QTest::mouseClick(Button(dlg, IDC_BUTTON_RIGHT), Qt::LeftButton);
            // The marks need not be there as soon as the click returns, so this keeps processing
            // events until they appear or the wait runs out.
            QTRY_VERIFY(!Pane(dlg, IDC_EDIT_RIGHT)->extraSelections().isEmpty());
            left = Pane(dlg, IDC_EDIT_LEFT)->extraSelections();
            right = Pane(dlg, IDC_EDIT_RIGHT)->extraSelections();
        });
        QVERIFY(left.isEmpty());
        // The two kanji stand side by side and share one selection, from 0 up to but not including
        // 2. A selection per character would fail here.
        QCOMPARE(right.size(), 1);
        QCOMPARE(right[0].cursor.selectionStart(), 0);
        QCOMPARE(right[0].cursor.selectionEnd(), 2);
        QVERIFY(right[0].format.fontUnderline());
    }

    // Every menu item and button reaches its own handler, and nothing else.
    void everyCommandReachesItsHandler_data() {
        // menu, button, command (sent directly), Escape, close box, window menu
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("id");
        // Whether the command is expected to find a handler. It is false only for the numbers in
        // the loop at the end of this table.
        QTest::addColumn<bool>("routed");
        // The windows expected to turn up, in order, as Describe() names them. The next three
        // columns are what the panes and the clipboard hold afterwards.
        QTest::addColumn<QStringList>("popups");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("help");
        // What the run of the main window returns: the id that ended it, or kLeftOpen when the
        // window was still open at the end of the test body.
        QTest::addColumn<int>("result");
        // Six characters: three hiragana, the line break and two kanji. The test selects exactly
        // these six, so in the Edit rows a cut empties the left pane and a paste replaces its
        // whole text.
        const QString L = QStringLiteral("ひだり\n漢字");
        const QString R = QStringLiteral("みぎ");
        const QString C = QStringLiteral("はりつけ");
        const QStringList none;
        QTest::newRow("File 閉じる")
            << "menu" << IDOK << true << none << L << R << C << false << IDOK;
        QTest::newRow("command 1")
            << "command" << IDOK << true << none << L << R << C << false << IDOK;
        QTest::newRow("Cancel button")
            << "button" << IDCANCEL << true << none << L << R << C << false << IDCANCEL;
        QTest::newRow("command 2")
            << "command" << IDCANCEL << true << none << L << R << C << false << IDCANCEL;
        // With text in the panes Escape asks first; closing the question keeps the window.
        QTest::newRow("Escape")
            << "Escape" << IDCANCEL << true
            << QStringList{"message(question): 入力した文字は失われます。終了しますか？"} << L << R
            << C << false << kLeftOpen;
        QTest::newRow("close box")
            << "close box" << IDCANCEL << true << none << L << R << C << false << IDCANCEL;
        // Here the id is looked up in the window menu's items. The same number sent as an ordinary
        // command must reach nothing, which the loop at the end checks.
        QTest::newRow("window menu Close")
            << "window menu" << int(SC_CLOSE) << true << none << L << R << C << false << IDCANCEL;
        // A cut puts L on the clipboard in place of C, while 削除 further down removes the text and
        // leaves C there.
        QTest::newRow("Edit cut") << "menu" << ID_EDIT_CUT << true << none << "" << R << L << false
                                  << kLeftOpen;
        QTest::newRow("Edit copy")
            << "menu" << ID_EDIT_COPY << true << none << L << R << L << false << kLeftOpen;
        QTest::newRow("Edit paste")
            << "menu" << ID_EDIT_PASTE << true << none << C << R << C << false << kLeftOpen;
        QTest::newRow("Edit clear")
            << "menu" << ID_EDIT_CLEAR << true << none << "" << R << C << false << kLeftOpen;
        // This test writes no CODE.TBL, and the conversion rows expect the text to arrive
        // unchanged: after 左＞右 both panes hold L, after 左＜右 both hold R. Conversion with a key is
        // tested in convertsWithTheKeyInCodeTbl().
        QTest::newRow("左＞右") << "menu" << ID_CONVERT_RIGHT << true << none << L << L << C
                                << false << kLeftOpen;
        QTest::newRow("right arrow")
            << "button" << IDC_BUTTON_RIGHT << true << none << L << L << C << false << kLeftOpen;
        QTest::newRow("左＜右") << "menu" << ID_CONVERT_LEFT << true << none << R << R << C << false
                                << kLeftOpen;
        QTest::newRow("left arrow")
            << "button" << IDC_BUTTON_LEFT << true << none << R << R << C << false << kLeftOpen;
        // Two pictures follow each other, and the new key does not touch the text already in the
        // panes.
        QTest::newRow("new key") << "menu" << ID_KEY_NEW << true
                                 << QStringList{"picture 145", "picture 146"} << L << R << C
                                 << false << kLeftOpen;
        // The file dialogs in these rows are closed without a choice, so the rows show that the
        // command opens the right dialog and that leaving it changes neither pane nor the
        // clipboard.
        QTest::newRow("load key") << "menu" << ID_KEY_LOAD << true << QStringList{"file open"} << L
                                  << R << C << false << kLeftOpen;
        QTest::newRow("save key") << "menu" << ID_KEY_SAVE << true << QStringList{"file save"} << L
                                  << R << C << false << kLeftOpen;
        QTest::newRow("key info") << "menu" << ID_KEY_INFO << true << QStringList{"dialog 鍵の情報"}
                                  << L << R << C << false << kLeftOpen;
        QTest::newRow("File open") << "menu" << ID_FILE_OPEN << true << QStringList{"file open"}
                                   << L << R << C << false << kLeftOpen;
        QTest::newRow("File save as")
            << "menu" << ID_FILE_SAVE_AS << true << QStringList{"file save"} << L << R << C << false
            << kLeftOpen;
        QTest::newRow("Help 目次")
            << "menu" << ID_HELP << true << QStringList{"help"} << L << R << C << true << kLeftOpen;
        QTest::newRow("Help button") << "button" << ID_HELP << true << QStringList{"help"} << L << R
                                     << C << true << kLeftOpen;
        QTest::newRow("command ID_HELP") << "command" << ID_HELP << true << QStringList{"help"} << L
                                         << R << C << true << kLeftOpen;
        QTest::newRow("About") << "menu" << ID_APP_ABOUT << true << QStringList{kAboutBox} << L << R
                               << C << false << kLeftOpen;
        // Numbers that are no command: the window menu's About and Close (system commands),
        // strings of the string table (prompt texts), nothing at all.
        for (int id : {IDM_ABOUTBOX, 32772, 32776, 57665, 4242, int(SC_CLOSE)}) {
            QTest::addRow("command %d", id)
                << "command" << id << false << none << L << R << C << false << kLeftOpen;
        }
    }
    void everyCommandReachesItsHandler() {
        QFETCH(QString, source);
        QFETCH(int, id);
        QFETCH(bool, routed);
        QFETCH(QStringList, popups);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, clipboard);
        QFETCH(bool, help);
        CCipherDlg dlg;
        QStringList seen;
        // Stays false if a check in the lambda below fails before the command was given, so a
        // missing menu item or button cannot pass for a routed one.
        bool wasRouted = false;
        bool helpOpen = false;
        QString leftAfter;
        QString rightAfter;
        // The clipboard and both panes are filled before the command, as the expected values of
        // the rows rest on this state. The Edit rows also count on the left pane being the one
        // with the focus.
        const int ended = RunMainWindow(dlg, [&] {
            QApplication::clipboard()->setText(QStringLiteral("はりつけ"));
            TypeText(Pane(dlg, IDC_EDIT_RIGHT), QStringLiteral("みぎ"));
            TypeText(Pane(dlg, IDC_EDIT_LEFT), QStringLiteral("ひだり\n漢字"));
            // Start 0, length 6: the whole of the left text, line break included.
            SelectInPane(Pane(dlg, IDC_EDIT_LEFT), 0, 6);
            // Drive() runs the first function, hands the windows that turn up meanwhile to the
            // second and returns their descriptions. The second is needed for modal windows, which
            // would otherwise keep trigger() or the click from returning.
            seen = Drive(
                [&] {
                    if (source == QLatin1String("menu")) {
                        QAction* action = MenuAction(dlg, id);
                        QVERIFY(action != nullptr);
                        action->trigger();
                        wasRouted = true;
                    } else if (source == QLatin1String("button")) {
                        QPushButton* button = Button(dlg, id);
                        QVERIFY(button != nullptr);
                        QTest::mouseClick(button, Qt::LeftButton);
                        wasRouted = true;
                    } else if (source == QLatin1String("Escape")) {
                        QTest::keyClick(Pane(dlg, IDC_EDIT_LEFT), Qt::Key_Escape);
                        wasRouted = true;
                    } else if (source == QLatin1String("close box")) {
                        wasRouted = !dlg.close();  // refused here: the modal run ends it
                    } else if (source == QLatin1String("window menu")) {
                        // The items are matched by their data, which holds the system command. If
                        // no item carries the id, wasRouted stays false and the row fails.
                        for (QAction* action : SystemMenu(dlg)->actions()) {
                            if (action->data().toInt() == id) {
                                action->trigger();
                                wasRouted = true;
                            }
                        }
                    } else {
                        wasRouted = dlg.SendCommand(id);
                    }
                },
                CloseAllButHelp);
            // To be read while the main window is still running: its end closes the help, as the
            // last check of this test requires.
            helpOpen = platform::IsHelpOpen();
            leftAfter = Pane(dlg, IDC_EDIT_LEFT)->toPlainText();
            rightAfter = Pane(dlg, IDC_EDIT_RIGHT)->toPlainText();
        });
        QCOMPARE(wasRouted, routed);
        QCOMPARE(seen, popups);
        QCOMPARE(leftAfter, left);
        QCOMPARE(rightAfter, right);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(helpOpen, help);
        // Compares with the "result" column of the current row directly, which is why that column
        // is not fetched above.
        QTEST(ended, "result");
        // Closing the main window closes the help it opened.
        QVERIFY(!platform::IsHelpOpen());
    }

    void emptySourceIsRefused_data() {
        // The three columns are the button pressed and the text of the panes, which must be the
        // same before and after. In the first row the right arrow finds nothing on the left, and
        // あんごう on the right must not be overwritten with nothing.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("right arrow, empty left") << IDC_BUTTON_RIGHT << ""
                                                 << "あんごう";
        QTest::newRow("left arrow, empty right") << IDC_BUTTON_LEFT << "ひらぶん"
                                                 << "";
        QTest::newRow("right arrow, both empty") << IDC_BUTTON_RIGHT << ""
                                                 << "";
        QTest::newRow("left arrow, both empty") << IDC_BUTTON_LEFT << ""
                                                << "";
    }
    void emptySourceIsRefused() {
        QFETCH(int, button);
        QFETCH(QString, left);
        QFETCH(QString, right);
        CCipherDlg dlg;
        QString caption;
        QString text;
        // Starts with an icon the test does not expect, so a message box that never comes cannot
        // satisfy the check.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QStringList seen;
        QString leftAfter;
        QString rightAfter;
        RunMainWindow(dlg, [&] {
            TypeIntoPanes(dlg, left, right);
            seen = Drive([&] { QTest::mouseClick(Button(dlg, button), Qt::LeftButton); },
                         [&](QWidget* window) {
                             // The box is read before OK is clicked, because its properties have
                             // to be taken while it is still open. A window of another kind is
                             // just closed, and then shows up in `seen`.
                             auto* box = qobject_cast<QMessageBox*>(window);
                             if (box == nullptr) return CloseWindow(window);
                             caption = box->windowTitle();
                             text = box->text();
                             icon = box->icon();
                             buttons = box->standardButtons();
                             QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                         });
            leftAfter = Pane(dlg, IDC_EDIT_LEFT)->toPlainText();
            rightAfter = Pane(dlg, IDC_EDIT_RIGHT)->toPlainText();
        });
        QCOMPARE(seen, QStringList{"message(warning): 文字を入れてください。"});
        QCOMPARE(text, QStringLiteral("文字を入れてください。"));
        // The caption is the base name of the running program, which in this test is the test
        // program itself.
        QCOMPARE(caption, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(leftAfter, left);
        QCOMPARE(rightAfter, right);
    }

    void convertsWithTheKeyInCodeTbl() {
        // The same bytes go into the file the window reads and into a table of the test's own.
        // Expected() works from that table, so the window's output is compared with a result that
        // did not come from the window.
        const QByteArray key = NewKeyBytes();
        QVERIFY(WriteFile(workingFolder().file("CODE.TBL"), key));
        kakuren::CCodeTable table;
        QVERIFY(TableFromBytes(key, table));

        const QString plain = QStringLiteral("ひらがなとカタカナ、漢字。\nABC xyz 123！？\tｶﾅ");
        CCipherDlg dlg;
        QString cipher;
        QString back;
        QString rightAfterBack;
        QString backByMenu;
        QStringList seen;
        RunMainWindow(dlg, [&] {
            // Makes sure the window works with the key from the file before any text is converted.
            QCOMPARE(KeyBytesOf(dlg.codeTable()), key);
            QPlainTextEdit* left = Pane(dlg, IDC_EDIT_LEFT);
            QPlainTextEdit* right = Pane(dlg, IDC_EDIT_RIGHT);
            seen = Drive([&] {
                TypeText(left, plain);
                QTest::mouseClick(Button(dlg, IDC_BUTTON_RIGHT), Qt::LeftButton);
                cipher = right->toPlainText();
                // Without this the typed text would still stand in the left pane, and a conversion
                // back that did nothing would look like a success. The same goes for the second
                // emptying, before the menu command.
                EmptyPane(left);
                QTest::mouseClick(Button(dlg, IDC_BUTTON_LEFT), Qt::LeftButton);
                back = left->toPlainText();
                rightAfterBack = right->toPlainText();
                EmptyPane(left);
                // The same conversion a second time through the menu, from the cipher text still
                // in the right pane. Button and menu have to give the same text.
                MenuAction(dlg, ID_CONVERT_LEFT)->trigger();
                backByMenu = left->toPlainText();
            });
        });
        QCOMPARE(seen, QStringList{});
        QCOMPARE(cipher, Expected(table, plain, true));
        QCOMPARE(back, plain);
        QCOMPARE(backByMenu, plain);
        // Converting back reads the right pane and must not change it.
        QCOMPARE(rightAfterBack, cipher);
        // Character for character: the code set changes (a key has no fixed points), the rest
        // stays where it was.
        QCOMPARE(cipher.size(), plain.size());
        // The characters of `plain` that the cipher passes through. For example 漢 has to stand at
        // its old position in the cipher text, while ひ at position 0 has to have become something
        // else.
        const QString untouched = QStringLiteral("漢字\n\tｶﾅ");
        for (qsizetype i = 0; i < plain.size(); ++i) {
            if (untouched.contains(plain[i])) {
                QCOMPARE(cipher[i], plain[i]);
            } else {
                QVERIFY2(cipher[i] != plain[i], qPrintable(QString(plain[i])));
            }
        }
    }

    // Deciphering what was enciphered gives the typed text back, for any key and any text.
    void roundTripsThroughThePanesForEveryKey() {
        // Six rounds with the seeds 20240 to 20245. A failure names the seed, which brings back
        // the same text; the key is made by NewKeyBytes(), which takes no seed.
        for (int round = 0; round < 6; ++round) {
            const quint32 seed = 20240 + round;
            QRandomGenerator random(seed);
            const QString plain = RandomText(random, 60);
            const QByteArray key = NewKeyBytes();
            // Written before the window of this round is constructed. The key is read at start-up,
            // so every round needs a new CCipherDlg to get its own key.
            QVERIFY(WriteFile(workingFolder().file("CODE.TBL"), key));
            kakuren::CCodeTable table;
            QVERIFY(TableFromBytes(key, table));
            CCipherDlg dlg;
            QString cipher;
            QString back;
            RunMainWindow(dlg, [&] {
                TypeText(Pane(dlg, IDC_EDIT_LEFT), plain);
                MenuAction(dlg, ID_CONVERT_RIGHT)->trigger();
                cipher = Pane(dlg, IDC_EDIT_RIGHT)->toPlainText();
                // Emptied so that the text found afterwards can only come from the conversion.
                EmptyPane(Pane(dlg, IDC_EDIT_LEFT));
                QTest::mouseClick(Button(dlg, IDC_BUTTON_LEFT), Qt::LeftButton);
                back = Pane(dlg, IDC_EDIT_LEFT)->toPlainText();
            });
            // Shown with a failed check. Without the seed a failure in random text could not be
            // repeated.
            const QByteArray context = "seed " + QByteArray::number(seed);
            QVERIFY2(cipher == Expected(table, plain, true), context);
            QVERIFY2(back == plain, context);
        }
    }

    void editCommandsActOnTheFocusedPaneOnly_data() {
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("clipboard");
        // The expected values follow from the selections. For the left pane, cutting "いう" leaves
        // "あえお", pasting over it gives "あ貼えお", and clearing it gives "あえお" with the clipboard
        // still at 貼.
        const QString L = QStringLiteral("あいうえお");  // "いう" selected
        const QString R = QStringLiteral("かきくけこ");  // "くけ" selected
        const QString C = QStringLiteral("貼");
        QTest::newRow("left cut") << IDC_EDIT_LEFT << ID_EDIT_CUT << "あえお" << R << "いう";
        QTest::newRow("left copy") << IDC_EDIT_LEFT << ID_EDIT_COPY << L << R << "いう";
        QTest::newRow("left paste") << IDC_EDIT_LEFT << ID_EDIT_PASTE << "あ貼えお" << R << C;
        QTest::newRow("left clear") << IDC_EDIT_LEFT << ID_EDIT_CLEAR << "あえお" << R << C;
        QTest::newRow("right cut") << IDC_EDIT_RIGHT << ID_EDIT_CUT << L << "かきこ"
                                   << "くけ";
        QTest::newRow("right copy") << IDC_EDIT_RIGHT << ID_EDIT_COPY << L << R << "くけ";
        QTest::newRow("right paste") << IDC_EDIT_RIGHT << ID_EDIT_PASTE << L << "かき貼こ" << C;
        QTest::newRow("right clear") << IDC_EDIT_RIGHT << ID_EDIT_CLEAR << L << "かきこ" << C;
        // With the focus on a button the four commands must do nothing, although both panes still
        // have their selections. Three buttons by four commands make 12 rows.
        for (int button : {IDC_BUTTON_RIGHT, IDC_BUTTON_LEFT, IDCANCEL}) {
            for (int command : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR})
                QTest::addRow("button %d, %d", button, command) << button << command << L << R << C;
        }
    }
    void editCommandsActOnTheFocusedPaneOnly() {
        QFETCH(int, focus);
        QFETCH(int, command);
        CCipherDlg dlg;
        QString left;
        QString right;
        int focusAfter = 0;
        RunMainWindow(dlg, [&] {
            TypeIntoPanes(dlg, QStringLiteral("あいうえお"), QStringLiteral("かきくけこ"));
            // Start and length: 1, 2 covers "いう" on the left and 2, 2 covers "くけ" on the right.
            // Both panes have a selection, so a command that acted on the wrong pane would be
            // noticed.
            SelectInPane(Pane(dlg, IDC_EDIT_LEFT), 1, 2);
            SelectInPane(Pane(dlg, IDC_EDIT_RIGHT), 2, 2);
            QApplication::clipboard()->setText(QStringLiteral("貼"));
            // The focus is set after the panes are filled and selected, since that work may move
            // it. The check that follows makes sure it arrived, as the whole row depends on it.
            dlg.GetDlgItem(focus)->setFocus();
            QCOMPARE(GetDlgCtrlID(QApplication::focusWidget()), focus);
            MenuAction(dlg, command)->trigger();
            left = Pane(dlg, IDC_EDIT_LEFT)->toPlainText();
            right = Pane(dlg, IDC_EDIT_RIGHT)->toPlainText();
            // Running a command from the menu must not take the focus away from the control that
            // had it.
            focusAfter = GetDlgCtrlID(QApplication::focusWidget());
        });
        QTEST(left, "left");
        QTEST(right, "right");
        QTEST(QApplication::clipboard()->text(), "clipboard");
        QCOMPARE(focusAfter, focus);
    }

    void aboutBox_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        // Three ways to open the box by four ways to close it: 12 rows.
        for (const char* open : {"menu", "window menu", "Alt+Space"}) {
            for (const char* close : {"OK", "Enter", "Escape", "close box"})
                QTest::addRow("%s, %s", open, close) << open << close;
        }
    }
    void aboutBox() {
        QFETCH(QString, open);
        QFETCH(QString, close);
        CCipherDlg dlg;
        QStringList seen;
        QStringList windowMenu;
        // Set to the opposite of what is expected, so the test fails if the box never appears and
        // the value is never read.
        bool ownerEnabled = true;
        QString version;
        QPoint aboutCentre;
        QSize aboutFrame;
        bool aboutGone = false;
        const int result = RunMainWindow(dlg, [&] {
            QMenu* system = SystemMenu(dlg);
            QVERIFY(system != nullptr);
            // Written as text, "=" and the item's data, with "-" for a separator, so that order,
            // captions and command numbers can be compared in one go.
            for (QAction* action : system->actions()) {
                windowMenu << (action->isSeparator()
                                   ? QStringLiteral("-")
                                   : action->text() + QLatin1Char('=') + action->data().toString());
            }
            seen = Drive(
                [&] {
                    if (open == QLatin1String("menu")) {
                        MenuAction(dlg, ID_APP_ABOUT)->trigger();
                    } else if (open == QLatin1String("window menu")) {
                        // About is the last item of the window menu, which the check at the end of
                        // this test confirms.
                        system->actions().constLast()->trigger();
                    } else {
                        QTest::keyClick(Pane(dlg, IDC_EDIT_LEFT), Qt::Key_Space, Qt::AltModifier);
                        QVERIFY(system->isVisible());
                        QAction* about = system->actions().constLast();
                        // The pointer travels to the item as a hand moves it. A menu takes no
                        // click from a pointer that has not moved since the menu opened (Qt 6.8
                        // closes it instead), lest the item that opens under the pointer fire.
                        QWindow* menu = system->windowHandle();
                        // A menu has a window handle only after it has been shown, so this has to
                        // come after the key press above.
                        QVERIFY(menu != nullptr);
                        const QPoint item = system->actionGeometry(about).center();
                        constexpr int kSteps = 10;
                        // Eleven moves, from the menu's corner to the middle of the item. With the
                        // item at (50, 20), step 5 is at (25, 10) and step 10 at the item itself,
                        // where the click then follows.
                        for (int step = 0; step <= kSteps; ++step)
                            QTest::mouseMove(menu, item * step / kSteps);
                        QTest::mouseClick(menu, Qt::LeftButton, {}, item);
                    }
                },
                [&](QWidget* window) {
                    auto* about = dynamic_cast<CDialog*>(window);
                    if (about == nullptr) return CloseWindow(window);
                    // Taken while the box is open: a modal box has to disable its owner. After the
                    // run the owner must be enabled again.
                    ownerEnabled = dlg.isEnabled();
                    aboutCentre = about->frameGeometry().center();
                    // The room taken by borders and title bar, used below as the tolerance for the
                    // centring.
                    aboutFrame = about->frameGeometry().size() - about->size();
                    // A label without text, such as one that shows a picture, is passed over. If
                    // there were several with text, the last would be compared.
                    for (QLabel* label : about->findChildren<QLabel*>()) {
                        if (!label->text().isEmpty()) version = label->text();
                    }
                    if (close == QLatin1String("OK")) {
                        QTest::mouseClick(Button(*about, IDOK), Qt::LeftButton);
                    } else if (close == QLatin1String("Enter")) {
                        // Sent to the box itself and not to a button, so it depends on OK being
                        // the default button, which layoutFollowsTheTemplates() checks.
                        QTest::keyClick(about, Qt::Key_Return);
                    } else if (close == QLatin1String("Escape")) {
                        QTest::keyClick(about, Qt::Key_Escape);
                    } else {
                        about->close();
                    }
                });
            // Asked while the main window is still running, so the box must have gone by its own
            // closing and not along with its owner.
            aboutGone = VisibleAboutBox() == nullptr;
        });
        QCOMPARE(seen, QStringList{kAboutBox});
        QVERIFY(aboutGone);
        QCOMPARE(result, kLeftOpen);
        QVERIFY(!ownerEnabled);
        QVERIFY(dlg.isEnabled());
        QCOMPARE(version, QStringLiteral("KAKUREN Version 1.0"));
        // Placed before it is shown, the box cannot know its own frame yet; within that it is
        // centred over the main window.
        const QPoint offset = aboutCentre - dlg.frameGeometry().center();
        QVERIFY2(qAbs(offset.x()) <= aboutFrame.width() && qAbs(offset.y()) <= aboutFrame.height(),
                 qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
        QVERIFY(windowMenu.size() >= 2);
        // The last two entries only; windowMenuMatchesTheStringTable() compares the menu as a
        // whole. The size check above keeps the start of mid() from going below 0.
        QCOMPARE(windowMenu.mid(windowMenu.size() - 2),
                 (QStringList{"-", "KAKUREN のﾊﾞｰｼﾞｮﾝ情報(&A)...=16"}));
    }

    // The window menu: the captions of the program's string table, then the About item.
    void windowMenuMatchesTheStringTable() {
        CCipherDlg dlg;
        QStringList items;
        RunMainWindow(dlg, [&] {
            for (QAction* action : SystemMenu(dlg)->actions()) {
                items << (action->isSeparator()
                              ? QStringLiteral("-")
                              : action->text() + QLatin1Char('=') + action->data().toString());
            }
        });
        // The number after "=" is the item's data, by which the "window menu" row of
        // everyCommandReachesItsHandler() finds its item.
        QCOMPARE(items, (QStringList{"最小化(&N)=61472", "閉じる(&C)\tAlt+F4=61536", "-",
                                     "KAKUREN のﾊﾞｰｼﾞｮﾝ情報(&A)...=16"}));
    }

    void helpOpensFromEveryWay_data() {
        QTest::addColumn<QString>("how");
        // The control that gets the F1 key. It is 0 in the rows that do not press F1 in the main
        // window, where it is not used.
        QTest::addColumn<int>("pane");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Help button") << "button" << 0 << 0 << true;
        QTest::newRow("Help 目次") << "menu" << 0 << 0 << true;
        QTest::newRow("F1, left pane") << "F1" << IDC_EDIT_LEFT << 0 << true;
        QTest::newRow("F1, right pane") << "F1" << IDC_EDIT_RIGHT << 0 << true;
        QTest::newRow("F1, arrow button") << "F1" << IDC_BUTTON_RIGHT << 0 << true;
        QTest::newRow("F1, About box") << "F1 about" << 0 << 0 << true;
        // F1 together with Shift, Ctrl or Alt is not the help key, and nothing may open.
        QTest::newRow("Shift+F1, left pane")
            << "F1" << IDC_EDIT_LEFT << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+F1, right pane")
            << "F1" << IDC_EDIT_RIGHT << int(Qt::ControlModifier) << false;
        QTest::newRow("Alt+F1, left pane")
            << "F1" << IDC_EDIT_LEFT << int(Qt::AltModifier) << false;
    }
    void helpOpensFromEveryWay() {
        QFETCH(QString, how);
        QFETCH(int, pane);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        // The help file has to lie beside the test program. Checking this first tells a missing
        // file from a help command that does not work.
        QVERIFY2(QFileInfo::exists(HelpFilePath()), qPrintable(HelpFilePath()));
        CCipherDlg dlg;
        QStringList seen;
        bool openWhileRunning = false;
        QString shown;
        RunMainWindow(dlg, [&] {
            seen = Drive(
                [&] {
                    if (how == QLatin1String("button")) {
                        QTest::mouseClick(Button(dlg, ID_HELP), Qt::LeftButton);
                    } else if (how == QLatin1String("menu")) {
                        MenuAction(dlg, ID_HELP)->trigger();
                    } else if (how == QLatin1String("F1")) {
                        dlg.GetDlgItem(pane)->setFocus();
                        QTest::keyClick(dlg.GetDlgItem(pane), Qt::Key_F1,
                                        Qt::KeyboardModifiers(modifiers));
                    } else {
                        // Opens the About box. F1 is pressed there by the second function, because
                        // trigger() does not return while the box is open.
                        MenuAction(dlg, ID_APP_ABOUT)->trigger();
                    }
                },
                [&](QWidget* window) {
                    if (Describe(window) == kAboutBox) {
                        // Help has to open from inside the modal box as well. Escape then closes
                        // the box, so that the menu command can return.
                        QTest::keyClick(window, Qt::Key_F1);
                        QTest::keyClick(window, Qt::Key_Escape);
                    } else if (Describe(window) != QLatin1String("help")) {
                        CloseWindow(window);
                    }
                });
            openWhileRunning = platform::IsHelpOpen();
            // Read while the help is open, since it closes with the main window. `shown` stays
            // empty if there is no help window.
            if (QTextBrowser* help = HelpWindow()) shown = help->source().toLocalFile();
        });
        QCOMPARE(openWhileRunning, opens);
        if (opens) {
            QVERIFY(seen.contains(QStringLiteral("help")));
            // Canonical paths, so that two spellings of the same file, through a link for
            // instance, count as equal.
            QCOMPARE(QFileInfo(shown).canonicalFilePath(),
                     QFileInfo(HelpFilePath()).canonicalFilePath());
        } else {
            QVERIFY(!seen.contains(QStringLiteral("help")));
        }
        QVERIFY(!platform::IsHelpOpen());  // closed with the main window
    }

    void layoutFollowsTheTemplates() {
        CCipherDlg dlg;
        QVERIFY(dlg.Create());
        const platform::DialogUnits& units = dlg.units();
        auto* bar = dlg.findChild<QMenuBar*>();
        QVERIFY(bar != nullptr);
        // The template measures 320 by 200 dialog units without the menu bar, whose height comes
        // on top.
        QCOMPARE(dlg.size(), QSize(units.X(320), bar->height() + units.Y(200)));
        QList<int> ids;
        for (const platform::ControlTemplate& control : dlg.dialogTemplate().controls) {
            ids << control.id;
            QWidget* widget = dlg.GetDlgItem(control.id);
            QVERIFY2(widget != nullptr, qPrintable(QString::number(control.id)));
            QCOMPARE(widget->geometry(), units.ToPixels(control.rect));
            // The controls lie in an area of their own that begins below the menu bar. Their
            // rectangles can therefore be compared with the template without adding the bar's
            // height.
            QCOMPARE(widget->parentWidget()->pos(), QPoint(0, bar->height()));
            // Asks whether the control would be seen once the dialog is, so the dialog itself need
            // not be on the screen.
            QVERIFY(widget->isVisibleTo(&dlg));
        }
        // The order in the template counts, not just the set of ids. The last two are IDCANCEL (2)
        // and ID_HELP (57670).
        QCOMPARE(ids, (QList<int>{1001, 1002, 1003, 1000, 2, 57670}));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("カクレン１号"));
        QCOMPARE(Button(dlg, IDCANCEL)->text(), QStringLiteral("ｷｬﾝｾﾙ"));
        QCOMPARE(Button(dlg, ID_HELP)->text(), QStringLiteral("ﾍﾙﾌﾟ(&H)"));
        for (int pane : {IDC_EDIT_RIGHT, IDC_EDIT_LEFT}) {
            QCOMPARE(Pane(dlg, pane)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(Pane(dlg, pane)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
        // In the main window Enter belongs to the panes. A default button would be pressed by
        // Enter instead.
        for (QPushButton* button : dlg.findChildren<QPushButton*>())
            QVERIFY2(!button->isDefault(), qPrintable(button->text()));

        CAboutDlg about;
        QVERIFY(about.Create());
        // The About box has no menu bar, so its size is the template's alone.
        QCOMPARE(about.size(), QSize(about.units().X(235), about.units().Y(55)));
        QCOMPARE(about.GetDlgItem(IDOK)->geometry(), about.units().ToPixels(QRect(193, 7, 35, 14)));
        QVERIFY(Button(about, IDOK)->isDefault());
    }

    // The windows have the pixel sizes they were designed at: dialog units from the base units
    // of the font the templates name (7 x 12 for 9-point ＭＳ Ｐゴシック), not of the font that
    // stands in for it here.
    void templatesInPixels_data() {
        QTest::addColumn<int>("templateId");
        QTest::addColumn<int>("control");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("rect");
        // Dialog units become pixels by a quarter of the base width and an eighth of the base
        // height, rounded to the nearest pixel. The About box has 235 by 55 units: 235 * 7 / 4 =
        // 411.25 gives 411, and 55 * 12 / 8 = 82.5 gives 83.
        const QSize about(411, 83);
        // From 320 by 200 units: 320 * 7 / 4 = 560 and 200 * 12 / 8 = 300.
        const QSize main(560, 300);
        // From the template rectangle 193, 7, 35, 14: 337.75 gives 338, 10.5 gives 11, 61.25 gives
        // 61, and 21 comes out even.
        QTest::newRow("About OK") << IDD_ABOUTBOX << IDOK << about << QRect(338, 11, 61, 21);
        QTest::newRow("left pane")
            << IDD_CIPHER_DIALOG << IDC_EDIT_LEFT << main << QRect(12, 11, 245, 240);
        QTest::newRow("right pane")
            << IDD_CIPHER_DIALOG << IDC_EDIT_RIGHT << main << QRect(303, 11, 245, 240);
        QTest::newRow("upper arrow")
            << IDD_CIPHER_DIALOG << IDC_BUTTON_RIGHT << main << QRect(263, 60, 35, 68);
        QTest::newRow("lower arrow")
            << IDD_CIPHER_DIALOG << IDC_BUTTON_LEFT << main << QRect(263, 135, 35, 68);
        QTest::newRow("Cancel") << IDD_CIPHER_DIALOG << IDCANCEL << main << QRect(368, 269, 88, 21);
        QTest::newRow("Help") << IDD_CIPHER_DIALOG << ID_HELP << main << QRect(460, 269, 88, 21);
    }
    void templatesInPixels() {
        QFETCH(int, templateId);
        QFETCH(int, control);
        QFETCH(QSize, client);
        QFETCH(QRect, rect);
        // A plain CDialog made from the template id, so that both templates go through the same
        // code without the classes that handle their commands.
        CDialog dlg(templateId);
        QVERIFY(dlg.Create());
        QCOMPARE(dlg.units().baseX(), 7);
        QCOMPARE(dlg.units().baseY(), 12);
        QWidget* widget = dlg.GetDlgItem(control);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->parentWidget()->size(), client);
        QCOMPARE(widget->geometry(), rect);
        // Only the main template has a menu bar. The client area above is measured without it, so
        // its height has to be added to get the size of the whole dialog.
        const int menuBar =
            templateId == IDD_CIPHER_DIALOG ? dlg.findChild<QMenuBar*>()->height() : 0;
        QCOMPARE(dlg.size(), client + QSize(0, menuBar));
    }

    void tabOrderAndInitialFocus() {
        CCipherDlg dlg;
        int initial = 0;
        QList<int> forward;
        QList<int> backward;
        QString afterEnter;
        const int result = RunMainWindow(dlg, [&] {
            initial = GetDlgCtrlID(QApplication::focusWidget());
            // There are six controls, so six steps lead once around and back to the left pane.
            // Each key goes to whichever control has the focus by then.
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                forward << GetDlgCtrlID(QApplication::focusWidget());
            }
            // Shift+Tab arrives in Qt as Key_Backtab with Shift. The walk starts at the left pane
            // again, where the six steps forward ended.
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                backward << GetDlgCtrlID(QApplication::focusWidget());
            }
            // Enter in a pane starts a new line; it does not end the window.
            TypeText(Pane(dlg, IDC_EDIT_LEFT), QStringLiteral("一\n二"));
            afterEnter = Pane(dlg, IDC_EDIT_LEFT)->toPlainText();
        });
        QCOMPARE(initial, IDC_EDIT_LEFT);
        QCOMPARE(forward, (QList<int>{IDC_BUTTON_RIGHT, IDC_BUTTON_LEFT, IDC_EDIT_RIGHT, IDCANCEL,
                                      ID_HELP, IDC_EDIT_LEFT}));
        QCOMPARE(backward, (QList<int>{ID_HELP, IDCANCEL, IDC_EDIT_RIGHT, IDC_BUTTON_LEFT,
                                       IDC_BUTTON_RIGHT, IDC_EDIT_LEFT}));
        QCOMPARE(afterEnter, QStringLiteral("一\n二"));
        QCOMPARE(result, kLeftOpen);
    }

    // Keys as a dialog manager reads them: Alt with a button's letter presses the button ahead
    // of the menu bar's menu of the same letter; the menus stay reachable by Alt alone or F10,
    // then the letter; a letter no control has opens its menu.
    void mnemonicsPreferTheControls_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("focus");
        QTest::addColumn<bool>("help");
        QTest::addColumn<QString>("menu");  // the menu that opened, if any
        QTest::newRow("Alt+H, left pane") << "Alt+H" << IDC_EDIT_LEFT << true << QString();
        QTest::newRow("Alt+H, right pane") << "Alt+H" << IDC_EDIT_RIGHT << true << QString();
        QTest::newRow("Alt+H, arrow button") << "Alt+H" << IDC_BUTTON_LEFT << true << QString();
        QTest::newRow("Alt+H, Cancel") << "Alt+H" << IDCANCEL << true << QString();
        QTest::newRow("Alt+F") << "Alt+F" << IDC_EDIT_LEFT << false << "ﾌｧｲﾙ(&F)";
        QTest::newRow("Alt+K") << "Alt+K" << IDC_EDIT_RIGHT << false << "鍵(&K)";
        QTest::newRow("Alt, then H") << "Alt H" << IDC_EDIT_LEFT << false << "ヘルプ(&H)";
        QTest::newRow("F10, then H") << "F10 H" << IDC_EDIT_RIGHT << false << "ヘルプ(&H)";
    }
    void mnemonicsPreferTheControls() {
        QFETCH(QString, keys);
        QFETCH(int, focus);
        QFETCH(bool, help);
        QFETCH(QString, menu);
        // The Alt+H rows expect the help to open, which needs its file.
        QVERIFY2(QFileInfo::exists(HelpFilePath()), qPrintable(HelpFilePath()));
        CCipherDlg dlg;
        QStringList seen;
        QString opened;
        bool helpOpen = false;
        QString left;
        QString right;
        RunMainWindow(dlg, [&] {
            // Known text in both panes, so that a letter which slipped through to a pane would be
            // seen at the end.
            TypeIntoPanes(dlg, QStringLiteral("ひだり"), QStringLiteral("みぎ"));
            dlg.GetDlgItem(focus)->setFocus();
            seen = Drive(
                [&] {
                    QWidget* target = dlg.GetDlgItem(focus);
                    if (keys == QLatin1String("Alt+H")) {
                        QTest::keyClick(target, Qt::Key_H, Qt::AltModifier);
                    } else if (keys == QLatin1String("Alt+F")) {
                        QTest::keyClick(target, Qt::Key_F, Qt::AltModifier);
                    } else if (keys == QLatin1String("Alt+K")) {
                        QTest::keyClick(target, Qt::Key_K, Qt::AltModifier);
                    } else {
                        // Reached for "Alt H" and "F10 H" alone: the first key is pressed by
                        // itself, and H follows as a separate key without a modifier.
                        QTest::keyClick(target, keys.startsWith(QLatin1String("Alt"))
                                                    ? Qt::Key_Alt
                                                    : Qt::Key_F10);
                        // Where the keys go: an open menu has them, else the focus.
                        QWidget* popup = QApplication::activePopupWidget();
                        QTest::keyClick(popup ? popup : QApplication::focusWidget(), Qt::Key_H);
                    }
                    // The button's press is drawn before it sends its command.
                    if (help) QTRY_VERIFY(platform::IsHelpOpen());
                    // An open menu is noted by its title and then closed, so that it does not stay
                    // open when the window ends. `opened` stays empty when no menu is up, as the
                    // Alt+H rows expect.
                    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                        opened = popup->title();
                        popup->close();
                    }
                },
                CloseAllButHelp);
            helpOpen = platform::IsHelpOpen();
            left = Pane(dlg, IDC_EDIT_LEFT)->toPlainText();
            right = Pane(dlg, IDC_EDIT_RIGHT)->toPlainText();
        });
        QCOMPARE(helpOpen, help);
        // The list that Drive() returns is expected to be empty in the rows that open a menu, so
        // the menus have to be observed through `opened`.
        QCOMPARE(seen, help ? QStringList{"help"} : QStringList{});
        QCOMPARE(opened, menu);
        // The key went to neither pane as a letter.
        QCOMPARE(left, QStringLiteral("ひだり"));
        QCOMPARE(right, QStringLiteral("みぎ"));
    }

    // Leaving the menu bar by Escape gives the focus back to the pane and leaves the window
    // open, however the menu bar was entered.
    void escapeLeavesTheMenuBar_data() {
        QTest::addColumn<QString>("keys");
        QTest::newRow("Alt") << "Alt";
        QTest::newRow("Alt, H") << "Alt H";
        QTest::newRow("F10") << "F10";
        QTest::newRow("F10, H") << "F10 H";
    }
    void escapeLeavesTheMenuBar() {
        QFETCH(QString, keys);
        CCipherDlg dlg;
        int focus = 0;
        // Starts as true, so the test cannot pass if the value is never read.
        bool menuOpen = true;
        const int result = RunMainWindow(dlg, [&] {
            QPlainTextEdit* pane = Pane(dlg, IDC_EDIT_RIGHT);
            pane->setFocus();
            // Worked out anew for every key, because the receiver changes on the way: first the
            // menu bar, then the open menu, then the bar again.
            auto keyTarget = [] {
                QWidget* popup = QApplication::activePopupWidget();
                return popup ? popup : QApplication::focusWidget();
            };
            QTest::keyClick(pane,
                            keys.startsWith(QLatin1String("F10")) ? Qt::Key_F10 : Qt::Key_Alt);
            // The two Escapes that may follow are one for the menu and one for the bar. They stop
            // as soon as the pane has the focus, because one more would go to the pane, where
            // Escape is a request to end the window.
            if (keys.endsWith(QLatin1String("H"))) QTest::keyClick(keyTarget(), Qt::Key_H);
            // Out of the menu, then out of the menu bar, as many times as it takes.
            for (int i = 0; i < 2 && GetDlgCtrlID(QApplication::focusWidget()) != IDC_EDIT_RIGHT;
                 ++i)
                QTest::keyClick(keyTarget(), Qt::Key_Escape);
            focus = GetDlgCtrlID(QApplication::focusWidget());
            menuOpen = QApplication::activePopupWidget() != nullptr;
        });
        QCOMPARE(result, kLeftOpen);
        QCOMPARE(focus, IDC_EDIT_RIGHT);
        QVERIFY(!menuOpen);
    }

    // An item chosen by F10 and letters runs its command, and the pane gets the keys back.
    void f10ThenLettersChooseAnItem() {
        CCipherDlg dlg;
        QStringList seen;
        int focus = 0;
        RunMainWindow(dlg, [&] {
            QPlainTextEdit* pane = Pane(dlg, IDC_EDIT_RIGHT);
            pane->setFocus();
            seen = Drive([&] {
                QTest::keyClick(pane, Qt::Key_F10);
                // H opens the menu ヘルプ(&H) and A chooses ﾊﾞｰｼﾞｮﾝ情報(&A) in it. The first letter
                // goes to the widget with the focus, the second to the menu that has opened.
                for (Qt::Key key : {Qt::Key_H, Qt::Key_A}) {
                    QWidget* popup = QApplication::activePopupWidget();
                    QTest::keyClick(popup ? popup : QApplication::focusWidget(), key);
                }
            });
            // After the About box has closed, the main window has to become active again before
            // the focus can be read reliably.
            QVERIFY(QTest::qWaitForWindowActive(&dlg, 1000));
            focus = GetDlgCtrlID(QApplication::focusWidget());
        });
        QCOMPARE(seen, QStringList{kAboutBox});
        QCOMPARE(focus, IDC_EDIT_RIGHT);
    }

    // Ctrl+Tab in a pane inserts a tab; Tab alone keeps moving the focus.
    void ctrlTabInsertsATab_data() {
        QTest::addColumn<int>("pane");
        QTest::newRow("left") << IDC_EDIT_LEFT;
        QTest::newRow("right") << IDC_EDIT_RIGHT;
    }
    void ctrlTabInsertsATab() {
        QFETCH(int, pane);
        CCipherDlg dlg;
        QString text;
        int focusAfterCtrlTab = 0;
        int focusAfterTab = 0;
        RunMainWindow(dlg, [&] {
            QPlainTextEdit* edit = Pane(dlg, pane);
            edit->setFocus();
            TypeText(edit, QStringLiteral("あい"));
            // Puts the caret between あ and い. The tabs must go in there and not at the end of the
            // text.
            QTest::keyClick(edit, Qt::Key_Left);
            QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
            // To be read before the plain Tab below, which moves the focus on.
            focusAfterCtrlTab = GetDlgCtrlID(QApplication::focusWidget());
            text = edit->toPlainText();
            QTest::keyClick(edit, Qt::Key_Tab);
            focusAfterTab = GetDlgCtrlID(QApplication::focusWidget());
        });
        QCOMPARE(text, QStringLiteral("あ\t\tい"));
        QCOMPARE(focusAfterCtrlTab, pane);
        // The next control in the tab order: the upper arrow after the left pane, Cancel after the
        // right one.
        QCOMPARE(focusAfterTab, pane == IDC_EDIT_LEFT ? IDC_BUTTON_RIGHT : IDCANCEL);
    }

    void iconsAreSet() {
        CCipherDlg dlg;
        QImage window;
        QImage right;
        QImage left;
        RunMainWindow(dlg, [&] {
            window = dlg.windowIcon().pixmap(32, 32).toImage();
            right = Button(dlg, IDC_BUTTON_RIGHT)->icon().pixmap(32, 32).toImage();
            left = Button(dlg, IDC_BUTTON_LEFT)->icon().pixmap(32, 32).toImage();
        });
        // Two null images are equal, so without this the comparisons below would also pass if no
        // icon were loaded at all.
        QVERIFY(!window.isNull() && !right.isNull() && !left.isNull());
        // QIcon has no comparison of its own, so the icons are compared as images of the same
        // size.
        QCOMPARE(window, platform::LoadIcon(128).pixmap(32, 32).toImage());
        QCOMPARE(right, platform::LoadIcon(135).pixmap(32, 32).toImage());
        QCOMPARE(left, platform::LoadIcon(136).pixmap(32, 32).toImage());
        // Guards against LoadIcon() giving the same picture for different numbers, which the
        // comparisons above would not notice.
        QVERIFY(right != left);
        QVERIFY(window != right);
    }

    void startUpReadsCodeTbl_data() {
        QTest::addColumn<QString>("content");  // "missing", "folder", or a kind of bytes
        QTest::addColumn<QString>("message");  // what the message says after the file's name
        QTest::addColumn<bool>("key");
        QTest::newRow("missing") << "missing"
                                 << "" << false;
        QTest::newRow("good key") << "key"
                                  << "" << true;
        // Bytes beyond the length of a key are ignored without a message, and the key loaded is
        // the one at the start of the file.
        QTest::newRow("longer than a key") << "key+"
                                           << "" << true;
        QTest::newRow("zeros") << "zeros"
                               << "" << false;
        // The message names the size that was found, so it differs between a shortened file and an
        // empty one.
        QTest::newRow("10 bytes") << "10"
                                  << "は鍵ファイルではありません。\n大きさが 10 バイト" << false;
        QTest::newRow("empty") << "0"
                               << "は鍵ファイルではありません。\n大きさが 0 バイト" << false;
        QTest::newRow("bad value") << "bad"
                                   << "は壊れています。" << false;
        QTest::newRow("folder") << "folder"
                                << "はフォルダーで、通常のファイルではありません。" << false;
    }
    void startUpReadsCodeTbl() {
        QFETCH(QString, content);
        QFETCH(QString, message);
        QFETCH(bool, key);
        const QString path = workingFolder().file(QStringLiteral("CODE.TBL"));
        const QByteArray keyBytes = NewKeyBytes();
        if (content == QLatin1String("folder")) {
            // A folder with the name of the key file, to show that it is reported as such and not
            // as a damaged key.
            QVERIFY(QDir(workingFolder().path()).mkdir(QStringLiteral("CODE.TBL")));
        } else if (content != QLatin1String("missing")) {
            // The variants start from a good key and change one thing, so that what is refused is
            // refused for that reason. `content` has one value per row, so at most one of the
            // lines below applies.
            QByteArray bytes = keyBytes;
            if (content == QLatin1String("key+")) bytes += QByteArray(500, '\x7f');
            if (content == QLatin1String("zeros")) bytes.fill('\0');
            if (content == QLatin1String("bad")) bytes[7] = '\x05';
            if (content == QLatin1String("10")) bytes.truncate(10);
            if (content == QLatin1String("0")) bytes.clear();
            QVERIFY(WriteFile(path, bytes));
        }
        CCipherDlg dlg;
        bool opened = false;
        bool hasKey = false;
        QByteArray loaded;
        // Here Drive() surrounds the whole run instead of sitting inside it, because the message
        // about the key file comes at start-up, which the function given to RunMainWindow() would
        // be too late to see.
        QStringList seen = Drive(
            [&] {
                RunMainWindow(dlg, [&] {
                    opened = true;
                    hasKey = dlg.codeTable().HasKey();
                    loaded = KeyBytesOf(dlg.codeTable());
                });
            },
            [&](QWidget* window) {
                // The main window turns up here too and must be left alone, as RunMainWindow()
                // ends it. Only what comes up besides it is closed.
                if (window != &dlg) CloseWindow(window);
            });
        // The main window is expected in each row and says nothing about the key file, so it is
        // taken out before the messages are counted.
        seen.removeAll(kMainWindow);
        // Whatever is wrong with the file, the main window still has to open, without a key.
        QVERIFY(opened);
        QCOMPARE(hasKey, key);
        // For "key+" this compares with the key as it was before the 500 bytes were added.
        if (key) QCOMPARE(loaded, keyBytes);
        if (message.isEmpty()) {
            QCOMPARE(seen, QStringList{});
        } else {
            QCOMPARE(seen.size(), 1);
            const QString expected = "message(critical): 鍵ファイル「" + path + "」" + message;
            // Only the beginning is compared; the message may go on after it.
            QVERIFY2(seen[0].startsWith(expected), qPrintable(seen[0]));
        }
    }

    // The program: the start-up picture alone, then the main window, empty, focused on the
    // left pane, and no message when there is no key file.
    void startUpShowsThePictureThenTheMainWindow() {
        // The cast is not checked at run time. It holds as long as the test program's application
        // object is a CCipherApp.
        auto* app = static_cast<CCipherApp*>(AfxGetApp());
        // These values start as the opposite of what is expected, so a start-up that shows no
        // window cannot pass.
        bool mainWindowDuringPicture = true;
        int focus = 0;
        bool panesEmpty = false;
        bool hasKey = true;
        BOOL result = true;
        const QStringList seen = Drive(
            [&] { result = app->InitInstance(); },
            [&](QWidget* window) {
                if (Describe(window) == QLatin1String("picture 140")) {
                    // Two signs of a main window that came too early: the application already
                    // points to one, or one exists among the top-level widgets without being
                    // registered yet.
                    mainWindowDuringPicture = app->m_pMainWnd != nullptr;
                    for (QWidget* other : QApplication::topLevelWidgets())
                        mainWindowDuringPicture |= dynamic_cast<CCipherDlg*>(other) != nullptr;
                } else if (auto* main = dynamic_cast<CCipherDlg*>(window)) {
                    // The focus within this window, which is known even if the window is not the
                    // active one on the desktop.
                    focus = GetDlgCtrlID(main->focusWidget());
                    panesEmpty = Pane(*main, IDC_EDIT_RIGHT)->toPlainText().isEmpty() &&
                                 Pane(*main, IDC_EDIT_LEFT)->toPlainText().isEmpty();
                    hasKey = main->codeTable().HasKey();
                    QVERIFY(app->m_pMainWnd == main);
                }
                // Closing the picture lets the start-up go on, and closing the main window lets
                // InitInstance() return.
                CloseWindow(window);
            });
        QCOMPARE(seen, (QStringList{"picture 140", kMainWindow}));
        QVERIFY(!mainWindowDuringPicture);
        QCOMPARE(focus, IDC_EDIT_LEFT);
        QVERIFY(panesEmpty);
        QVERIFY(!hasKey);
        // InitInstance() returns false because the work is over when the main window closes, and
        // no message loop is to be started after it.
        QVERIFY(!result);
        // The pointer must be reset when the run ends, as the window it pointed to is gone by
        // then.
        QVERIFY(app->m_pMainWnd == nullptr);
    }
};

// Supplies the program's main(). The .moc file has to be included after it because the class with
// Q_OBJECT is declared in this source file and not in a header.
KAKUREN_GUI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
