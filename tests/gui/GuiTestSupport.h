// Driving the real windows from a test: modal runs, the windows that come up meanwhile, typing.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/WindowServices.h"
#include "core/CodeTable.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

class CDialog;
class CCipherDlg;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace guitest {

// The result RunMainWindow reports when the test body left the main window open.
constexpr int kLeftOpen = 100;

// A fresh temporary folder made the working folder for the lifetime of the object.
class WorkingFolder {
public:
    WorkingFolder();
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_valid = false;
};

// HOME set to path for the lifetime of the object: where the text file dialogs open.
class HomeFolder {
public:
    explicit HomeFolder(const QString& path);
    ~HomeFolder();
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

private:
    QByteArray m_previous;
};

// The base of a test class whose every test starts in a fresh working folder, where the window
// looks for CODE.TBL. With Key::Fresh, CODE.TBL there holds a new key when each test starts.
// A class with more to prepare calls init and cleanup from its own.
class FolderTest : public QObject {
    Q_OBJECT

public:
    enum class Key { None, Fresh };
    explicit FolderTest(Key key = Key::None) : m_key(key) {}

protected:
    const WorkingFolder& workingFolder() const { return *m_folder; }
    QString codeTbl() const { return m_folder->file(QStringLiteral("CODE.TBL")); }
    // What CODE.TBL held when the test started; empty without Key::Fresh.
    const QByteArray& startKey() const { return m_startKey; }

protected slots:
    void init();
    void cleanup();

private:
    Key m_key;
    std::unique_ptr<WorkingFolder> m_folder;
    QByteArray m_startKey;
};

// A short name for a window, for lists a test can compare:
//   "picture 145"  a timed picture window, by its bitmap
//   "dialog <caption>"  any other window of ours
//   "message(warning|critical|information): <text>"  AfxMessageBox
//   "question: <text>"  any other message box (the file dialog's overwrite question)
//   "file open", "file save"  the key file dialog
//   "help"  the help window
QString Describe(QWidget* window);

// What a message box that a stand-in answered said.
struct MessageBoxRecord {
    QString text;
    QMessageBox::Icon icon;
};

// Answers the program's file dialogs and message boxes without showing them, for a window
// made with its services(). What they were asked shows in Drive's list as the real windows
// would ("file open", "message(critical): ..."), in the order it happened. A folder a file is
// chosen in is remembered, as a new run of the program remembers it, until the object ends.
class StandIns final : public platform::MessageBoxes, public platform::FileDialogs {
public:
    StandIns() = default;
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    // The program's own services, with these answering the message boxes and file dialogs.
    WindowServices services();

    // The next file dialog returns name, taken in the folder it opens in (a relative name) or
    // as it is (an absolute one); an empty name cancels it. A dialog with no answer cancels.
    // filterIndex: the file type picked (1-based); 0 keeps the one the dialog proposed.
    void AnswerFileDialog(const QString& name, UINT filterIndex = 0);
    // What a message box that asks answers from now on: IDYES or IDNO (the others ignore it).
    void AnswerQuestions(int answer);
    const std::vector<platform::FileDialogRequest>& fileDialogs() const { return m_requests; }
    const std::vector<MessageBoxRecord>& messages() const { return m_messages; }

    int Show(const QString& text, UINT type) override;
    std::optional<Choice> Answer(const platform::FileDialogRequest& request) override;

private:
    std::deque<std::optional<Choice>> m_answers;
    std::vector<platform::FileDialogRequest> m_requests;
    std::vector<MessageBoxRecord> m_messages;
    int m_answer = IDOK;
};

// Ends a window as a user would: Escape on a dialog or message box, the close box on help.
void CloseWindow(QWidget* window);

using Handler = std::function<void(QWidget*)>;

// Runs trigger. Every top-level window that comes up meanwhile (pop-up menus aside) is described
// in the returned list, in order, and handed to handler, by default closed; what StandIns
// answered meanwhile is listed among them. While trigger runs the
// handler runs from an event of its own, so it may open further modal windows; a window still up
// when trigger returns (one that is not modal) is handed over before Drive returns.
QStringList Drive(const std::function<void()>& trigger, const Handler& handler = CloseWindow);

// Runs dlg modally as the application's main window. body runs once the window is up, shown and
// free of message boxes; the window is ended with kLeftOpen if body left it open. Returns the
// modal result.
int RunMainWindow(CCipherDlg& dlg, const std::function<void()>& body);

// What a command left behind in the main window.
struct Outcome {
    QStringList popups;  // what came up, as Drive lists it
    QString left;
    QString right;
    QByteArray key;  // the table as key file bytes
    bool hasKey = false;
    QString defaultKeyPath;
    bool enabled = false;  // the window's state once its run ended
};

// Runs a new main window made with services, types left and right into its panes, runs
// prepare, then sends command id through its menu item, or its button where no menu item
// sends it, and hands every window that comes up to handler.
Outcome RunCommand(int id, const QString& left, const QString& right,
                   const Handler& handler = CloseWindow, const std::function<void()>& prepare = {},
                   const WindowServices& services = {});

QPlainTextEdit* Pane(const CDialog& dlg, int id);
QPushButton* Button(const CDialog& dlg, int id);
// The menu bar's action that sends command id; null when there is none.
QAction* MenuAction(const CDialog& dlg, int id);

// Types text into a widget as key presses that carry the characters; "\n" is the Return key,
// and a character beyond the BMP comes as an input method commit.
void TypeText(QWidget* widget, const QString& text);

// Types left and right into the main window's two panes, as TypeText does.
void TypeIntoPanes(const CDialog& dlg, const QString& left, const QString& right);

// Selects characters [from, from + count) of a pane with the keyboard, leaving it focused.
void SelectInPane(QPlainTextEdit* pane, int from, int count);
// Empties a pane with the keyboard: select all, Delete.
void EmptyPane(QPlainTextEdit* pane);

// In Qt's own file dialog: types name over the proposed one and presses Open or Save. Only the
// test of that dialog itself needs it; the others answer through StandIns.
void ChooseFile(QWidget* fileDialog, const QString& name);

QByteArray ReadFile(const QString& path);
bool WriteFile(const QString& path, const QByteArray& bytes);

// A file's permission bits; -1 when it cannot be read. The std::string names it by the system's
// bytes, for a path Qt cannot name.
int ModeOf(const std::string& path);
int ModeOf(const QString& path);

// A fresh key as the 1,208 bytes of a key file.
QByteArray NewKeyBytes();
// The key file bytes of a table.
QByteArray KeyBytesOf(const kakuren::CCodeTable& table);
// Fills table from key file bytes; false if they do not make a key file.
bool TableFromBytes(const QByteArray& bytes, kakuren::CCodeTable& table);

// What the panes should show: text through the codec and the cipher, run by run, computed here
// from the parts rather than through the program's pane code.
QString Expected(const kakuren::CCodeTable& table, const QString& text, bool toCipher);

}  // namespace guitest

// main() of a GUI test: a QApplication, and the program's application object, set up as the
// program sets it up, so that resources, fonts and commands are the program's.
#define KAKUREN_GUI_TEST_MAIN(TestClass)         \
    int main(int argc, char** argv) {            \
        guitest::PrepareEnvironment();           \
        platform::InstallProcessDefaults();      \
        QApplication application(argc, argv);    \
        CCipherApp theApp;                       \
        if (!theApp.InitApplication()) return 1; \
        TestClass test;                          \
        return QTest::qExec(&test, argc, argv);  \
    }

namespace guitest {
// Keeps the file dialog's remembered folders out of the user's own settings.
void PrepareEnvironment();
}  // namespace guitest
