/*
 * Takes chosen keys from a dialog and its controls through an event filter, ahead of their own
 * handling. Each key is tried as a menu bar key, then as a button's mnemonic, then as Ctrl+Tab in
 * a multi-line edit; what none of these claims goes on untouched. Entering the menu bar by F10
 * records the focused widget, and leaving it gives the focus back, so the two steps share the flag
 * and the saved pointer.
 */
#include "platform/DialogKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QPlainTextEdit>

namespace platform {

DialogKeys::DialogKeys(QWidget& dialog, QWidget& client, QMenuBar* menuBar)
    : QObject(&dialog), m_client(&client), m_menuBar(menuBar) {
    dialog.installEventFilter(this);
    // Only direct children that exist now get the filter, so the controls must be built before
    // this object.
    for (QWidget* control : client.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->installEventFilter(this);
    if (m_menuBar != nullptr) {
        m_menuBar->installEventFilter(this);
        connect(m_menuBar, &QMenuBar::triggered, this, &DialogKeys::LeaveMenuBar);
    }
}

bool DialogKeys::MenuBarKey(QObject* watched, QKeyEvent& key) {
    if (m_menuBar == nullptr || key.type() != QEvent::KeyPress ||
        (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (watched == m_menuBar) {
        // With a menu open its keys are the menu's; the bar alone gives them back.
        if ((key.key() == Qt::Key_Escape || key.key() == Qt::Key_F10) && m_enteredByF10 &&
            m_menuBar->hasFocus() && QApplication::activePopupWidget() == nullptr) {
            LeaveMenuBar();
            return true;
        }
        return false;
    }
    if (key.key() != Qt::Key_F10 || !m_menuBar->isVisible()) return false;
    m_enteredByF10 = true;
    // Read before setFocus, or the bar itself would be saved as the place to return to.
    m_returnFocus = QApplication::focusWidget();
    m_menuBar->setFocus(Qt::MenuBarFocusReason);
    return true;
}

void DialogKeys::LeaveMenuBar() {
    // A chosen item also comes here when the bar was entered by Alt or the mouse; the focus is
    // then left alone.
    if (!m_enteredByF10) return;
    m_enteredByF10 = false;
    // Its window's focus, which hasFocus() does not report while a menu is closing.
    if (m_menuBar->window()->focusWidget() == m_menuBar) {
        if (m_returnFocus)
            m_returnFocus->setFocus(Qt::MenuBarFocusReason);
        else
            m_menuBar->clearFocus();
    }
    m_returnFocus = nullptr;
}

QAbstractButton* DialogKeys::MnemonicButton(const QKeyEvent& key) const {
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) return nullptr;
    const bool letter = key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z;
    const bool digit = key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9;
    if (!letter && !digit) return nullptr;
    // Compared as key sequences: a button "&Save" has the mnemonic Alt+S, which equals Key_S
    // pressed with Alt.
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    for (auto* button : m_client->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->isVisible() && button->isEnabled() &&
            QKeySequence::mnemonic(button->text()) == pressed)
            return button;
    }
    return nullptr;
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends ShortcutOverride before it matches shortcuts; accepting it makes the key arrive as
    // a KeyPress instead.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (MenuBarKey(watched, *key)) return true;
    if (watched == m_menuBar) return false;
    const bool overriding = event->type() == QEvent::ShortcutOverride;

    if (QAbstractButton* button = MnemonicButton(*key)) {
        // Claimed at the override, so that no shortcut of the same keys fires; pressed when
        // the key itself arrives, which then goes no further (not into a pane as a letter).
        key->accept();
        if (!overriding && !key->isAutoRepeat()) button->animateClick();
        return true;
    }

    auto* edit = qobject_cast<QPlainTextEdit*>(watched);
    if (edit != nullptr && key->key() == Qt::Key_Tab &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        key->accept();
        // A read-only edit swallows the key without inserting.
        if (!overriding && !edit->isReadOnly()) edit->insertPlainText(QStringLiteral("\t"));
        return true;
    }
    return false;
}

}  // namespace platform
