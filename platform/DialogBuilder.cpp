#include "platform/DialogBuilder.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/PaneEdit.h"
#include "platform/Resources.h"

namespace platform {

namespace {

// Some styles (Fusion among them) give a menu item in a large font less room than they then
// reserve beside its text, and cut the text short. A menu is made as wide as its longest text,
// its widest key name and a generous margin for the check column and the borders need, in the
// font it has when it opens (the desktop's, not the window's).
void FitItems(QMenu& menu) {
    const QFontMetrics metrics(menu.font());
    int labels = 0;
    int keys = 0;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        const QString text = action->text();
        QString label = text.section(u'\t', 0, 0);
        label.remove(u'&');
        labels = std::max(labels, metrics.horizontalAdvance(label));
        if (text.contains(u'\t'))
            keys = std::max(keys, metrics.horizontalAdvance(text.section(u'\t', 1)));
    }
    const int margins = 4 * metrics.height();
    menu.setMinimumWidth(labels + margins + (keys > 0 ? keys + 2 * metrics.height() : 0));
}

}  // namespace

DialogBuilder::DialogBuilder(std::function<void(UINT)> systemCommand)
    : m_systemCommand(std::move(systemCommand)) {}

std::optional<DialogParts> DialogBuilder::Build(int templateId, QDialog& window) const {
    const QJsonObject json = LoadDialogTemplate(templateId);
    if (json.isEmpty()) return std::nullopt;
    DialogParts parts;
    parts.dialogTemplate = ParseDialogTemplate(json);
    const DialogTemplate& dialog = parts.dialogTemplate;

    // An application window is a window of its own to the window manager, with a taskbar
    // entry; the others are dialogs that stay with the window that opened them.
    Qt::WindowFlags flags = dialog.HasEx("WS_EX_APPWINDOW") ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if (dialog.Has("WS_CAPTION")) flags |= Qt::WindowTitleHint;
    if (dialog.Has("WS_SYSMENU")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialog.Has("WS_MINIMIZEBOX")) flags |= Qt::WindowMinimizeButtonHint;
    if (!dialog.Has("WS_CAPTION")) flags |= Qt::FramelessWindowHint;
    window.setWindowFlags(flags);
    window.setWindowTitle(dialog.caption);
    window.setFont(QFont(dialog.fontFace, dialog.fontPoints));
    parts.units = DialogUnits::ForTemplate(dialog, window.font());

    // A thin border around a captionless pop-up, drawn by us since there is no frame.
    const int border = dialog.Has("WS_BORDER") && !dialog.Has("WS_CAPTION") ? 1 : 0;
    if (border) {
        QPalette framePalette = window.palette();
        framePalette.setColor(QPalette::Window, Qt::black);
        window.setPalette(framePalette);
        window.setAutoFillBackground(true);
    }

    int top = border;
    if (dialog.menu != 0) {
        parts.menuBar = BuildMenuBar(dialog.menu, window);
        top += parts.menuBar->sizeHint().height();
    }

    const QSize client(parts.units.X(dialog.rect.width()), parts.units.Y(dialog.rect.height()));
    parts.client = new QWidget(&window);
    if (border) {
        // The window's own colour inside the border, not the border's black.
        parts.client->setPalette(QApplication::palette());
        parts.client->setAutoFillBackground(true);
    }
    parts.client->setGeometry(border, top, client.width(), client.height());
    if (parts.menuBar) parts.menuBar->setGeometry(0, 0, client.width(), top);
    window.setFixedSize(client.width() + 2 * border, top + client.height() + border);
    BuildControls(parts);

    if (dialog.Has("WS_SYSMENU")) parts.systemMenu = BuildSystemMenu(window);
    return parts;
}

QMenuBar* DialogBuilder::BuildMenuBar(int menuId, QWidget& window) const {
    auto* bar = new QMenuBar(&window);
    const QJsonObject menu = LoadMenuTemplate(menuId);
    for (const QJsonValue& popupValue : menu["menus"].toArray()) {
        const QJsonObject popup = popupValue.toObject();
        QMenu* sub = bar->addMenu(popup["text"].toString());
        QObject::connect(sub, &QMenu::aboutToShow, sub, [sub] { FitItems(*sub); });
        for (const QJsonValue& itemValue : popup["items"].toArray()) {
            const QJsonObject item = itemValue.toObject();
            if (item["separator"].toBool()) {
                sub->addSeparator();
                continue;
            }
            const int id = ResourceId(item["id"]);
            if (id < 0)
                qWarning("menu %d: no number for the name %s", menuId,
                         qPrintable(item["id"].toString()));
            QAction* action = sub->addAction(item["text"].toString());
            action->setData(id);
            const QString shortcut = item["shortcut"].toString();
            if (!shortcut.isEmpty())
                action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
        }
    }
    return bar;
}

void DialogBuilder::BuildControls(const DialogParts& parts) const {
    QWidget* previousTabStop = nullptr;
    QLabel* labelForNext = nullptr;
    for (const ControlTemplate& control : parts.dialogTemplate.controls) {
        QWidget* widget = nullptr;
        QRect rect = parts.units.ToPixels(control.rect);
        if (control.className == QLatin1String("EDIT") && !control.Has("ES_MULTILINE")) {
            auto* line = new QLineEdit(control.text, parts.client);
            // Typed characters show as dots and cannot be copied out.
            if (control.Has("ES_PASSWORD")) line->setEchoMode(QLineEdit::Password);
            widget = line;
        } else if (control.className == QLatin1String("EDIT")) {
            auto* edit = new PaneEdit(parts.client);
            edit->setTabChangesFocus(true);
            edit->setVerticalScrollBarPolicy(control.Has("WS_VSCROLL") ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAsNeeded);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            edit->setPlainText(control.text);
            widget = edit;
        } else if (control.className == QLatin1String("BUTTON")) {
            auto* button = new QPushButton(control.text, parts.client);
            button->setAutoDefault(false);
            button->setDefault(control.Has("BS_DEFPUSHBUTTON"));
            if (control.Has("BS_ICON")) button->setIconSize(QSize(32, 32));
            widget = button;
        } else {
            auto* label = new QLabel(parts.client);
            if (control.Has("SS_BITMAP")) {
                // A picture is shown at its own size, whatever the template says.
                const QPixmap picture = LoadBitmap(control.text.toInt());
                label->setPixmap(picture);
                rect.setSize(picture.size());
            } else if (control.Has("SS_ICON")) {
                label->setPixmap(LoadIcon(control.text.toInt()).pixmap(32, 32));
                rect.setSize(QSize(32, 32));
            } else {
                label->setTextFormat(Qt::PlainText);
                label->setText(control.text);
                // "&P" in a label's text: Alt+P goes to the control after it.
                if (!control.Has("SS_NOPREFIX") && control.text.contains(u'&'))
                    labelForNext = label;
                // Left-aligned static text breaks into lines within its box, from the top.
                if (control.Has("SS_LEFT")) {
                    label->setWordWrap(true);
                    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                }
            }
            widget = label;
        }
        widget->setGeometry(rect);
        widget->setProperty("controlId", control.id);
        if (labelForNext != nullptr && labelForNext != widget) {
            labelForNext->setBuddy(widget);
            labelForNext = nullptr;
        }
        if (control.Has("WS_TABSTOP")) {
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previousTabStop) QWidget::setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
}

QMenu* DialogBuilder::BuildSystemMenu(QWidget& window) const {
    auto* menu = new QMenu(&window);
    for (const auto& [caption, id] : {std::pair{AFX_IDS_SYSMENU_MINIMIZE, SC_MINIMIZE},
                                      std::pair{AFX_IDS_SYSMENU_CLOSE, SC_CLOSE}}) {
        const QString text = LoadString(caption);
        if (!text.isEmpty()) menu->addAction(text)->setData(id);
    }
    QObject::connect(menu, &QMenu::triggered, &window,
                     [systemCommand = m_systemCommand](QAction* action) {
                         systemCommand(action->data().toUInt());
                     });
    return menu;
}

}  // namespace platform
