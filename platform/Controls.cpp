#include "platform/Controls.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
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

namespace {

// The text DDX_Text last read from a pane, for as long as the pane stays as it was: a member
// that still shares this string's buffer (nothing can have changed it in place meanwhile)
// equals the pane without a comparison. A child of the document, so it goes with it.
class ReadText : public QObject {
    Q_OBJECT
public:
    explicit ReadText(QTextDocument* document) : QObject(document) {
        setObjectName(QStringLiteral("kakurenReadText"));
        connect(document, &QTextDocument::contentsChanged, this, [this] { text = QString(); });
    }
    static ReadText* Of(QTextDocument* document) {
        return document->findChild<ReadText*>(QStringLiteral("kakurenReadText"),
                                              Qt::FindDirectChildrenOnly);
    }
    bool Holds(const QString& value) const {
        return !text.isNull() && value.isSharedWith(text) &&
               value.constData() == text.constData() && value.size() == text.size();
    }

    QString text;  // null once the document has changed
};

// Whether the document's toPlainText() would equal value, found without making that copy of a
// text that may be tens of megabytes: the lengths first, then block by block.
bool PlainTextEquals(const QTextDocument& document, const QString& value) {
    if (document.characterCount() - 1 != value.size()) return false;
    const QChar* v = value.constData();
    const QTextBlock first = document.begin();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block != first && *v++ != u'\n') return false;
        for (QChar c : block.text()) {
            // As toPlainText() gives them.
            if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = u'\n';
            else if (c == QChar::Nbsp)
                c = u' ';
            if (c != *v++) return false;
        }
    }
    return true;
}

// Whether toPlainText() would give value back once value is inserted: not where it holds
// what the document makes into block breaks or gives back as something else.
bool ComesBackAsItIs(const QString& value) {
    for (const QChar c : value) {
        switch (c.unicode()) {
            case u'\r':
            case QChar::Nbsp:
            case QChar::LineSeparator:
            case QChar::ParagraphSeparator:
            case 0xFDD0:  // beginning and end of a frame
            case 0xFDD1:
                return false;
            default:
                break;
        }
    }
    return true;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, QString& value) {
    QWidget* control = pDX->m_pDlgWnd->GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (pDX->m_bSaveAndValidate) {
            value = label->text();
        } else {
            label->setText(value);
        }
        return;
    }
    auto* edit = qobject_cast<QPlainTextEdit*>(control);
    if (edit == nullptr) return;
    QTextDocument* document = edit->document();
    ReadText* read = ReadText::Of(document);
    if (read == nullptr) read = new ReadText(document);
    if (pDX->m_bSaveAndValidate) {
        // A member that still holds what the pane holds need not be read again.
        if (read->Holds(value)) return;
        value = edit->toPlainText();
        read->text = value;
        return;
    }
    if (read->Holds(value)) return;
    // Not kept alive beside the text that replaces it.
    read->text = QString();
    if (!PlainTextEquals(*document, value)) {
        // One step of the pane's own undo history, so that Ctrl+Z brings back what it held.
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(value);
        cursor.endEditBlock();
        if (!ComesBackAsItIs(value)) return;
    }
    read->text = value;
}

#include "Controls.moc"
