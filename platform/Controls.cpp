/*
 * Finds controls by number and gives edit and button wrappers their widgets. Attach must come
 * first: until it has found a widget of the right type, the wrapper's calls do nothing and the
 * text length is 0.
 */
#include "platform/Controls.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVariant>

int GetDlgCtrlID(const QWidget* widget) {
    if (widget == nullptr) return -1;
    const QVariant id = widget->property("controlId");
    return id.isValid() ? id.toInt() : -1;
}

QWidget* GetFocus() {
    return QApplication::focusWidget();
}

void CEdit::Attach(QWidget* widget) {
    m_edit = qobject_cast<QPlainTextEdit*>(widget);
}

int CEdit::GetWindowTextLength() const {
    // Qt counts a closing paragraph separator even in an empty document, so one is taken off: an
    // empty pane has length 0.
    return m_edit != nullptr ? m_edit->document()->characterCount() - 1 : 0;
}

void CEdit::SendMessage(UINT message, int /*wParam*/, int /*lParam*/) {
    if (m_edit == nullptr) return;
    switch (message) {
        case WM_CUT:
            m_edit->cut();
            break;
        case WM_COPY:
            m_edit->copy();
            break;
        case WM_PASTE:
            m_edit->paste();
            break;
        case WM_CLEAR:
            m_edit->textCursor().removeSelectedText();
            break;
        default:
            break;
    }
}

void CButton::Attach(QWidget* widget) {
    m_button = qobject_cast<QPushButton*>(widget);
}

void CButton::SetIcon(const QIcon& icon) {
    if (m_button != nullptr) m_button->setIcon(icon);
}
