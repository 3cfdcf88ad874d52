#include "platform/Dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimerEvent>

#include "platform/CommandGuard.h"
#include "platform/FocusKeeper.h"
#include "platform/Help.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

void CMenu::AppendMenu(UINT flags, UINT id, const QString& text) {
    if (flags & MF_SEPARATOR) {
        m_menu->addSeparator();
        return;
    }
    QAction* action = m_menu->addAction(text);
    action->setData(id);
}

CDialog::CDialog(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {}

CDialog::~CDialog() = default;

bool CDialog::Create() {
    if (m_created) return true;
    const QJsonObject json = platform::LoadDialogTemplate(m_templateId);
    if (json.isEmpty()) return false;
    m_template = platform::ParseDialogTemplate(json);

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (m_template.Has("WS_CAPTION")) flags |= Qt::WindowTitleHint;
    if (m_template.Has("WS_SYSMENU")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (m_template.Has("WS_MINIMIZEBOX")) flags |= Qt::WindowMinimizeButtonHint;
    if (!m_template.Has("WS_CAPTION")) flags |= Qt::FramelessWindowHint;
    setWindowFlags(flags);
    setWindowTitle(m_template.caption);
    setFont(QFont(m_template.fontFace, m_template.fontPoints));
    m_units = platform::DialogUnits(font());

    // A thin border around a captionless pop-up, drawn by us since there is no frame.
    const int border = m_template.Has("WS_BORDER") && !m_template.Has("WS_CAPTION") ? 1 : 0;
    if (border) {
        QPalette framePalette = palette();
        framePalette.setColor(QPalette::Window, Qt::black);
        setPalette(framePalette);
        setAutoFillBackground(true);
    }

    int top = border;
    if (m_template.menu != 0) {
        BuildMenuBar();
        top += m_menuBar->sizeHint().height();
    }

    const QSize client(m_units.X(m_template.rect.width()), m_units.Y(m_template.rect.height()));
    m_client = new QWidget(this);
    if (border) {
        // Inside the border, white like the field of a picture: where the dialog font makes
        // the window a little larger than its picture, the rest blends in.
        QPalette clientPalette = QApplication::palette();
        clientPalette.setColor(QPalette::Window, Qt::white);
        m_client->setPalette(clientPalette);
        m_client->setAutoFillBackground(true);
    }
    m_client->setGeometry(border, top, client.width(), client.height());
    if (m_menuBar) m_menuBar->setGeometry(0, 0, client.width(), top);
    setFixedSize(client.width() + 2 * border, top + client.height() + border);
    BuildControls(m_client);

    if (m_template.Has("WS_SYSMENU")) {
        m_systemMenu = new QMenu(this);
        m_systemMenu->addAction(QStringLiteral("最小化(&N)"))->setData(SC_MINIMIZE);
        m_systemMenu->addAction(QStringLiteral("閉じる(&C)\tAlt+F4"))->setData(SC_CLOSE);
        connect(m_systemMenu, &QMenu::triggered, this,
                [this](QAction* action) { SendSysCommand(action->data().toUInt()); });
        m_systemMenuWrapper = std::make_unique<CMenu>(m_systemMenu);
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
        connect(shortcut, &QShortcut::activated, this, &CDialog::ShowSystemMenu);
    }
    m_created = true;
    return true;
}

void CDialog::BuildMenuBar() {
    m_menuBar = new QMenuBar(this);
    const QJsonObject menu = platform::LoadMenuTemplate(m_template.menu);
    for (const QJsonValue& popupValue : menu["menus"].toArray()) {
        const QJsonObject popup = popupValue.toObject();
        QMenu* sub = m_menuBar->addMenu(popup["text"].toString());
        for (const QJsonValue& itemValue : popup["items"].toArray()) {
            const QJsonObject item = itemValue.toObject();
            if (item["separator"].toBool()) {
                sub->addSeparator();
                continue;
            }
            const int id = item["id"].toInt();
            QAction* action = sub->addAction(item["text"].toString());
            action->setData(id);
            connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
        }
    }
}

void CDialog::BuildControls(QWidget* client) {
    QWidget* previousTabStop = nullptr;
    for (const platform::ControlTemplate& control : m_template.controls) {
        QWidget* widget = nullptr;
        QRect rect = m_units.ToPixels(control.rect);
        if (control.className == QLatin1String("EDIT")) {
            auto* edit = new QPlainTextEdit(client);
            edit->setTabChangesFocus(true);
            edit->setVerticalScrollBarPolicy(control.Has("WS_VSCROLL") ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAsNeeded);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            edit->setPlainText(control.text);
            widget = edit;
        } else if (control.className == QLatin1String("BUTTON")) {
            auto* button = new QPushButton(control.text, client);
            button->setAutoDefault(false);
            button->setDefault(control.Has("BS_DEFPUSHBUTTON"));
            if (control.Has("BS_ICON")) button->setIconSize(QSize(32, 32));
            const int id = control.id;
            connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(id); });
            widget = button;
        } else {
            auto* label = new QLabel(client);
            if (control.Has("SS_BITMAP")) {
                // A picture is shown at its own size, whatever the template says.
                const QPixmap picture = platform::LoadBitmap(control.text.toInt());
                label->setPixmap(picture);
                rect.setSize(picture.size());
            } else if (control.Has("SS_ICON")) {
                label->setPixmap(platform::LoadIcon(control.text.toInt()).pixmap(32, 32));
                rect.setSize(QSize(32, 32));
            } else {
                label->setTextFormat(Qt::PlainText);
                label->setText(control.text);
            }
            widget = label;
        }
        widget->setGeometry(rect);
        widget->setProperty("controlId", control.id);
        if (control.Has("WS_TABSTOP")) {
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previousTabStop) QWidget::setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
}

QWidget* CDialog::GetDlgItem(int id) const {
    if (m_client == nullptr) return nullptr;
    for (QWidget* child : m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (GetDlgCtrlID(child) == id) return child;
    }
    return nullptr;
}

int CDialog::DoModal() {
    if (!Create()) return -1;
    CWinApp* app = AfxGetApp();
    QWidget* owner =
        app && app->m_pMainWnd && app->m_pMainWnd != this && app->m_pMainWnd->isVisible()
            ? app->m_pMainWnd
            : nullptr;
    m_ended = false;
    m_result = IDCANCEL;
    platform::FocusKeeper focus;
    const BOOL focusFirst = OnInitDialog();
    CenterWindow(owner);
    if (owner) owner->setEnabled(false);
    show();
    raise();
    activateWindow();
    if (focusFirst) {
        for (QWidget* child : m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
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
        m_loop = nullptr;
    }
    OnDestroy();
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) killTimer(it.key());
    m_timers.clear();
    hide();
    if (owner) {
        owner->setEnabled(true);
        owner->activateWindow();
    }
    focus.Restore();
    return m_result;
}

void CDialog::EndDialog(int result) {
    m_result = result;
    m_ended = true;
    if (m_loop) m_loop->exit(result);
}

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
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnDestroy() {}

bool CDialog::SendCommand(int id) {
    bool ran = false;
    platform::GuardCommand([&] { ran = RouteCommand(id); });
    return ran;
}

bool CDialog::RouteCommand(int id) {
    for (const auto& [entry, handler] : m_messageMap) {
        if (entry == id) {
            handler();
            return true;
        }
    }
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    CWinApp* app = AfxGetApp();
    return id < 0xF000 && app != nullptr && app->OnCmdMsg(id);
}

void CDialog::SendSysCommand(UINT id) {
    platform::GuardCommand([&] { OnSysCommand(id, 0); });
}

void CDialog::OnSysCommand(UINT id, long /*lParam*/) {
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
    return m_systemMenuWrapper.get();
}

void CDialog::ShowSystemMenu() {
    if (m_systemMenu && isEnabled()) m_systemMenu->popup(mapToGlobal(QPoint(0, 0)));
}

void CDialog::SetIcon(const QIcon& icon, BOOL /*bigIcon*/) {
    setWindowIcon(icon);
}

UINT CDialog::SetTimer(UINT id, UINT elapse) {
    const int qtId = startTimer(static_cast<int>(elapse));
    if (qtId == 0) return 0;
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
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void CDialog::keyPressEvent(QKeyEvent* event) {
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
            if (modifiers == Qt::NoModifier) {
                CWinApp* app = AfxGetApp();
                CDialog* target = app && app->m_pMainWnd ? app->m_pMainWnd : this;
                target->SendCommand(ID_HELP);
            }
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CDialog::closeEvent(QCloseEvent* event) {
    event->ignore();  // the modal run hides the window once it has ended
    if (isEnabled() && !m_ended) SendCommand(IDCANCEL);
}

void CDialog::reject() {
    SendCommand(IDCANCEL);
}

void CDialog::accept() {
    SendCommand(IDOK);
}
