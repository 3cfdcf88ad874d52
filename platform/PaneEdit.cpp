/*
 * A plain-text pane that checks the length of lines before it takes a paste, and handles Ctrl+Y
 * itself. The key takes two steps: event claims it from the shortcuts, then keyPressEvent performs
 * the redo.
 */
#include "platform/PaneEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "platform/MessageBox.h"

namespace platform {

namespace {

// The keypad flag is ignored, but Shift, Alt or Meta held as well makes it another key.
bool IsCtrlY(const QKeyEvent& key) {
    return key.key() == Qt::Key_Y && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

}  // namespace

qsizetype PaneEdit::LongestLine(QStringView text) {
    qsizetype longest = 0;
    qsizetype line = 0;
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
            line = 0;
            continue;
        }
        // Counts UTF-16 units, so a character outside the basic plane counts as two.
        longest = std::max(longest, ++line);
    }
    return longest;
}

PaneEdit::PaneEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool PaneEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source != nullptr && source->hasText();
}

void PaneEdit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText() || isReadOnly()) return;
    const QString text = source->text();
    if (text.isEmpty()) return;
    // A block's length includes its separator, so an empty line counts 1 and takes at most 65535
    // characters. The longest pasted line is added even if another one joins the block, and a
    // selection about to be replaced still counts.
    QTextCursor cursor = textCursor();
    // The line the paste lands in counts whole, as the layout will.
    if (LongestLine(text) + cursor.block().length() > kMaxLineCharacters) {
        AfxMessageBox(QStringLiteral("貼り付ける文章に、%L1 文字を超える長い行があります。\n"
                                     "長い行のある文章は、kakuren-cli で変換してください。")
                          .arg(kMaxLineCharacters),
                      MB_OK | MB_ICONSTOP);
        return;
    }
    cursor.insertText(text);
    // textCursor() gave a copy; setting it back moves the visible cursor behind the pasted text.
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool PaneEdit::event(QEvent* event) {
    // Claimed ahead of any shortcut of the window, as the pane's own keys are.
    if (event->type() == QEvent::ShortcutOverride && IsCtrlY(*static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press.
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
