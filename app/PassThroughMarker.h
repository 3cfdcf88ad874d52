// Shows, in a pane of cipher text, which characters a conversion leaves as they are (kanji,
// full-width letters and digits, half-width katakana, whatever the code set lacks): in a colour
// of their own and underlined, so that the mark does not rest on colour alone. Blanks and
// control characters are not marked.
//
// The marks are the pane's extra selections, so the document, its undo history, the text and
// the caret stay as they are. Only the lines in view are marked: a pane of megabytes costs no
// more than a screenful, and the marks follow text changes, scrolling, resizing and font and
// palette changes, once for a burst of changes, before the pane paints them.
#pragma once

#include <QColor>
#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <vector>

class QEvent;
class QPalette;
class QPlainTextEdit;

class PassThroughMarker : public QObject {
    Q_OBJECT

public:
    // The pane's marker, made on the first call and owned by the pane; later calls return the
    // same one.
    static PassThroughMarker* Attach(QPlainTextEdit* pane);

    // The colour of the marks on a pane with this palette: a dark teal on a light base, a light
    // one on a dark base. Both stand at least 7:1 against their base (readable at any size) and
    // apart from the usual black or white of text, from link blue and from the selection.
    static QColor MarkColour(const QPalette& palette);

    // Without a key a conversion copies the text as it is, so everything stays readable and
    // every character is marked. A new marker assumes a key.
    void SetKeyInForce(bool keyInForce);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PassThroughMarker(QPlainTextEdit* pane);

    void Schedule();
    void MarkNow();
    void UpdateFormat();
    void KeepAnalysis(int from, int removed, int added);
    void ReleaseAnalysis();

    QPlainTextEdit* m_pane;
    // Kept from the start: while the pane is destroyed its viewport still gets events, and the
    // pane can no longer be asked for it.
    QWidget* m_viewport;
    QTextCharFormat m_format;
    bool m_pending = false;
    bool m_keyInForce = true;
    std::vector<QTextCursor> m_keptAnalysis;  // in long blocks whose layout keeps its analysis
};
