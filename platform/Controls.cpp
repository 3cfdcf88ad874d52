#include "platform/Controls.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVariant>

#include "platform/Dialog.h"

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

void DDX_Control(CDataExchange* pDX, int id, CEdit& edit) {
    edit.Attach(pDX->m_pDlgWnd->GetDlgItem(id));
}

void DDX_Control(CDataExchange* pDX, int id, CButton& button) {
    button.Attach(pDX->m_pDlgWnd->GetDlgItem(id));
}

void DDX_Text(CDataExchange* pDX, int id, QString& value) {
    auto* edit = qobject_cast<QPlainTextEdit*>(pDX->m_pDlgWnd->GetDlgItem(id));
    if (edit == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        value = edit->toPlainText();
    } else if (edit->toPlainText() != value) {
        // One step of the pane's own undo history, so that Ctrl+Z brings back what it held.
        QTextCursor cursor(edit->document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(value);
        cursor.endEditBlock();
    }
}
