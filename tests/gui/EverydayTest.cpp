// The first minutes on a real desktop: pasting with nothing on the clipboard, a stray Escape,
// menus in a large font, where text files go, and the same cipher text as the command line.
// Each case must also pass under a real X server, where the clipboard has owners.
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "GuiTestSupport.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"

using namespace guitest;

namespace {

const QString kAsk = QStringLiteral("message(question): 入力した文字は失われます。終了しますか？");

// Both selections without an owner, as in a new X session or after the copying program ended.
void ForgetClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    if (clipboard->supportsSelection()) clipboard->clear(QClipboard::Selection);
    QApplication::processEvents();
}

// Whether the pixels of the menu's items, up to x, are the same once the menu is much wider:
// a style that elides an item's text draws it differently when the room grows.
bool ItemsDrawnWhole(QMenu* menu, int x) {
    const QImage asShown = menu->grab().toImage();
    menu->setFixedWidth(menu->width() + 400);
    const QImage wide = menu->grab().toImage();
    menu->setMinimumWidth(0);
    menu->setMaximumWidth(QWIDGETSIZE_MAX);
    const QRect region(0, 0, x, asShown.height());
    return asShown.copy(region) == wide.copy(region);
}

// 名前を付けて保存 from the focused left pane, which holds 手紙; the windows that came up.
QStringList SaveLetterAs(const WindowServices& services) {
    CCipherDlg dlg(services);
    QStringList popups;
    RunMainWindow(dlg, [&] {
        QPlainTextEdit* pane = Pane(dlg, IDC_EDIT_LEFT);
        pane->setPlainText(QStringLiteral("手紙"));
        pane->setFocus();
        popups = Drive([&] { MenuAction(dlg, ID_FILE_SAVE_AS)->trigger(); });
    });
    return popups;
}

}  // namespace

class EverydayTest : public FolderTest {
    Q_OBJECT

private slots:
    // Every way to paste, with nothing on the clipboard to paste: the pane stays as it was and
    // the program goes on. Qt 6.4's own pane crashed on each of them under X11.
    void pasteWithNothingToPaste_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+V") << "Ctrl+V";
        QTest::newRow("Shift+Insert") << "Shift+Insert";
        QTest::newRow("Edit menu") << "menu";
        QTest::newRow("middle click") << "middle";
        QTest::newRow("context menu") << "context";
        QTest::newRow("drop of nothing") << "drop";
    }
    void pasteWithNothingToPaste() {
        QFETCH(QString, how);
        const QString text = QStringLiteral("かなと漢字");
        CCipherDlg dlg;
        QString after;
        QStringList popups;
        RunMainWindow(dlg, [&] {
            QPlainTextEdit* pane = Pane(dlg, IDC_EDIT_LEFT);
            pane->setPlainText(text);
            pane->setFocus();
            ForgetClipboard();
            if (how == QLatin1String("Ctrl+V")) {
                QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
            } else if (how == QLatin1String("Shift+Insert")) {
                QTest::keyClick(pane, Qt::Key_Insert, Qt::ShiftModifier);
            } else if (how == QLatin1String("menu")) {
                popups = Drive([&] { MenuAction(dlg, ID_EDIT_PASTE)->trigger(); });
            } else if (how == QLatin1String("middle")) {
                QTest::mouseClick(pane->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
            } else if (how == QLatin1String("context")) {
                // The pane's own menu offers 貼り付け; it is chosen if it is offered at all.
                popups = Drive(
                    [&] {
                        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                                pane->viewport()->mapToGlobal(QPoint(5, 5)));
                        QApplication::sendEvent(pane->viewport(), &event);
                    },
                    [](QWidget*) {});
                for (QWidget* popup : QApplication::topLevelWidgets()) {
                    auto* menu = qobject_cast<QMenu*>(popup);
                    if (menu == nullptr || !menu->isVisible()) continue;
                    for (QAction* action : menu->actions()) {
                        if (action->text().contains(QStringLiteral("貼り付け"))) action->trigger();
                    }
                    menu->close();
                }
            } else {
                QMimeData nothing;
                QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &nothing, Qt::LeftButton, {});
                QApplication::sendEvent(pane->viewport(), &drop);
            }
            QApplication::processEvents();
            after = pane->toPlainText();
        });
        QCOMPARE(after, text);
        QCOMPARE(popups, QStringList());
    }

    // The guard lets a real paste through, whichever selection it comes from.
    void pasteStillPastes() {
        CCipherDlg dlg;
        QString after;
        RunMainWindow(dlg, [&] {
            QPlainTextEdit* pane = Pane(dlg, IDC_EDIT_RIGHT);
            pane->setFocus();
            QGuiApplication::clipboard()->setText(QStringLiteral("あい\nう"));
            QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
            MenuAction(dlg, ID_EDIT_PASTE)->trigger();
            after = pane->toPlainText();
        });
        QCOMPARE(after, QStringLiteral("あい\nうあい\nう"));
    }

    // A paste that would make a line longer than a pane takes is refused in words, and the
    // pane stays as it was; up to the limit it pastes.
    void pasteOfALineTooLong_data() {
        QTest::addColumn<int>("extra");  // characters beyond the limit
        QTest::newRow("at the limit") << 0;
        QTest::newRow("one more") << 1;
    }
    void pasteOfALineTooLong() {
        QFETCH(int, extra);
        StandIns standIns;
        CCipherDlg dlg(standIns.services());
        qsizetype length = 0;
        QStringList popups;
        RunMainWindow(dlg, [&] {
            QPlainTextEdit* pane = Pane(dlg, IDC_EDIT_LEFT);
            pane->setPlainText(QStringLiteral("あ"));
            pane->moveCursor(QTextCursor::End);
            pane->setFocus();
            // The block's length counts its end as one character.
            QGuiApplication::clipboard()->setText(QString(64 * 1024 - 2 + extra, u'a'));
            popups = Drive([&] { QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier); });
            length = pane->toPlainText().size();
        });
        QCOMPARE(length, extra == 0 ? 64 * 1024 - 1 : 1);
        QCOMPARE(popups.size(), extra == 0 ? 0 : 1);
        if (extra != 0)
            QVERIFY2(popups[0].contains(QStringLiteral("kakuren-cli")), qPrintable(popups[0]));
    }

    // Escape ends the window at once only when there is nothing to lose; otherwise it asks, and
    // no keeps the text. The explicit commands never ask.
    void escapeAsksWhenTextWouldBeLost_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("how");  // Escape, Cancel, close box
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("ends");
        QTest::newRow("empty panes") << ""
                                     << ""
                                     << "Escape" << 0 << false << true;
        QTest::newRow("left, no") << "手紙"
                                  << ""
                                  << "Escape" << IDNO << true << false;
        QTest::newRow("left, yes") << "手紙"
                                   << ""
                                   << "Escape" << IDYES << true << true;
        QTest::newRow("right only, no") << ""
                                        << "あんごう"
                                        << "Escape" << IDNO << true << false;
        QTest::newRow("Cancel button") << "手紙"
                                       << "あ"
                                       << "Cancel" << 0 << false << true;
        QTest::newRow("close box") << "手紙"
                                   << "あ"
                                   << "close" << 0 << false << true;
    }
    void escapeAsksWhenTextWouldBeLost() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, asks);
        QFETCH(bool, ends);
        StandIns standIns;
        if (answer != 0) standIns.AnswerQuestions(answer);
        CCipherDlg dlg(standIns.services());
        QStringList popups;
        const int result = RunMainWindow(dlg, [&] {
            Pane(dlg, IDC_EDIT_LEFT)->setPlainText(left);
            Pane(dlg, IDC_EDIT_RIGHT)->setPlainText(right);
            QPlainTextEdit* pane = Pane(dlg, IDC_EDIT_LEFT);
            pane->setFocus();
            popups = Drive([&] {
                if (how == QLatin1String("Escape")) {
                    QTest::keyClick(pane, Qt::Key_Escape);
                } else if (how == QLatin1String("Cancel")) {
                    QTest::mouseClick(Button(dlg, IDCANCEL), Qt::LeftButton);
                } else {
                    dlg.close();
                }
            });
        });
        QCOMPARE(popups, asks ? QStringList{kAsk} : QStringList());
        QCOMPARE(result, ends ? IDCANCEL : kLeftOpen);
    }

    // The real question: Japanese buttons, いいえ the default, so that Enter or a second stray
    // Escape keeps the text.
    void escapeQuestionDefaultsToNo_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void escapeQuestionDefaultsToNo() {
        QFETCH(int, key);
        CCipherDlg dlg;
        QStringList buttons;
        QString defaultButton;
        const int result = RunMainWindow(dlg, [&] {
            QPlainTextEdit* pane = Pane(dlg, IDC_EDIT_LEFT);
            pane->setPlainText(QStringLiteral("手紙"));
            pane->setFocus();
            Drive([&] { QTest::keyClick(pane, Qt::Key_Escape); },
                  [&](QWidget* window) {
                      auto* box = qobject_cast<QMessageBox*>(window);
                      if (box == nullptr) return CloseWindow(window);
                      for (QAbstractButton* button : box->buttons()) buttons << button->text();
                      if (box->defaultButton() != nullptr)
                          defaultButton = box->defaultButton()->text();
                      QTest::keyClick(box, Qt::Key(key));
                  });
        });
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"いいえ(&N)", "はい(&Y)"}));
        QCOMPARE(defaultButton, QStringLiteral("いいえ(&N)"));
        QCOMPARE(result, kLeftOpen);
    }

    // Whatever font the desktop gives its menus, every item is drawn whole.
    void menusFitTheirItems_data() {
        QTest::addColumn<int>("points");
        QTest::newRow("the template's size") << 9;
        QTest::newRow("large") << 16;
        QTest::newRow("very large") << 28;
    }
    void menusFitTheirItems() {
        QFETCH(int, points);
        const QFont before = QApplication::font("QMenu");
        QApplication::setFont(QFont(QStringLiteral("IPAPGothic"), points), "QMenu");
        CCipherDlg dlg;
        QStringList cut;
        RunMainWindow(dlg, [&] {
            auto* bar = dlg.findChild<QMenuBar*>();
            QVERIFY(bar != nullptr);
            for (QAction* title : bar->actions()) {
                QMenu* menu = title->menu();
                menu->popup(dlg.mapToGlobal(QPoint(0, 0)));
                QVERIFY(QTest::qWaitForWindowExposed(menu));
                QCOMPARE(menu->font().pointSize(), points);
                // The key names stand in a column at the right, which moves as the menu widens;
                // the texts must be whole up to it.
                const QFontMetrics metrics(menu->font());
                int keys = 0;
                for (QAction* item : menu->actions()) {
                    const QString text = item->text();
                    if (text.contains(u'\t'))
                        keys = std::max(keys, metrics.horizontalAdvance(text.section(u'\t', 1)));
                }
                const int column = keys > 0 ? keys + 3 * metrics.height() : metrics.height();
                if (!ItemsDrawnWhole(menu, menu->width() - column)) cut << title->text();
                menu->close();
            }
        });
        QApplication::setFont(before, "QMenu");
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    // Text files start in the user's documents (or home), then where a text file was last
    // chosen; the key dialogs keep the folder of the key, whatever the text dialogs did.
    void textFilesLiveWithTheDocuments_data() {
        QTest::addColumn<bool>("documents");
        QTest::newRow("a Documents folder") << true;
        QTest::newRow("no Documents folder") << false;
    }
    void textFilesLiveWithTheDocuments() {
        QFETCH(bool, documents);
        const QDir work(workingFolder().path());
        QVERIFY(work.mkpath(documents ? QStringLiteral("home/Documents") : QStringLiteral("home")));
        const QString home = work.filePath(QStringLiteral("home"));
        const QString letters = work.filePath(QStringLiteral("letters"));
        QVERIFY(work.mkpath(QStringLiteral("letters")));
        QVERIFY(WriteFile(letters + QStringLiteral("/memo.txt"), "かな"));
        const HomeFolder homeFolder(home);
        StandIns standIns;
        standIns.AnswerFileDialog(QString());                              // 開く: cancelled
        standIns.AnswerFileDialog(letters + QStringLiteral("/memo.txt"));  // 開く
        standIns.AnswerFileDialog(QStringLiteral("copy.txt"));  // 名前を付けて保存
        standIns.AnswerFileDialog(QString());                   // 鍵を保存する
        CCipherDlg dlg(standIns.services());
        RunMainWindow(dlg, [&] {
            Drive([&] {
                MenuAction(dlg, ID_FILE_OPEN)->trigger();
                MenuAction(dlg, ID_FILE_OPEN)->trigger();
                MenuAction(dlg, ID_FILE_SAVE_AS)->trigger();
                MenuAction(dlg, ID_KEY_SAVE)->trigger();
            });
        });
        QStringList folders;
        for (const platform::FileDialogRequest& request : standIns.fileDialogs())
            folders << QDir(request.folder).canonicalPath();
        const QString first = documents ? home + QStringLiteral("/Documents") : home;
        QCOMPARE(folders, (QStringList{QDir(first).canonicalPath(), QDir(first).canonicalPath(),
                                       QDir(letters).canonicalPath(), work.canonicalPath()}));
        QCOMPARE(ReadFile(letters + QStringLiteral("/copy.txt")), QByteArray("かな"));
    }

    // 上書き保存 writes the pane back to its file in the file's own form, without a dialog;
    // with no file yet it asks for a name. The File menu's keys are real shortcuts.
    void saveWritesBackInTheSameForm() {
        const QString path = workingFolder().file(QStringLiteral("sjis.txt"));
        // "かな\r\n漢字" in code page 932 with CR LF line ends.
        QVERIFY(WriteFile(path, QByteArray::fromHex("82a982c80d0a8abf8e9a")));
        const HomeFolder home(workingFolder().path());
        StandIns standIns;
        standIns.AnswerFileDialog(path);
        standIns.AnswerFileDialog(QStringLiteral("new.txt"));
        CCipherDlg dlg(standIns.services());
        QStringList popups;
        RunMainWindow(dlg, [&] {
            QPlainTextEdit* left = Pane(dlg, IDC_EDIT_LEFT);
            QPlainTextEdit* right = Pane(dlg, IDC_EDIT_RIGHT);
            left->setFocus();
            popups << Drive([&] { QTest::keyClick(left, Qt::Key_O, Qt::ControlModifier); });
            left->moveCursor(QTextCursor::End);
            TypeText(left, QStringLiteral("\nあ"));
            popups << Drive([&] { QTest::keyClick(left, Qt::Key_S, Qt::ControlModifier); });
            right->setFocus();
            TypeText(right, QStringLiteral("みぎ"));
            popups << Drive([&] { QTest::keyClick(right, Qt::Key_S, Qt::ControlModifier); });
            // Now the right pane has its file too: Ctrl+S asks no more, Ctrl+Shift+S does.
            popups << Drive([&] { QTest::keyClick(right, Qt::Key_S, Qt::ControlModifier); });
            popups << Drive([&] {
                QTest::keyClick(right, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            });
        });
        QCOMPARE(popups, (QStringList{"file open", "file save", "file save"}));
        QCOMPARE(ReadFile(path), QByteArray::fromHex("82a982c80d0a8abf8e9a0d0a82a0"));
        QCOMPARE(ReadFile(workingFolder().file(QStringLiteral("new.txt"))),
                 QStringLiteral("みぎ").toUtf8());
    }

    // The type of file adds ".txt" only to a new name typed without a dot; a save asks before
    // it replaces any file, even one whose name is not UTF-8 (which Qt's own question misses).
    void saveNamesAndQuestions_data() {
        QTest::addColumn<QByteArray>("existing");  // a file there before, or none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<uint>("filterIndex");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("written");  // where the text lands; empty: nowhere
        QTest::addColumn<bool>("asked");
        const QString undecodable = QFile::decodeName("\xff.txt");
        QTest::newRow("an existing name without a dot")
            << QByteArray("README") << "README" << 1u << 0 << QByteArray("README") << false;
        QTest::newRow("a new name gets .txt")
            << QByteArray() << "letter" << 1u << 0 << QByteArray("letter.txt") << false;
        QTest::newRow("all files adds nothing")
            << QByteArray() << "letter" << 3u << 0 << QByteArray("letter") << false;
        QTest::newRow("the .txt name exists, no")
            << QByteArray("memo.txt") << "memo" << 1u << IDNO << QByteArray() << true;
        QTest::newRow("the .txt name exists, yes")
            << QByteArray("memo.txt") << "memo" << 1u << IDYES << QByteArray("memo.txt") << true;
        QTest::newRow("a name that is not UTF-8, no")
            << QByteArray("\xff.txt") << undecodable << 1u << IDNO << QByteArray() << true;
        QTest::newRow("a name that is not UTF-8, yes")
            << QByteArray("\xff.txt") << undecodable << 1u << IDYES << QByteArray("\xff.txt")
            << true;
    }
    void saveNamesAndQuestions() {
        QFETCH(QByteArray, existing);
        QFETCH(QString, typed);
        QFETCH(uint, filterIndex);
        QFETCH(int, answer);
        QFETCH(QByteArray, written);
        QFETCH(bool, asked);
        const QByteArray before("what was there");
        const std::string folder = QFile::encodeName(workingFolder().path()).toStdString() + "/";
        if (!existing.isEmpty()) {
            FILE* f = std::fopen((folder + existing.toStdString()).c_str(), "w");
            QVERIFY(f != nullptr);
            std::fputs(before.constData(), f);
            std::fclose(f);
        }
        const HomeFolder home(workingFolder().path());
        StandIns standIns;
        if (answer != 0) standIns.AnswerQuestions(answer);
        standIns.AnswerFileDialog(typed, filterIndex);
        const QStringList popups = SaveLetterAs(standIns.services());
        QCOMPARE(popups.size(), asked ? 2 : 1);
        if (asked)
            QVERIFY2(popups[1].contains(QStringLiteral("置き換えますか")), qPrintable(popups[1]));
        const auto read = [&](const QByteArray& name) {
            FILE* f = std::fopen((folder + name.toStdString()).c_str(), "r");
            if (f == nullptr) return QByteArray("<none>");
            char buffer[256];
            const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
            std::fclose(f);
            return QByteArray(buffer, qsizetype(n));
        };
        if (!written.isEmpty()) QCOMPARE(read(written), QStringLiteral("手紙").toUtf8());
        if (!existing.isEmpty() && existing != written) QCOMPARE(read(existing), before);
        // Nothing else was made; the names are read as bytes, which Qt cannot do for all.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        std::set<std::string> expected;
        if (!existing.isEmpty()) expected.insert(existing.toStdString());
        if (!written.isEmpty()) expected.insert(written.toStdString());
        for (const std::string& name : names) std::filesystem::remove(folder + name);
        QVERIFY(names == expected);
    }

    // No save puts a text where a key is: the key in force however its file is reached, or any
    // other key file. The key and the pane stay as they were.
    void savingOverAKeyIsRefused_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("inForce");
        QTest::newRow("CODE.TBL itself") << "CODE.TBL" << true;
        QTest::newRow("a hard link to it") << "hard.txt" << true;
        QTest::newRow("a symbolic link to it") << "soft.txt" << true;
        QTest::newRow("another key file") << "other.tbl" << false;
    }
    void savingOverAKeyIsRefused() {
        QFETCH(QString, target);
        QFETCH(bool, inForce);
        const QByteArray key = NewKeyBytes();
        const QByteArray other = NewKeyBytes();
        QVERIFY(WriteFile(QStringLiteral("CODE.TBL"), key));
        QVERIFY(WriteFile(QStringLiteral("other.tbl"), other));
        QVERIFY(QFile::link(QStringLiteral("CODE.TBL"), QStringLiteral("soft.txt")));
        QVERIFY(::link("CODE.TBL", "hard.txt") == 0);
        const HomeFolder home(workingFolder().path());
        StandIns standIns;
        standIns.AnswerFileDialog(workingFolder().file(target));
        const QStringList popups = SaveLetterAs(standIns.services());
        QCOMPARE(popups.size(), 2);
        QVERIFY2(popups[1].startsWith(QStringLiteral("message(critical): ")) &&
                     popups[1].contains(inForce ? QStringLiteral("いま使っている鍵")
                                                : QStringLiteral("は鍵ファイルです")),
                 qPrintable(popups[1]));
        QCOMPARE(ReadFile(QStringLiteral("CODE.TBL")), key);
        QCOMPARE(ReadFile(QStringLiteral("other.tbl")), other);
    }

    // The window enciphers exactly what the command line enciphers: the characters a text
    // document would rewrite (a no-break space, the line and paragraph separators, a tab, a
    // lone CR) come through as they are.
    void windowAndCommandLineGiveTheSameBytes() {
        QVERIFY(WriteFile(QStringLiteral("CODE.TBL"), NewKeyBytes()));
        const QString plain = workingFolder().file(QStringLiteral("plain.txt"));
        const QString text =
            QString::fromUtf8("かな\u00A0カナ ABC\u2028漢字\tです\u2029１２３\rおわり\u00A0");
        QVERIFY(WriteFile(plain, text.toUtf8()));
        const QString cipher = workingFolder().file(QStringLiteral("cipher.txt"));
        StandIns standIns;
        standIns.AnswerFileDialog(plain);
        standIns.AnswerFileDialog(cipher, 1);
        CCipherDlg dlg(standIns.services());
        RunMainWindow(dlg, [&] {
            Pane(dlg, IDC_EDIT_LEFT)->setFocus();
            Drive([&] { MenuAction(dlg, ID_FILE_OPEN)->trigger(); });
            QTest::mouseClick(Button(dlg, IDC_BUTTON_RIGHT), Qt::LeftButton);
            Pane(dlg, IDC_EDIT_RIGHT)->setFocus();
            Drive([&] { MenuAction(dlg, ID_FILE_SAVE_AS)->trigger(); });
        });
        QProcess cli;
        cli.start(QStringLiteral(KAKUREN_CLI), {QStringLiteral("encipher"), QStringLiteral("--key"),
                                                QStringLiteral("CODE.TBL"), plain});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const QByteArray expected = cli.readAllStandardOutput();
        QVERIFY(expected != text.toUtf8());
        QCOMPARE(ReadFile(cipher), expected);
    }
};

KAKUREN_GUI_TEST_MAIN(EverydayTest)
#include "EverydayTest.moc"
