#include "platform/DataExchange.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

void DDX_Control(CDataExchange* pDX, int id, CEdit& edit) {
    edit.Attach(pDX->m_pDlgWnd->GetDlgItem(id));
}

void DDX_Control(CDataExchange* pDX, int id, CButton& button) {
    button.Attach(pDX->m_pDlgWnd->GetDlgItem(id));
}

namespace {

// The text DDX_Text last read from a pane or put into it, for as long as the pane stays as it
// was: a member that still shares this string's buffer (nothing can have changed it in place
// meanwhile) equals the pane without a comparison. A child of the document, so it goes with it.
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

// The pane's text with every character as it was typed or set: toPlainText() would turn a
// no-break space into a space and a line separator into a line break, and the cipher would then
// see other characters than the command line does. Only the block breaks become '\n'.
QString PaneText(const QTextDocument& document) {
    QString text = document.toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator) c = u'\n';
    }
    return text;
}

// Whether PaneText would equal value, found without making that copy of a text that may be tens
// of megabytes: the lengths first, then block by block.
bool PaneTextEquals(const QTextDocument& document, const QString& value) {
    if (document.characterCount() - 1 != value.size()) return false;
    const QChar* v = value.constData();
    const QTextBlock first = document.begin();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block != first && *v++ != u'\n') return false;
        for (const QChar c : block.text()) {
            if (c != *v++) return false;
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
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        if (pDX->m_bSaveAndValidate) {
            value = line->text();
        } else if (line->text() != value) {
            line->setText(value);
        }
        return;
    }
    auto* edit = qobject_cast<QPlainTextEdit*>(control);
    if (edit == nullptr) return;
    QTextDocument* document = edit->document();
    ReadText* read = ReadText::Of(document);
    if (read == nullptr) read = new ReadText(document);
    if (pDX->m_bSaveAndValidate) {
        // A pane that has not changed since it was last read or set is not read again.
        if (read->text.isNull()) read->text = PaneText(*document);
        value = read->text;
        return;
    }
    if (read->Holds(value)) return;
    // Not kept alive beside the text that replaces it.
    read->text = QString();
    if (!PaneTextEquals(*document, value)) {
        // One step of the pane's own undo history, so that Ctrl+Z brings back what it held.
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(value);
        cursor.endEditBlock();
    }
    // Until the pane is edited, it gives back exactly what it was given, even the characters
    // its document turns into line breaks (CR, U+2029), so that a text read from a file reaches
    // the cipher as the command line would see it.
    read->text = value;
}

#include "DataExchange.moc"
