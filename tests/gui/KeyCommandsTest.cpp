// The Key menu, each command with what it shows. File dialogs and message boxes are answered
// by stand-ins in the window's services; one test drives Qt's own file dialog end to end.
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "GuiTestSupport.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "platform/Resources.h"

using namespace guitest;

namespace {

// The two texts differ, so a command that swapped, cleared or converted a pane would show up in
// verifyPanesUntouched.
const QString kLeft = QStringLiteral("ひらぶん\n漢字");
const QString kRight = QStringLiteral("あんごうぶん");

// Runs a new main window with kLeft and kRight in its panes, runs prepare, chooses Key menu item
// id and hands every window that comes up to handler.
Outcome RunKeyCommand(int id, const Handler& handler, const std::function<void()>& prepare = {},
                      const WindowServices& services = {}) {
    return RunCommand(id, kLeft, kRight, handler, prepare, services);
}

// A handler for Qt's own file dialog: notes what it proposes, then types name, or cancels for an
// empty name.
struct FileChoice {
    QString name;
    QString proposedName;
    QString proposedFolder;

    // The proposals are read before anything is typed, because typing replaces the name and may
    // change the folder. The name field is found by the object name Qt gives it in its widget
    // dialog, so this works with that dialog and not with a native one. A window that is no file
    // dialog is closed and leaves the noted proposals as they were.
    void operator()(QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        if (dialog == nullptr) return CloseWindow(window);
        proposedName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        proposedFolder = dialog->directory().absolutePath();
        if (name.isEmpty()) return CloseWindow(window);
        ChooseFile(window, name);
    }
};

// Gives the beginning of an error message, to be matched with startsWith. A row may therefore stop
// after the first sentence, or go on as far as the position and value it cares about.
QString Message(const QString& path, const QString& says) {
    return QStringLiteral("message(critical): 鍵ファイル「") + path + QStringLiteral("」") + says;
}

}  // namespace

// Triggers Key menu commands in a running main window and checks what came up, which key is in
// force, what the panes hold and what lies on disk. A test lays out its files, queues answers in a
// StandIns where it needs them, triggers the menu item through RunKeyCommand or Drive, and
// compares the results once the window has gone. Values that change while a command goes on are
// copied in the handler, before the window on show is closed. Answers are used in the order they
// were queued, one for each file dialog.
class KeyCommandsTest : public FolderTest {
    Q_OBJECT

public:
    // The tests count on CODE.TBL being there and holding startKey() when they begin: some remove
    // or replace it first, others compare against it at the end.
    KeyCommandsTest() : FolderTest(Key::Fresh) {}

private:
    // Built from the current folder at the moment of the call, so the path is right only as long
    // as no command moves the working folder.
    QString inFolder(const QString& name) const {
        return QDir::currentPath() + QLatin1Char('/') + name;
    }

    // A QCOMPARE that fails here returns from this helper alone. The caller goes on with its own
    // checks unless it asks QTest::currentTestFailed().
    void verifyPanesUntouched(const Outcome& out) {
        QCOMPARE(out.left, kLeft);
        QCOMPARE(out.right, kRight);
    }

    // The one file dialog a command asked for proposes CODE.TBL in the working folder.
    void verifyProposal(const StandIns& standIns, bool open) {
        // Has to come before front(): on a mismatch QCOMPARE returns, so front() is not called on
        // an empty list.
        QCOMPARE(standIns.fileDialogs().size(), size_t(1));
        const platform::FileDialogRequest& request = standIns.fileDialogs().front();
        QCOMPARE(request.open, open);
        QCOMPARE(request.fileName, QStringLiteral("CODE.TBL"));
        QCOMPARE(request.folder, QDir::currentPath());
        // Saving asks before it replaces a file; the dialog does, so only its own test sees it.
        QCOMPARE(request.confirmOverwrite, !open);
    }

private slots:
    void newKeyShowsBothPicturesAndStoresTheKey_data() {
        QTest::addColumn<bool>("startWithCodeTbl");
        QTest::newRow("no CODE.TBL") << false;
        QTest::newRow("CODE.TBL replaced without a question") << true;
    }
    void newKeyShowsBothPicturesAndStoresTheKey() {
        QFETCH(bool, startWithCodeTbl);
        // Removed before the window is built, so that the window starts without a key.
        if (!startWithCodeTbl) QVERIFY(QFile::remove(codeTbl()));
        // In the row without CODE.TBL this reads an absent file, and the same read during the
        // first picture must give the same result.
        const QByteArray before = ReadFile(codeTbl());

        CCipherDlg dlg;
        QStringList popups;
        // Starts as true so that the later check fails if the first picture never comes up and
        // nothing sets it.
        bool ownerEnabled = true;
        QByteArray keyDuringFirst;
        QByteArray fileDuringFirst;
        QByteArray fileDuringSecond;
        Outcome out;
        QString cipher;
        RunMainWindow(dlg, [&] {
            TypeIntoPanes(dlg, kLeft, kRight);
            popups = Drive([&] { MenuAction(dlg, ID_KEY_NEW)->trigger(); },
                           [&](QWidget* window) {
                               const QString what = Describe(window);
                               if (what == QLatin1String("picture 145")) {
                                   // All three values are read before CloseWindow, because closing
                                   // the first picture lets the command go on and store the key.
                                   // The main window must be disabled here, as the picture is
                                   // modal to it.
                                   ownerEnabled = dlg.isEnabled();
                                   keyDuringFirst = KeyBytesOf(dlg.codeTable());
                                   fileDuringFirst = ReadFile(codeTbl());
                               } else if (what == QLatin1String("picture 146")) {
                                   // By the second picture the file must already hold the new key;
                                   // comparing this copy with out.key shows that storing comes
                                   // between the two pictures.
                                   fileDuringSecond = ReadFile(codeTbl());
                               }
                               CloseWindow(window);
                           });
            // The panes are copied before the button below is clicked, since the conversion puts
            // its result into the right pane and would hide whether the command itself had left it
            // alone.
            out.left = Pane(dlg, IDC_EDIT_LEFT)->toPlainText();
            out.right = Pane(dlg, IDC_EDIT_RIGHT)->toPlainText();
            out.key = KeyBytesOf(dlg.codeTable());
            out.hasKey = dlg.codeTable().HasKey();
            QTest::mouseClick(Button(dlg, IDC_BUTTON_RIGHT), Qt::LeftButton);
            cipher = Pane(dlg, IDC_EDIT_RIGHT)->toPlainText();
        });
        QCOMPARE(popups, (QStringList{"picture 145", "picture 146"}));
        verifyPanesUntouched(out);
        // Needed because the helper's QCOMPAREs cannot end this function.
        if (QTest::currentTestFailed()) return;
        QVERIFY(!ownerEnabled);
        QVERIFY(dlg.isEnabled());
        // The key is made before the first picture and written only after it.
        QVERIFY(out.hasKey);
        QCOMPARE(keyDuringFirst, out.key);
        QVERIFY(out.key != startKey());
        QCOMPARE(fileDuringFirst, before);
        QCOMPARE(fileDuringSecond, out.key);
        const QByteArray stored = ReadFile(codeTbl());
        QCOMPARE(stored.size(), 1208);
        QCOMPARE(stored, out.key);
        kakuren::CCodeTable table;
        // The table is rebuilt from the bytes on disk, so the cipher comparison below ties the
        // stored file to the key the window really converted with.
        QVERIFY(TableFromBytes(stored, table));
        // Mode 0600 means read and write for the owner and nothing for others. It is checked only
        // where the command had to create the file; in the other row CODE.TBL was there before.
        if (!startWithCodeTbl) QCOMPARE(ModeOf(codeTbl()), 0600);
        QCOMPARE(cipher, Expected(table, kLeft, true));

        // The next start converts the same way.
        CCipherDlg next;
        QString nextCipher;
        RunMainWindow(next, [&] {
            TypeText(Pane(next, IDC_EDIT_LEFT), kLeft);
            QTest::mouseClick(Button(next, IDC_BUTTON_RIGHT), Qt::LeftButton);
            nextCipher = Pane(next, IDC_EDIT_RIGHT)->toPlainText();
        });
        QCOMPARE(nextCipher, cipher);
    }

    // A key that cannot be stored is reported in place of the second picture and stays in force.
    void newKeyThatCannotBeStored_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("says");
        QTest::newRow("read-only CODE.TBL") << "read-only"
                                            << "は読み取り専用のため、書き換えませんでした。";
        QTest::newRow("CODE.TBL is a folder") << "folder"
                                              << "に書き込めません。\nフォルダーです";
    }
    // The new key is in force before storing is tried, so the first picture comes up in both rows
    // and only the second gives way to the message. Afterwards the window and the disk disagree on
    // purpose: the window has the new key, while CODE.TBL is still the old key or a folder.
    void newKeyThatCannotBeStored() {
        QFETCH(QString, obstacle);
        QFETCH(QString, says);
        StandIns standIns;
        bool prepared = false;
        const Outcome out = RunKeyCommand(
            ID_KEY_NEW, CloseWindow,
            [&] {
                // Once the window has read its key.
                if (obstacle == QLatin1String("folder")) {
                    // The file has to go first, since mkdir fails while something of that name
                    // exists. The result goes into prepared because a QVERIFY in this lambda would
                    // leave only the lambda, and the test would go on.
                    prepared = QFile::remove(codeTbl()) &&
                               QDir(workingFolder().path()).mkdir(QStringLiteral("CODE.TBL"));
                } else {
                    // Write permission is taken away but reading stays allowed, so the test can
                    // still read the file at the end and compare it with startKey().
                    prepared =
                        QFile::setPermissions(codeTbl(), QFile::ReadOwner | QFile::ReadGroup);
                }
            },
            standIns.services());
        QVERIFY(prepared);
        QCOMPARE(out.popups.size(), 2);
        QCOMPARE(out.popups[0], QStringLiteral("picture 145"));
        QVERIFY2(out.popups[1].startsWith(Message(codeTbl(), says)), qPrintable(out.popups[1]));
        QCOMPARE(standIns.messages().size(), size_t(1));
        QVERIFY(out.hasKey);
        QVERIFY(out.key != startKey());
        verifyPanesUntouched(out);
        if (obstacle == QLatin1String("folder")) {
            QVERIFY(QFileInfo(codeTbl()).isDir());
        } else {
            QCOMPARE(ReadFile(codeTbl()), startKey());
        }
    }

    void loadKey_data() {
        QTest::addColumn<QString>("typed");       // empty: cancel the dialog
        QTest::addColumn<QByteArray>("content");  // of the typed file; null: no such file
        QTest::addColumn<QString>("says");        // the message after the file's name
        QTest::addColumn<QString>("keyAfter");    // "file", "kept" or "none"
        const QByteArray key = NewKeyBytes();
        // Copies the key and overwrites bytes from offset on, so the rows do not affect each
        // other. with(0x60, {0x40, 0x88, 0, 0}) changes the bytes at 0x60 to 0x63 and leaves the
        // length at 1208.
        auto with = [&key](int offset, std::initializer_list<int> bytes) {
            QByteArray changed = key;
            for (int b : bytes) changed[offset++] = char(b);
            return changed;
        };
        // A default QByteArray is null, while QByteArray("") is empty but not null. loadKey relies
        // on the difference: null writes no file, empty writes one of 0 bytes.
        const QByteArray noFile;
        QTest::newRow("good file") << "other.tbl" << key << ""
                                   << "file";
        // 1508 bytes in all. The surplus is ignored without a message, and loadKey compares the
        // key with the first 1208 bytes only.
        QTest::newRow("longer than a key") << "long.tbl" << key + QByteArray(300, 'x') << ""
                                           << "file";
        // Zeros throughout are accepted as the stored form of no key. One zero at the start of an
        // otherwise good key, as in a row further down, is refused as damage.
        QTest::newRow("1,208 zero bytes") << "zero.tbl" << QByteArray(1208, '\0') << ""
                                          << "none";
        QTest::newRow("cancelled") << "" << noFile << ""
                                   << "kept";
        QTest::newRow("no such file")
            << "missing.tbl" << noFile << "を開けません。\nファイルが見つかりません。"
            << "kept";
        QTest::newRow("empty file")
            << "empty.tbl" << QByteArray("") << "は鍵ファイルではありません。"
            << "kept";
        QTest::newRow("10 bytes") << "short.tbl" << key.left(10) << "は鍵ファイルではありません。"
                                  << "kept";
        // One byte short of a key, the nearest length that must be refused; the message names the
        // size it found.
        QTest::newRow("1,207 bytes")
            << "cut.tbl" << key.left(1207) << "は鍵ファイルではありません。\n大きさが 1207 バイト"
            << "kept";
        QTest::newRow("first byte zero") << "z.tbl" << with(0, {0}) << "は壊れています。"
                                         << "kept";
        // Offset 40 is 0x028 in the message, which gives positions in hexadecimal.
        QTest::newRow("single byte out of range")
            << "b.tbl" << with(40, {0x80}) << "は壊れています。\n位置 0x028 の値 0x80"
            << "kept";
        // Puts key[1] at offsets 0 and 1. Either byte would do alone; the message points to the
        // second one, position 0x001, where the repetition is met.
        QTest::newRow("single byte twice")
            << "d.tbl" << with(0, {key[1], key[1]}) << "は壊れています。\n位置 0x001 の値"
            << "kept";
        // Words are stored low byte first in four bytes, so 0x40, 0x88, 0, 0 reads as 0x8840, the
        // value in the message.
        QTest::newRow("word out of its blocks") << "w.tbl" << with(0x60, {0x40, 0x88, 0, 0})
                                                << "は壊れています。\n位置 0x060 の値 0x8840"
                                                << "kept";
        // 0x4B4 is 1204, the start of the last four bytes of a key. The low two bytes keep their
        // valid value and the third becomes 1, so only a check of the upper half can refuse this
        // word.
        QTest::newRow("high half of a word set")
            << "h.tbl" << with(0x4B4, {key[0x4B4], key[0x4B5], 1, 0}) << "は壊れています。"
            << "kept";
        // At 1300 bytes it is long enough to pass for a key, so its contents and not its size must
        // give it away.
        QTest::newRow("text file") << "notes.txt" << QByteArray(1300, 'a') << "は壊れています。"
                                   << "kept";
    }
    void loadKey() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        QFETCH(QString, keyAfter);
        // The cancelled row has null content as well as an empty name, so nothing is written under
        // an empty name.
        if (!content.isNull()) QVERIFY(WriteFile(workingFolder().file(typed), content));
        StandIns standIns;
        standIns.AnswerFileDialog(typed);
        const Outcome out = RunKeyCommand(
            ID_KEY_LOAD, CloseWindow, [] {}, standIns.services());
        verifyProposal(standIns, true);
        // value(0) gives an empty string when the list is empty, so the comparison fails cleanly
        // where an index would be out of range.
        QCOMPARE(out.popups.value(0), QStringLiteral("file open"));
        if (says.isEmpty()) {
            QCOMPARE(out.popups.size(), 1);
        } else {
            QCOMPARE(out.popups.size(), 2);
            QVERIFY2(out.popups[1].startsWith(Message(inFolder(typed), says)),
                     qPrintable(out.popups[1]));
        }
        // Three outcomes: the file's first 1208 bytes are in force, the former key stays because
        // the load was refused or cancelled, or the table has no key and its bytes are all zero.
        if (keyAfter == QLatin1String("file")) {
            QCOMPARE(out.key, content.left(1208));
        } else if (keyAfter == QLatin1String("kept")) {
            QCOMPARE(out.key, startKey());
        } else {
            QVERIFY(!out.hasKey);
            QCOMPARE(out.key, QByteArray(1208, '\0'));
        }
        verifyPanesUntouched(out);
        // Loading puts a key in force in the window without storing it: CODE.TBL keeps the start
        // key in each row, even after a good load.
        QCOMPARE(ReadFile(codeTbl()), startKey());
    }

    void saveKey_data() {
        QTest::addColumn<QString>("typed");        // empty: cancel the dialog
        QTest::addColumn<QByteArray>("existing");  // null: no such file
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("says");  // the message after the file's name
        QTest::addColumn<bool>("written");
        const QByteArray noFile;
        // Longer than a key on purpose. If a save overwrote the beginning without shortening the
        // file, 3792 old bytes would stay behind and the comparison with startKey() would fail.
        const QByteArray longer(5000, '\x42');
        QTest::newRow("new file") << "saved.tbl" << noFile << false << "" << true;
        QTest::newRow("cancelled") << "" << noFile << false << "" << false;
        // Replacing a file the user confirmed in the dialog (its question has a test of its own).
        QTest::newRow("over a longer file") << "old.tbl" << longer << false << "" << true;
        QTest::newRow("over a read-only file")
            << "locked.tbl" << longer << true << "は読み取り専用のため、書き換えませんでした。"
            << false;
        QTest::newRow("into a missing folder")
            << "nowhere/saved.tbl" << noFile << false << "に書き込めません。" << false;
    }
    void saveKey() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, existing);
        QFETCH(bool, readOnly);
        QFETCH(QString, says);
        QFETCH(bool, written);
        // A cancel needs an empty target, because inFolder of an empty name would give the working
        // folder itself, which does exist.
        const QString target = typed.isEmpty() ? QString() : inFolder(typed);
        if (!existing.isNull()) {
            QVERIFY(WriteFile(target, existing));
            // Permissions change only after the contents are written, as the file could not be
            // filled once it was read-only.
            if (readOnly) QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));
        }
        StandIns standIns;
        standIns.AnswerFileDialog(typed);
        const Outcome out = RunKeyCommand(
            ID_KEY_SAVE, CloseWindow, [] {}, standIns.services());
        verifyProposal(standIns, false);
        const QStringList expected{"file save"};
        // mid() copes with a list that is too short, so a dialog that did not come up gives a
        // failed comparison and no bad index.
        QCOMPARE(out.popups.mid(0, expected.size()), expected);
        if (says.isEmpty()) {
            QCOMPARE(out.popups.size(), expected.size());
        } else {
            QCOMPARE(out.popups.size(), expected.size() + 1);
            QVERIFY2(out.popups.constLast().startsWith(Message(target, says)),
                     qPrintable(out.popups.constLast()));
        }
        // Three cases: the target holds the key, nothing was there and nothing may have appeared,
        // or the existing file must be unchanged to the last byte.
        if (written) {
            QCOMPARE(ReadFile(target), startKey());
            if (existing.isNull()) QCOMPARE(ModeOf(target), 0600);
        } else if (existing.isNull()) {
            QVERIFY(target.isEmpty() || !QFileInfo::exists(target));
            // The whole folder is listed, so a failed save that created the folder "nowhere" or
            // left a visible partial file would be noticed too.
            QCOMPARE(
                QDir(workingFolder().path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                QStringList{"CODE.TBL"});
        } else {
            QCOMPARE(ReadFile(target), existing);
        }
        QCOMPARE(out.key, startKey());
        verifyPanesUntouched(out);
        QCOMPARE(ReadFile(codeTbl()), startKey());
        // QDir::Hidden brings in dot files, which the listing above leaves out. No file with
        // .kakuren in its name may remain, whether the save worked or not.
        QCOMPARE(
            QDir(workingFolder().path()).entryList(QDir::Hidden | QDir::Files).filter(".kakuren"),
            QStringList{});
    }

    // Qt's own file dialog, driven end to end as a user would: it proposes CODE.TBL in the
    // working folder, opens a folder typed as the name instead of returning it, and asks before
    // it replaces a file.
    void qtFileDialogEndToEnd_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");       // to the overwrite question: Yes, No or none
        QTest::addColumn<QString>("folderAfter");  // shown once the name was typed; empty: gone
        QTest::addColumn<bool>("written");
        // Typing a folder's name brings no question and returns no file: the dialog moves into
        // "keys" and stays up until the handler cancels it, so the key is unchanged.
        QTest::newRow("open, a folder typed") << ID_KEY_LOAD << "keys"
                                              << ""
                                              << "keys" << false;
        QTest::newRow("save over a file, replaced") << ID_KEY_SAVE << "old.tbl"
                                                    << "Yes"
                                                    << "" << true;
        // "." stands for the working folder: after No the dialog is still up and has not moved. In
        // the row above, the empty entry means that the dialog has gone.
        QTest::newRow("save over a file, declined") << ID_KEY_SAVE << "old.tbl"
                                                    << "No"
                                                    << "." << false;
    }
    // No services are passed, so real windows reach the handler, the dialog's overwrite question
    // among them. The handler tells the question from the file dialog by type and object name,
    // answers it, and cancels a dialog that stays up.
    void qtFileDialogEndToEnd() {
        QFETCH(int, command);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, folderAfter);
        QFETCH(bool, written);
        QVERIFY(QDir(workingFolder().path()).mkdir(QStringLiteral("keys")));
        const QString target = inFolder(QStringLiteral("old.tbl"));
        const QByteArray existing(5000, '\x42');
        QVERIFY(WriteFile(target, existing));
        QString question;
        QString shownAfterTyping;
        // Kept outside the handler and captured by reference. Handed over as the handler itself,
        // it might be copied, and the proposals would then be noted in the copy.
        FileChoice choice{typed, {}, {}};
        const Outcome out = RunKeyCommand(command, [&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // A message box not named AfxMessageBox is taken for the file dialog's own question;
            // one with that name goes on to FileChoice, which closes it.
            if (box != nullptr && box->objectName() != QLatin1String("AfxMessageBox")) {
                question = box->text();
                QTest::mouseClick(box->button(answer == QLatin1String("Yes") ? QMessageBox::Yes
                                                                             : QMessageBox::No),
                                  Qt::LeftButton);
                return;
            }
            // Taken before the choice is made, because an accepted dialog may be deleted by the
            // time choice returns. The pointer then turns null and the block below is skipped.
            QPointer<QWidget> dialog(window);
            choice(window);
            // A folder typed, or the question declined, leaves the dialog up; the user cancels.
            if (dialog && dialog->isVisible()) {
                if (auto* files = qobject_cast<QFileDialog*>(dialog.data()))
                    shownAfterTyping = files->directory().absolutePath();
                CloseWindow(dialog);
            }
        });
        QCOMPARE(choice.proposedName, QStringLiteral("CODE.TBL"));
        QCOMPARE(choice.proposedFolder, QDir::currentPath());
        QStringList expected{command == ID_KEY_LOAD ? "file open" : "file save"};
        // The wording is Qt's, so the text that was seen goes into the expected list; that it
        // names the file is checked separately below.
        if (!answer.isEmpty()) expected << QStringLiteral("question: ") + question;
        QCOMPARE(out.popups, expected);
        if (!answer.isEmpty()) QVERIFY2(question.contains(typed), qPrintable(question));
        // A dialog that has gone leaves shownAfterTyping empty, which matches an empty
        // folderAfter. For "." the path ends in "/.", and cleanPath reduces it to the working
        // folder.
        QCOMPARE(shownAfterTyping,
                 folderAfter.isEmpty() ? QString() : QDir::cleanPath(inFolder(folderAfter)));
        QCOMPARE(ReadFile(target), written ? startKey() : existing);
        QCOMPARE(out.key, startKey());
        verifyPanesUntouched(out);
        QCOMPARE(ReadFile(codeTbl()), startKey());
        // Qt's dialog would keep the folders it saw, and so where keys live, in a settings file.
        const QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
        // A folder that does not exist also lists as empty, so without this check the next
        // comparison could pass without showing anything.
        QVERIFY(config.exists());
        QCOMPARE(config.entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
    }

    // A file dialog opens where a file was last chosen during the run; a cancel or a folder
    // since removed leaves the start folder.
    void fileDialogsOpenWhereAFileWasLastChosen() {
        // Held by pointer so that reset() can delete the folder in the middle of the test.
        auto elsewhere = std::make_unique<QTemporaryDir>();
        QVERIFY(elsewhere->isValid());
        const QString keys = elsewhere->filePath(QStringLiteral("keys"));
        QVERIFY(QDir().mkdir(keys));
        StandIns standIns;
        // One queue serves four commands. Each runs in a new main window, so the remembered folder
        // has to outlast the window in which the file was chosen.
        standIns.AnswerFileDialog(keys + QStringLiteral("/away.tbl"));  // save there
        standIns.AnswerFileDialog(QString());                           // cancel
        standIns.AnswerFileDialog(QStringLiteral("away.tbl"));          // load, typed
        standIns.AnswerFileDialog(QString());                           // after removal
        RunKeyCommand(
            ID_KEY_SAVE, CloseWindow, [] {}, standIns.services());
        RunKeyCommand(
            ID_KEY_LOAD, CloseWindow, [] {}, standIns.services());
        const Outcome loaded = RunKeyCommand(
            ID_KEY_LOAD, CloseWindow, [] {}, standIns.services());
        QCOMPARE(loaded.key, startKey());
        // Removes the remembered folder before the last command, which must then fall back to the
        // start folder.
        elsewhere.reset();
        RunKeyCommand(
            ID_KEY_SAVE, CloseWindow, [] {}, standIns.services());
        QStringList folders;
        for (const auto& request : standIns.fileDialogs()) folders << request.folder;
        // Step by step: nothing chosen yet gives the start folder; the save in keys makes the next
        // dialog open there; the cancel does not change that, so the third opens there too; with
        // keys deleted the fourth is back at the start.
        QCOMPARE(folders, (QStringList{QDir::currentPath(), keys, keys, QDir::currentPath()}));
        QCOMPARE(QDir::currentPath(), workingFolder().path());
    }

    // A table without a key is saved as 1,208 zero bytes, which load again as no key.
    void savingNoKeyWritesZeros() {
        // Without CODE.TBL the window starts with no key, which is the state to be saved.
        QVERIFY(QFile::remove(codeTbl()));
        StandIns standIns;
        standIns.AnswerFileDialog(QStringLiteral("nokey.tbl"));
        standIns.AnswerFileDialog(QStringLiteral("nokey.tbl"));
        const Outcome saved = RunKeyCommand(
            ID_KEY_SAVE, CloseWindow, [] {}, standIns.services());
        QCOMPARE(saved.popups, QStringList{"file save"});
        QVERIFY(!saved.hasKey);
        QCOMPARE(ReadFile(inFolder(QStringLiteral("nokey.tbl"))), QByteArray(1208, '\0'));

        // Gives the second window a key to start with, so that hasKey can be false afterwards only
        // because the zeros were loaded.
        QVERIFY(WriteFile(codeTbl(), startKey()));
        const Outcome loaded = RunKeyCommand(
            ID_KEY_LOAD, CloseWindow, [] {}, standIns.services());
        QCOMPARE(loaded.popups, QStringList{"file open"});
        QVERIFY(!loaded.hasKey);
        verifyPanesUntouched(loaded);
    }

    // Choosing a file elsewhere moves neither the working folder nor the default key file; only
    // the next file dialog opens there.
    void defaultKeyFileStaysInTheStartFolder() {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString start = QDir::currentPath();
        const QString away = elsewhere.filePath(QStringLiteral("away.tbl"));
        StandIns standIns;
        standIns.AnswerFileDialog(away);
        standIns.AnswerFileDialog(away);
        CCipherDlg dlg(standIns.services());
        QStringList popups;
        QByteArray keyAfterLoad;
        QByteArray newKey;
        QString defaultBefore;
        QString defaultAfter;
        QString workingAfter;
        RunMainWindow(dlg, [&] {
            // The path arrives as bytes in the file system's encoding, and decodeName turns them
            // into a QString that can be compared.
            defaultBefore = QFile::decodeName(QByteArray::fromStdString(dlg.defaultKeyPath()));
            // Each Drive returns the windows of its own command, and they are appended in order,
            // so popups covers all three commands.
            popups << Drive([&] { MenuAction(dlg, ID_KEY_SAVE)->trigger(); });
            popups << Drive([&] { MenuAction(dlg, ID_KEY_LOAD)->trigger(); });
            keyAfterLoad = KeyBytesOf(dlg.codeTable());
            popups << Drive([&] { MenuAction(dlg, ID_KEY_NEW)->trigger(); });
            newKey = KeyBytesOf(dlg.codeTable());
            defaultAfter = QFile::decodeName(QByteArray::fromStdString(dlg.defaultKeyPath()));
            workingAfter = QDir::currentPath();
        });
        QStringList folders;
        for (const platform::FileDialogRequest& request : standIns.fileDialogs())
            folders << request.folder;
        QCOMPARE(popups, (QStringList{"file save", "file open", "picture 145", "picture 146"}));
        // The save opens in the start folder, as no file has been chosen yet; the load opens where
        // that save went. Making a new key asks for no file and adds no request.
        QCOMPARE(folders, (QStringList{start, elsewhere.path()}));
        QCOMPARE(ReadFile(away), startKey());
        QCOMPARE(keyAfterLoad, startKey());
        QCOMPARE(defaultBefore, start + QStringLiteral("/CODE.TBL"));
        QCOMPARE(defaultAfter, defaultBefore);
        QCOMPARE(workingAfter, start);
        // The new key must land in the start folder's CODE.TBL, with nothing of that name in the
        // other folder.
        QCOMPARE(ReadFile(codeTbl()), newKey);
        QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("CODE.TBL"))));
    }
};

KAKUREN_GUI_TEST_MAIN(KeyCommandsTest)
#include "KeyCommandsTest.moc"
