#include "platform/PaneEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace platform {

namespace {

bool IsCtrlY(const QKeyEvent& key) {
    return key.key() == Qt::Key_Y && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

}  // namespace

PaneEdit::PaneEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool PaneEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source != nullptr && source->hasText();
}

void PaneEdit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText() || isReadOnly()) return;
    const QString text = source->text();
    if (text.isEmpty()) return;
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool PaneEdit::event(QEvent* event) {
    // Claimed ahead of any shortcut of the window, as the pane's own keys are.
    if (event->type() == QEvent::ShortcutOverride && IsCtrlY(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void PaneEdit::keyPressEvent(QKeyEvent* event) {
    if (IsCtrlY(*event) && !isReadOnly()) {
        redo();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace platform
