#include "platform/DialogKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPlainTextEdit>

namespace platform {

DialogKeys::DialogKeys(QWidget& dialog, QWidget& client) : QObject(&dialog), m_client(&client) {
    dialog.installEventFilter(this);
    for (QWidget* control : client.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->installEventFilter(this);
}

QAbstractButton* DialogKeys::MnemonicButton(const QKeyEvent& key) const {
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) return nullptr;
    const bool letter = key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z;
    const bool digit = key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9;
    if (!letter && !digit) return nullptr;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    for (auto* button : m_client->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->isVisible() && button->isEnabled() &&
            QKeySequence::mnemonic(button->text()) == pressed)
            return button;
    }
    return nullptr;
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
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
        if (!overriding && !edit->isReadOnly()) edit->insertPlainText(QStringLiteral("\t"));
        return true;
    }
    return false;
}

}  // namespace platform
