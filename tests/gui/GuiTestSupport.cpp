/*
 * Lets a test operate the program's windows while a modal run blocks the calling code. RunCommand
 * builds a main window and passes a body to RunMainWindow, whose timer starts it inside the modal
 * loop; the body types into the panes and calls Drive, which polls for new top-level windows and
 * hands them to a handler. StandIns answers message boxes and file dialogs in place of windows,
 * and its answers reach the innermost running Drive through g_drives. The folder classes change
 * process-wide state and restore it on destruction, so their lifetimes must nest.
 */
#include "GuiTestSupport.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/CipherDlg.h"
#include "core/ConvertText.h"
#include "keyfile/KeyFile.h"
#include "platform/Dialog.h"
#include "platform/WinApp.h"
#include "tests/support/ReferencePipeline.h"

namespace guitest {

// The folder is static so that it lasts until the process exits; a local one would be deleted on
// return and leave both variables naming a missing folder.
void PrepareEnvironment() {
    static QTemporaryDir settings;
    if (settings.isValid()) {
        qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", settings.path().toLocal8Bit());
    }
}

WorkingFolder::WorkingFolder() : m_previous(QDir::currentPath()) {
    m_valid = m_dir.isValid() && QDir::setCurrent(m_dir.path());
}

// The body runs before the members are destroyed, so the process has left the temporary folder by
// the time m_dir removes it.
WorkingFolder::~WorkingFolder() {
    QDir::setCurrent(m_previous);
}

HomeFolder::HomeFolder(const QString& path) : m_previous(qgetenv("HOME")) {
    qputenv("HOME", QFile::encodeName(path));
}

HomeFolder::~HomeFolder() {
    qputenv("HOME", m_previous);
}

// Qt Test calls this before each test function. A failed QVERIFY returns at once, so no key is
// written when the working folder could not be changed.
void FolderTest::init() {
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    m_startKey.clear();
    if (m_key == Key::Fresh) {
        m_startKey = NewKeyBytes();
        QVERIFY(WriteFile(codeTbl(), m_startKey));
    }
}

void FolderTest::cleanup() {
    // Needed before the next init: make_unique builds the new folder before the old one is
    // destroyed, and the old destructor would then switch the process away from the new folder.
    m_folder.reset();
}

int ModeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: a
    // regular file's 0100600 becomes 0600.
    return int(info.st_mode & 07777);
}

int ModeOf(const QString& path) {
    return ModeOf(QFile::encodeName(path).toStdString());
}

namespace {

QString DescribeMessage(QMessageBox::Icon icon, const QString& text) {
    QString name = QStringLiteral("other");
    switch (icon) {
        case QMessageBox::Warning:
            name = QStringLiteral("warning");
            break;
        case QMessageBox::Critical:
            name = QStringLiteral("critical");
            break;
        case QMessageBox::Information:
            name = QStringLiteral("information");
            break;
        case QMessageBox::Question:
            name = QStringLiteral("question");
            break;
        default:
            break;
    }
    // Both values go in with one arg call, so a "%1" inside text stays as it is instead of being
    // replaced.
    return QStringLiteral("message(%1): %2").arg(name, text);
}

QString DescribeFileDialog(bool open) {
    return open ? QStringLiteral("file open") : QStringLiteral("file save");
}

// The lists of the Drive calls under way, innermost last: what StandIns answers goes to it.
std::vector<std::function<void(const QString&)>> g_drives;

// Outside a Drive call there is no list to add to and the note is dropped; StandIns still keeps
// its own records.
void Note(const QString& what) {
    if (!g_drives.empty()) g_drives.back()(what);
}

}  // namespace

QString Describe(QWidget* window) {
    if (window->objectName() == QLatin1String("HelpWindow")) return QStringLiteral("help");
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        if (box->objectName() != QLatin1String("AfxMessageBox"))
            return QStringLiteral("question: ") + box->text();
        return DescribeMessage(box->icon(), box->text());
    }
    if (auto* files = qobject_cast<QFileDialog*>(window))
        return DescribeFileDialog(files->acceptMode() == QFileDialog::AcceptOpen);
    if (auto* dialog = dynamic_cast<CDialog*>(window)) {
        // One bitmap control is enough to make the dialog a picture, and the first one found gives
        // the name: control text 145 yields "picture 145".
        for (const platform::ControlTemplate& control : dialog->dialogTemplate().controls) {
            if (control.Has("SS_BITMAP")) return QStringLiteral("picture ") + control.text;
        }
        return QStringLiteral("dialog ") + dialog->windowTitle();
    }
    return QStringLiteral("window %1 %2")
        .arg(window->metaObject()->className(), window->objectName());
}

// The result points back at this object, which must therefore outlive the windows made with it.
WindowServices StandIns::services() {
    WindowServices services;
    services.messageBoxes = this;
    services.fileDialogs = this;
    return services;
}

void StandIns::AnswerFileDialog(const QString& name, UINT filterIndex) {
    if (name.isEmpty()) {
        // A cancel takes a place in the queue like any other answer: after "a", "" and "b", the
        // second dialog is cancelled and the third gets "b".
        m_answers.emplace_back(std::nullopt);
    } else {
        m_answers.emplace_back(Choice{name, filterIndex});
    }
}

void StandIns::AnswerQuestions(int answer) {
    m_answer = answer;
}

// The same answer serves every box until AnswerQuestions changes it; unlike file dialog answers,
// it is not used up.
int StandIns::Show(const QString& text, UINT type) {
    m_messages.push_back({text, platform::MessageBoxIcon(type)});
    Note(DescribeMessage(m_messages.back().icon, text));
    return m_answer;
}

// The request is recorded even when no answer is left, so a test can still inspect a dialog that
// was cancelled by default.
std::optional<StandIns::Choice> StandIns::Answer(const platform::FileDialogRequest& request) {
    m_requests.push_back(request);
    Note(DescribeFileDialog(request.open));
    if (m_answers.empty()) return std::nullopt;
    const std::optional<Choice> answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void CloseWindow(QWidget* window) {
    if (window->objectName() == QLatin1String("HelpWindow")) {
        window->close();
        return;
    }
    QTest::keyClick(window, Qt::Key_Escape);
}

namespace {

// Ends as soon as the window is active or gone (a picture closes itself); the bound only ends
// the wait for a window that never becomes active.
void WaitUntilActive(QWidget* window) {
    // The wait processes events, during which the window may be deleted; QPointer then turns null
    // instead of dangling.
    QPointer<QWidget> target(window);
    const auto settled = [&] {
        return !target || !target->isVisible() || target->isActiveWindow();
    };
    if (!QTest::qWaitFor(settled, 30000))
        qWarning("window not active: %s", qPrintable(Describe(target)));
}

// Leaves out menus and tooltips, which come and go during normal use and would otherwise be listed
// and closed.
bool IsCandidate(QWidget* widget) {
    if (!widget->isWindow() || !widget->isVisible()) return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

}  // namespace

QStringList Drive(const std::function<void()>& trigger, const Handler& handler) {
    std::vector<QPointer<QWidget>> known;  // up before the trigger, or already handled
    // Windows already up, the main window among them, are marked as known so that they are neither
    // listed nor handed to the handler.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (IsCandidate(widget)) known.emplace_back(widget);
    }
    QStringList seen;
    bool finalSweep = false;
    auto sweep = [&] {
        // A window that went away may come back under the same address as a new one.
        std::erase_if(known, [](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!IsCandidate(widget)) continue;
            if (std::any_of(known.begin(), known.end(),
                            [widget](const QPointer<QWidget>& w) { return w == widget; }))
                continue;
            // Marked before the handler can run: a handler that spins the event loop lets the poll
            // timer sweep again, and the same window would be listed and handled twice.
            known.emplace_back(widget);
            seen << Describe(widget);
            // Once trigger has returned, a posted event might run only after Drive is over, so the
            // handler is called directly here.
            if (finalSweep) {
                handler(widget);
                continue;
            }
            // The window may close between this sweep and the posted event, or during the wait for
            // activation, so it is checked again after each.
            QPointer<QWidget> target(widget);
            // From an event of its own: the handler may block in a nested modal run.
            QTimer::singleShot(0, widget, [handler, target] {
                if (!target || !target->isVisible()) return;
                // Under X the window takes the focus when the server says so, some events
                // after it shows: keys sent before that reach no widget.
                WaitUntilActive(target);
                if (target && target->isVisible()) handler(target);
            });
        }
    };
    QTimer poll;
    // Ticks arrive only while an event loop runs, such as the modal loop that trigger enters.
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, sweep);
    poll.start();
    // A window that came up before the answer was asked for is listed first.
    g_drives.emplace_back([&](const QString& what) {
        sweep();
        seen << what;
    });
    trigger();
    g_drives.pop_back();
    poll.stop();
    // A window that is not modal leaves the trigger while it is still up.
    finalSweep = true;
    sweep();
    return seen;
}

// DoModal blocks, so the body is started from a timer that retries every 5 ms until the window can
// take input. Both the main window pointer and the command fallback are in place before the run
// begins.
int RunMainWindow(CCipherDlg& dlg, const std::function<void()>& body) {
    CWinApp* app = AfxGetApp();
    app->m_pMainWnd = &dlg;
    dlg.SetCommandFallback(app);
    QTimer starter;
    starter.setInterval(5);
    QElapsedTimer waiting;
    waiting.start();
    QObject::connect(&starter, &QTimer::timeout, &dlg, [&] {
        if (!dlg.isVisible() || !dlg.isEnabled() || QApplication::activeModalWidget() != nullptr) {
            // A window nobody expected would hold the run until the test times out.
            if (waiting.elapsed() < 5000) return;
            // Each blocking window gets its own five seconds: with two stacked boxes, the first is
            // closed after about 5 s and the second after about 10 s.
            waiting.restart();
            QWidget* modal = QApplication::activeModalWidget();
            const QString what = modal ? Describe(modal) : QStringLiteral("no window");
            if (modal) CloseWindow(modal);
            QTest::qFail(qPrintable(QStringLiteral("main window held up by: ") + what), __FILE__,
                         __LINE__);
            return;
        }
        // Stopped before the wait, which processes events; a further tick there would run the body
        // a second time.
        starter.stop();
        // Let the window become the active one before the body types into it.
        WaitUntilActive(&dlg);
        body();
        // Once DoModal has been told to end, it hides the window before this can run.
        QTimer::singleShot(0, &dlg, [&dlg] {
            if (dlg.isVisible()) dlg.EndDialog(kLeftOpen);
        });
    });
    starter.start();
    const int result = dlg.DoModal();
    starter.stop();
    // The dialog belongs to the caller and may be destroyed next, so the application must not keep
    // its address.
    app->m_pMainWnd = nullptr;
    return result;
}

// The panes and key are read inside the body, while the window is still up. Windows that prepare
// opens are not listed, because Drive starts after it. If the body never runs, those fields keep
// their defaults.
Outcome RunCommand(int id, const QString& left, const QString& right, const Handler& handler,
                   const std::function<void()>& prepare, const WindowServices& services) {
    Outcome out;
    CCipherDlg dlg(services);
    RunMainWindow(dlg, [&] {
        TypeIntoPanes(dlg, left, right);
        if (prepare) prepare();
        out.popups = Drive(
            [&] {
                if (QAction* action = MenuAction(dlg, id)) {
                    action->trigger();
                } else {
                    QTest::mouseClick(Button(dlg, id), Qt::LeftButton);
                }
            },
            handler);
        out.left = Pane(dlg, IDC_EDIT_LEFT)->toPlainText();
        out.right = Pane(dlg, IDC_EDIT_RIGHT)->toPlainText();
        out.key = KeyBytesOf(dlg.codeTable());
        out.hasKey = dlg.codeTable().HasKey();
        out.defaultKeyPath = QFile::decodeName(QByteArray::fromStdString(dlg.defaultKeyPath()));
    });
    out.enabled = dlg.isEnabled();
    return out;
}

// Null when the id names no control or one of another type; the same holds for Button.
QPlainTextEdit* Pane(const CDialog& dlg, int id) {
    return qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(id));
}

QPushButton* Button(const CDialog& dlg, int id) {
    return qobject_cast<QPushButton*>(dlg.GetDlgItem(id));
}

// Looks at the direct items of each menu, not inside submenus. An item without data reads as 0, so
// an id of 0 would match the first such item.
QAction* MenuAction(const CDialog& dlg, int id) {
    auto* bar = dlg.findChild<QMenuBar*>();
    if (bar == nullptr) return nullptr;
    for (QAction* title : bar->actions()) {
        if (title->menu() == nullptr) continue;
        for (QAction* item : title->menu()->actions()) {
            if (!item->isSeparator() && item->data().toInt() == id) return item;
        }
    }
    return nullptr;
}

// Characters other than line breaks are sent straight to the widget, so they arrive whether or not
// it has the focus.
void TypeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        QString character(text[i]);
        // U+20BB7, for example, is stored as D842 DFB7: the index moves past both halves and one
        // commit carries them. A high surrogate at the very end is sent as a key press.
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            // No key carries a surrogate pair; such characters come from an input method.
            character += text[++i];
            QInputMethodEvent commit;
            commit.setCommitString(character);
            QApplication::sendEvent(widget, &commit);
            continue;
        }
        // The key code is 0 because the text alone matters; this way characters found on no
        // keyboard layout can be typed too.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &release);
    }
}

void TypeIntoPanes(const CDialog& dlg, const QString& left, const QString& right) {
    TypeText(Pane(dlg, IDC_EDIT_LEFT), left);
    TypeText(Pane(dlg, IDC_EDIT_RIGHT), right);
}

// With from 2 and count 3, the cursor goes to the start, moves right twice, then extends over
// three characters, selecting [2, 5). The counts are cursor steps, so a surrogate pair counts
// once.
void SelectInPane(QPlainTextEdit* pane, int from, int count) {
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < from; ++i) QTest::keyClick(pane, Qt::Key_Right);
    for (int i = 0; i < count; ++i) QTest::keyClick(pane, Qt::Key_Right, Qt::ShiftModifier);
}

void EmptyPane(QPlainTextEdit* pane) {
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Delete);
}

void ChooseFile(QWidget* fileDialog, const QString& name) {
    auto* dialog = qobject_cast<QFileDialog*>(fileDialog);
    if (dialog == nullptr) return;
    // These are the object names inside Qt's own dialog widget; a native dialog has no such
    // children, and the function then does nothing.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (edit == nullptr || buttons == nullptr) return;
    edit->setFocus();
    // Selects the proposed name so that the first typed character replaces it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, name);
    QPushButton* accept =
        buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                        : QDialogButtonBox::Save);
    if (accept != nullptr) QTest::mouseClick(accept, Qt::LeftButton);
}

// An unreadable file and an empty one both give an empty array.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// False when the file cannot be opened or fewer bytes were taken than given; earlier contents are
// discarded on opening.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray KeyBytesOf(const kakuren::CCodeTable& table) {
    const kakuren::KeyBytes bytes = kakuren::EncodeKey(table);
    // This constructor copies the bytes, so the result does not depend on the local array.
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

QByteArray NewKeyBytes() {
    kakuren::CCodeTable table;
    table.GenerateKey();
    return KeyBytesOf(table);
}

// Only success or failure is passed on; the details of the decoding status are dropped.
bool TableFromBytes(const QByteArray& bytes, kakuren::CCodeTable& table) {
    return kakuren::DecodeKey(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size()), table)
        .ok();
}

// Text goes in and comes back as UTF-16, so surrogate pairs cross the conversion between string
// types unchanged.
QString Expected(const kakuren::CCodeTable& table, const QString& text, bool toCipher) {
    return QString::fromStdU16String(kakuren::reference::Convert(
        table, text.toStdU16String(),
        toCipher ? kakuren::ConvertDirection::ToCipher : kakuren::ConvertDirection::ToPlain));
}

}  // namespace guitest
