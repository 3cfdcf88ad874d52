/*
 * Runs dialogs built from numbered templates on top of QDialog, with commands, timers and a modal
 * loop of their own. Create builds the widgets and ties buttons and menu items to handlers;
 * DoModal calls it, shows the window and waits in a local event loop until EndDialog supplies the
 * result. Closing, Escape and Enter are turned into commands, so they meet the same handlers and
 * the same guard against exceptions as a click. The message map and the fallback must be filled
 * before Create, which looks the handlers up once.
 */
#include "platform/Dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimerEvent>

#include "platform/CommandGuard.h"
#include "platform/Controls.h"
#include "platform/DialogKeys.h"
#include "platform/FocusKeeper.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

void CMenu::AppendMenu(UINT flags, UINT id, const QString& text) {
    if (flags & MF_SEPARATOR) {
        m_menu->addSeparator();
        return;
    }
    QAction* action = m_menu->addAction(text);
    action->setData(id);
}

CDialog::CDialog(int templateId, CDialog* owner) : m_templateId(templateId), m_owner(owner) {}

CDialog::~CDialog() = default;

bool CDialog::Create() {
    // DoModal calls this each time, so a dialog created earlier or run again keeps its widgets and
    // connections.
    if (m_created) return true;
    const platform::DialogBuilder builder([this](UINT id) { SendSysCommand(id); });
    std::optional<platform::DialogParts> parts = builder.Build(m_templateId, *this);
    if (!parts) return false;
    m_parts = std::move(*parts);
    ConnectCommands();
    new platform::DialogKeys(*this, *m_parts.client, m_parts.menuBar);
    if (m_parts.systemMenu) {
        m_systemMenuWrapper = std::make_unique<CMenu>(m_parts.systemMenu);
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
        connect(shortcut, &QShortcut::activated, this, &CDialog::ShowSystemMenu);
    }
    m_created = true;
    return true;
}

QWidget* CDialog::GetDlgItem(int id) const {
    if (m_parts.client == nullptr) return nullptr;
    for (QWidget* child : m_parts.client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (GetDlgCtrlID(child) == id) return child;
    }
    return nullptr;
}

// Gives the place in the template, not where the control is now, so a layout worked out from it
// does not drift as the window is resized. An unknown number gives a null rectangle.
QRect CDialog::GetTemplateRect(int id) const {
    for (const platform::ControlTemplate& control : m_parts.dialogTemplate.controls) {
        if (control.id == id) return m_parts.units.ToPixels(control.rect);
    }
    return {};
}

QSize CDialog::GetTemplateClientSize() const {
    const QRect rect = m_parts.dialogTemplate.rect;
    return {m_parts.units.X(rect.width()), m_parts.units.Y(rect.height())};
}

void CDialog::ModifyStyle(UINT remove, UINT add) {
    if (add & WS_THICKFRAME) {
        // The template's size is the least that shows every control whole.
        setMinimumSize(size());
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (remove & WS_THICKFRAME) setFixedSize(size());
    Qt::WindowFlags flags = windowFlags();
    if (add & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    if (remove & WS_MAXIMIZEBOX) flags &= ~Qt::WindowMaximizeButtonHint;
    // Qt hides a visible window when its flags are set, so this is done only for a real change.
    if (flags != windowFlags()) setWindowFlags(flags);
}

void CDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize can arrive before Create has built the client area.
    if (m_parts.client == nullptr) return;
    // The menu bar and the client area follow the frame; the controls are the dialog's own
    // business.
    const QPoint origin = m_parts.client->pos();
    // The client's left offset also serves as the right and bottom margin. With the client at (4,
    // 30) in a 400 by 300 window, it becomes 392 by 266.
    const QSize client(width() - 2 * origin.x(), height() - origin.y() - origin.x());
    m_parts.client->resize(client);
    if (m_parts.menuBar) m_parts.menuBar->resize(width(), m_parts.menuBar->height());
    OnSize(isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED, client.width(), client.height());
}

int CDialog::DoModal() {
    if (!Create()) return -1;
    QWidget* owner = m_owner != nullptr && m_owner->isVisible() ? m_owner : nullptr;
    // Reset before OnInitDialog, which may itself call EndDialog; the loop below is then skipped
    // and that result returned. IDCANCEL is the answer if the loop ends any other way.
    m_ended = false;
    m_result = IDCANCEL;
    platform::FocusKeeper focus(m_owner);
    QPointer<QWidget> previousTop = platform::FocusKeeper::TopWindow();
    if (m_owner == nullptr) platform::FocusKeeper::SetTopWindow(this);
    const BOOL focusFirst = OnInitDialog();
    CenterWindow(owner);
    if (owner) owner->setEnabled(false);
    show();
    raise();
    activateWindow();
    // A handler that has placed the focus itself returns false from OnInitDialog to keep it there.
    if (focusFirst) {
        for (QWidget* child : m_parts.client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->focusPolicy() & Qt::TabFocus) {
                child->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    if (!m_ended) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        // The loop lives on this stack frame, so the pointer must not outlast it: a later
        // EndDialog would call into a dead object.
        m_loop = nullptr;
    }
    // Runs while the window is still shown and its controls still exist, so an override can read
    // them.
    OnDestroy();
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) killTimer(it.key());
    m_timers.clear();
    hide();
    if (owner) {
        // The owner has to be enabled before it is activated, as a disabled window cannot take
        // input.
        owner->setEnabled(true);
        owner->activateWindow();
    }
    if (m_owner == nullptr) platform::FocusKeeper::SetTopWindow(previousTop);
    focus.Restore();
    return m_result;
}

// Only records the result and asks the loop to stop. The caller's remaining code still runs, and
// DoModal hides the window afterwards.
void CDialog::EndDialog(int result) {
    m_result = result;
    m_ended = true;
    if (m_loop) m_loop->exit(result);
}

// True copies from the controls into the members, false from the members into the controls.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx{saveAndValidate, this};
    DoDataExchange(&dx);
    return true;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    // The members must be filled before the dialog ends, since whoever called DoModal reads them.
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnDestroy() {}

// The result tells whether the number had a handler, not whether the command succeeded; a failure
// has already been shown by the guard.
bool CDialog::SendCommand(int id) {
    const Handler handler = CommandHandler(id);
    if (handler) platform::GuardCommand(handler);
    return bool(handler);
}

// The dialog's own map comes first, so an entry for IDOK or IDCANCEL takes the place of OnOK or
// OnCancel. The fallback is asked last.
CCmdTarget::Handler CDialog::CommandHandler(int id) {
    if (const Handler* own = FindHandler(id)) return *own;
    if (id == IDOK) return [this] { OnOK(); };
    if (id == IDCANCEL) return [this] { OnCancel(); };
    CCmdTarget* fallback = CommandFallback();
    // Numbers from 0xF000 up are system commands, such as SC_CLOSE at 0xF060, and are not offered
    // to the fallback.
    const Handler* handler =
        id < 0xF000 && fallback != nullptr ? fallback->FindHandler(id) : nullptr;
    return handler != nullptr ? *handler : Handler();
}

void CDialog::ConnectCommands() {
    const auto connectTo = [this](auto* sender, auto signal, int id) {
        // The handler is copied into the connection, so later map entries do not reach this
        // control. A number without a handler leaves it unconnected.
        Handler handler = CommandHandler(id);
        if (handler)
            connect(sender, signal, this,
                    [handler = std::move(handler)] { platform::GuardCommand(handler); });
    };
    if (m_parts.menuBar != nullptr) {
        for (QAction* action : m_parts.menuBar->findChildren<QAction*>()) {
            bool numbered = false;
            const int id = action->data().toInt(&numbered);
            if (numbered) connectTo(action, &QAction::triggered, id);
        }
    }
    for (QPushButton* button : m_parts.client->findChildren<QPushButton*>())
        connectTo(button, &QPushButton::clicked, GetDlgCtrlID(button));
}

CCmdTarget* CDialog::CommandFallback() const {
    // Its own fallback wins; without one, the question goes up the chain of owners, and a top
    // dialog without one answers null.
    return m_fallback != nullptr || m_owner == nullptr ? m_fallback : m_owner->CommandFallback();
}

CDialog* CDialog::TopOwner() {
    CDialog* top = this;
    while (top->m_owner != nullptr) top = top->m_owner;
    return top;
}

void CDialog::SendSysCommand(UINT id) {
    platform::GuardCommand([&] { OnSysCommand(id, 0); });
}

void CDialog::OnSysCommand(UINT id, long /*lParam*/) {
    // The low four bits are not part of a system command's number: 0xF063 is treated as 0xF060,
    // SC_CLOSE.
    switch (id & 0xFFF0) {
        case SC_MINIMIZE:
            showMinimized();
            break;
        case SC_CLOSE:
            SendCommand(IDCANCEL);
            break;
        default:
            break;
    }
}

CMenu* CDialog::GetSystemMenu(BOOL /*revert*/) {
    // Null until Create has built a dialog that has a system menu.
    return m_systemMenuWrapper.get();
}

void CDialog::ShowSystemMenu() {
    if (m_parts.systemMenu && isEnabled()) m_parts.systemMenu->popup(mapToGlobal(QPoint(0, 0)));
}

void CDialog::SetIcon(const QIcon& icon, BOOL /*bigIcon*/) {
    setWindowIcon(icon);
}

UINT CDialog::SetTimer(UINT id, UINT elapse) {
    const int qtId = startTimer(static_cast<int>(elapse));
    if (qtId == 0) return 0;
    // Qt hands out its own timer number; the map leads from it back to the caller's id for
    // OnTimer, and lets DoModal stop the timers at the end.
    m_timers.insert(qtId, id);
    return id;
}

void CDialog::timerEvent(QTimerEvent* event) {
    OnTimer(m_timers.value(event->timerId(), static_cast<UINT>(event->timerId())));
}

void CDialog::WinHelp(unsigned long /*data*/, UINT command) {
    if (command == HELP_QUIT) {
        platform::CloseHelp();
    } else if (!platform::ShowHelp()) {
        AfxMessageBox(platform::LoadString(AFX_IDP_FAILED_TO_LAUNCH_HELP),
                      MB_OK | MB_ICONEXCLAMATION);
    }
}

void CDialog::CenterWindow(QWidget* owner) {
    QRect area;
    if (owner) {
        area = owner->frameGeometry();
    } else {
        QScreen* screen = QGuiApplication::primaryScreen();
        area = screen ? screen->availableGeometry() : QRect(0, 0, width(), height());
    }
    // Puts middle on middle: an area centred on (500, 400) places a 300 by 200 dialog at (350,
    // 300).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    // An override gets the first look at the key and can use it up by returning true.
    if (PreTranslateMessage(*event)) return;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_Escape:
            SendCommand(IDCANCEL);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // As a dialog manager does: the focused push button, else the default one, else OK.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
                button->click();
                return;
            }
            for (QPushButton* button : findChildren<QPushButton*>()) {
                if (button->isDefault()) {
                    SendCommand(GetDlgCtrlID(button));
                    return;
                }
            }
            SendCommand(IDOK);
            return;
        case Qt::Key_F1:
            // Help belongs to the outermost dialog, so F1 is sent there from however deep a chain
            // of owners. With a modifier held, the key does nothing.
            if (modifiers == Qt::NoModifier) TopOwner()->SendCommand(ID_HELP);
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CDialog::closeEvent(QCloseEvent* event) {
    event->ignore();  // the modal run hides the window once it has ended
    // A disabled dialog has another one in front of it, and an ended one already has its result;
    // neither may be cancelled now.
    if (isEnabled() && !m_ended) SendCommand(IDCANCEL);
}

// QDialog's own version would hide the window by itself and leave the modal loop running. As a
// command, the request ends through EndDialog or is turned down by the handler.
void CDialog::reject() {
    SendCommand(IDCANCEL);
}

void CDialog::accept() {
    SendCommand(IDOK);
}
