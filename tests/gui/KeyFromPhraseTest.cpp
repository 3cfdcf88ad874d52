// あいことばから鍵を作る: the dialog with its hidden fields and strength hint, the refusals in
// words, and the key it makes, stored as 新しい鍵を作る stores one and the same as kakuren-cli
// makes from the phrase.
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "GuiTestSupport.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "app/PassphraseDlg.h"

using namespace guitest;

namespace {

// Written as Describe gives a dialog, its kind and then its title, so it can be compared with
// popups directly.
const QString kPhraseTitle = QStringLiteral("dialog あいことばから鍵を作る");
const QString kPhrase = QStringLiteral("山の上の古い寺で、三時に会いましょう");

// Gives null for a window that is no CDialog, so the helpers below can be called on whatever comes
// up.
QWidget* Item(QWidget* window, int id) {
    auto* dialog = dynamic_cast<CDialog*>(window);
    return dialog != nullptr ? dialog->GetDlgItem(id) : nullptr;
}

QLineEdit* Field(QWidget* window, int id) {
    return qobject_cast<QLineEdit*>(Item(window, id));
}

// When there is no such label, the text returned carries its id, so a failed comparison shows
// which one was not found.
QString Label(QWidget* window, int id) {
    auto* label = qobject_cast<QLabel*>(Item(window, id));
    return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(id);
}

// Does nothing when the button is absent; the test then notices because the expected next window
// does not appear.
void Press(QWidget* window, int id) {
    if (auto* button = qobject_cast<QPushButton*>(Item(window, id)))
        QTest::mouseClick(button, Qt::LeftButton);
}

// kakuren-cli's key file for a phrase, with the fingerprint it printed.
struct CliKey {
    QByteArray bytes;
    QString fingerprint;
};
// Runs the command line program on a phrase file in folder and reads back the key it writes. The
// newline added after the phrase is not part of it, as the same phrase typed without one must give
// the same key. A program that does not start, needs more than 60 seconds or exits with an error
// gives an empty CliKey.
CliKey CliKeyFrom(const QString& folder, const QString& phrase) {
    const QString phraseFile = folder + QStringLiteral("/phrase.txt");
    const QString keyFile = folder + QStringLiteral("/cli.tbl");
    WriteFile(phraseFile, phrase.toUtf8() + "\n");
    QProcess cli;
    cli.start(QStringLiteral(KAKUREN_CLI),
              {QStringLiteral("newkey"), QStringLiteral("--passphrase"), phraseFile, keyFile});
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0) return {};
    // The output is one line such as "fingerprint 27DD-BD0A-A94E-AE55-B7BB"; only the part after
    // the label is kept.
    QString printed = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
    return {ReadFile(keyFile), printed.remove(QStringLiteral("fingerprint "))};
}

}  // namespace

// Drives the phrase dialog as a user would and checks the key that comes out of it. The first test
// covers the menu position, the second the full way to a stored key, the third the refusals and
// the last the label shortcuts. Handlers act on whichever window is on show, told apart by
// Describe, and copy what they need before closing it; comparisons follow when the window has
// gone.
class KeyFromPhraseTest : public FolderTest {
    Q_OBJECT

public:
    KeyFromPhraseTest() : FolderTest(Key::Fresh) {}

private slots:
    void menuItemFollowsNewKey() {
        CCipherDlg dlg;
        RunMainWindow(dlg, [&] {
            QAction* item = MenuAction(dlg, ID_KEY_FROM_PHRASE);
            QVERIFY(item != nullptr);
            QCOMPARE(item->text(), QStringLiteral("あいことばから鍵を作る(&P)..."));
            // The action's parent is the menu that holds it, so both positions are counted in the
            // same list.
            const auto* menu = qobject_cast<QMenu*>(item->parent());
            QVERIFY(menu != nullptr);
            const QList<QAction*> items = menu->actions();
            QCOMPARE(items.indexOf(item), items.indexOf(MenuAction(dlg, ID_KEY_NEW)) + 1);
        });
    }

    // The whole way a user goes: the phrase typed twice, the two pictures, then the fingerprint.
    void phraseMakesTheKeyTheCommandLineMakes() {
        // Made before the window opens. The program writes phrase.txt and cli.tbl beside CODE.TBL
        // and leaves CODE.TBL itself with the start key, as the check during the first picture
        // requires.
        const CliKey cli = CliKeyFrom(workingFolder().path(), kPhrase);
        // A fixed value, so a change that altered the key in the window and in the command line
        // program alike would still be caught. An empty CliKey also stops the test here.
        QCOMPARE(cli.fingerprint, QStringLiteral("27DD-BD0A-A94E-AE55-B7BB"));

        CCipherDlg dlg;
        QStringList popups;
        QStringList hints;
        bool hidden = false;
        // Turns null if the field is deleted, so the later look at its text cannot reach a dead
        // widget.
        QPointer<QLineEdit> phraseField;
        // Marks a field that could not be read. Starting from an empty string, the later check
        // would pass without anything having been seen.
        QString leftInFieldAfter = QStringLiteral("<not seen>");
        QByteArray keyDuringPicture;
        QByteArray fileDuringPicture;
        QString shownFingerprint;
        QByteArray keyAfter;
        RunMainWindow(dlg, [&] {
            popups = Drive([&] { MenuAction(dlg, ID_KEY_FROM_PHRASE)->trigger(); },
                           [&](QWidget* window) {
                               const QString what = Describe(window);
                               if (what == kPhraseTitle) {
                                   QLineEdit* first = Field(window, IDC_PHRASE);
                                   QLineEdit* second = Field(window, IDC_PHRASE_AGAIN);
                                   QVERIFY(first != nullptr && second != nullptr);
                                   phraseField = first;
                                   hidden = first->echoMode() == QLineEdit::Password &&
                                            second->echoMode() == QLineEdit::Password;
                                   hints << Label(window, IDC_PHRASE_STRENGTH);
                                   // The phrase goes in as two pieces, its first two characters
                                   // and then mid(2), so the hint can be read when the field is
                                   // empty, when it is short and when it is complete. The whole
                                   // phrase is in the field at the end.
                                   TypeText(first, QStringLiteral("山の"));
                                   hints << Label(window, IDC_PHRASE_STRENGTH);
                                   TypeText(first, kPhrase.mid(2));
                                   hints << Label(window, IDC_PHRASE_STRENGTH);
                                   TypeText(second, kPhrase);
                                   Press(window, IDOK);
                               } else if (what == QLatin1String("picture 145")) {
                                   // The first picture comes after the phrase dialog has been
                                   // accepted, so this reads what the field still holds once the
                                   // key is made.
                                   if (phraseField) leftInFieldAfter = phraseField->text();
                                   keyDuringPicture = KeyBytesOf(dlg.codeTable());
                                   fileDuringPicture = ReadFile(codeTbl());
                                   CloseWindow(window);
                               } else if (what == QStringLiteral("dialog 鍵の情報")) {
                                   shownFingerprint = Label(window, IDC_KEY_FINGERPRINT);
                                   CloseWindow(window);
                               } else {
                                   // Takes the second picture, and also a window that was not
                                   // expected: it is closed so the test goes on, and then shows up
                                   // in the comparison of popups.
                                   CloseWindow(window);
                               }
                           });
            keyAfter = KeyBytesOf(dlg.codeTable());
        });
        QCOMPARE(popups,
                 (QStringList{kPhraseTitle, "picture 145", "picture 146", "dialog 鍵の情報"}));
        QVERIFY(hidden);
        QCOMPARE(hints.size(), 3);
        QCOMPARE(hints[0], QStringLiteral("あいことばを入れてください。"));
        // Only the beginning is compared, as the hint for a weak phrase may go on with more words;
        // the one for a strong phrase must match exactly.
        QVERIFY2(hints[1].startsWith(QStringLiteral("強さ: 弱い")), qPrintable(hints[1]));
        QCOMPARE(hints[2], QStringLiteral("強さ: 強い"));
        // Nothing of the phrase stays in the dialog once the key is made.
        QCOMPARE(leftInFieldAfter, QString());
        // In force before the first picture, stored after it, as 新しい鍵を作る does.
        QCOMPARE(keyDuringPicture, cli.bytes);
        QCOMPARE(fileDuringPicture, startKey());
        QCOMPARE(keyAfter, cli.bytes);
        QCOMPARE(ReadFile(codeTbl()), cli.bytes);
        QCOMPARE(ModeOf(codeTbl()), 0600);
        // Storing over an existing CODE.TBL keeps the replaced key in a .bak file beside it.
        QCOMPARE(ReadFile(codeTbl() + QStringLiteral(".bak")), startKey());
        QCOMPARE(shownFingerprint, cli.fingerprint);
    }

    // Refused in words, the dialog stays up for another try, and a cancel changes nothing.
    void emptyAndDifferingPhrasesAreRefused() {
        StandIns standIns;
        CCipherDlg dlg(standIns.services());
        QStringList popups;
        QString againAfterMismatch = QStringLiteral("<not seen>");
        bool stayedUp = false;
        QByteArray keyAfter;
        QByteArray keyBefore;
        RunMainWindow(dlg, [&] {
            keyBefore = KeyBytesOf(dlg.codeTable());
            popups =
                Drive([&] { MenuAction(dlg, ID_KEY_FROM_PHRASE)->trigger(); },
                      [&](QWidget* window) {
                          if (Describe(window) != kPhraseTitle) return CloseWindow(window);
                          Press(window, IDOK);
                          TypeText(Field(window, IDC_PHRASE), QStringLiteral("ねこ と やま"));
                          TypeText(Field(window, IDC_PHRASE_AGAIN), QStringLiteral("ねこ と やみ"));
                          // Return in the second field has to act as OK does, so the refusal is
                          // reached from the keyboard as well.
                          QTest::keyClick(Field(window, IDC_PHRASE_AGAIN), Qt::Key_Return);
                          // The second field must be empty after the mismatch, ready to be typed
                          // again.
                          againAfterMismatch = Field(window, IDC_PHRASE_AGAIN)->text();
                          stayedUp = window->isVisible();
                          CloseWindow(window);
                      });
            keyAfter = KeyBytesOf(dlg.codeTable());
        });
        // The dialog is listed once although it refused twice, so it stayed open and was not
        // brought up anew.
        QCOMPARE(popups,
                 (QStringList{kPhraseTitle, "message(warning): あいことばを入れてください。",
                              "message(warning): 二つのあいことばが違います。\n"
                              "同じあいことばを「もう一度」にも入れてください。"}));
        QVERIFY(stayedUp);
        QCOMPARE(againAfterMismatch, QString());
        QCOMPARE(keyAfter, keyBefore);
        QCOMPARE(keyAfter, startKey());
        QCOMPARE(ReadFile(codeTbl()), startKey());
        // Since nothing was stored, there must be no backup of a replaced key either.
        QVERIFY(!QFile::exists(codeTbl() + QStringLiteral(".bak")));
    }

    // Alt+P and Alt+A reach the fields their labels name.
    void labelsLeadToTheirFields() {
        CPassphraseDlg phrase;
        QWidget* focusAfterP = nullptr;
        QWidget* focusAfterA = nullptr;
        QWidget* first = nullptr;
        QWidget* second = nullptr;
        Drive([&] { phrase.DoModal(); },
              [&](QWidget* window) {
                  first = Item(window, IDC_PHRASE);
                  second = Item(window, IDC_PHRASE_AGAIN);
                  // Alt+A goes first, so Alt+P has to bring the focus back from the second field;
                  // a first field that merely had the focus from the start would prove nothing.
                  QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
                  focusAfterA = QApplication::focusWidget();
                  QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
                  focusAfterP = QApplication::focusWidget();
                  CloseWindow(window);
              });
        // Without this, a field that was not found and a focus that was nowhere would both be null
        // and compare as equal.
        QVERIFY(first != nullptr);
        QCOMPARE(focusAfterA, second);
        QCOMPARE(focusAfterP, first);
    }
};

KAKUREN_GUI_TEST_MAIN(KeyFromPhraseTest)
#include "KeyFromPhraseTest.moc"
