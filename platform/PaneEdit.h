// The multi-line edit control of a dialog template: a plain-text pane that pastes only what is
// there to paste and knows the redo key of every desktop.
#pragma once

#include <QPlainTextEdit>

class QMimeData;

namespace platform {

class PaneEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // Qt lays a line out whole: past this many characters a line costs the window more than
    // twice the time of the same text in short lines, and a line of megabytes ran it out of
    // memory (bench/LongLineBench.cpp). Such text is the command line's business.
    static constexpr qsizetype kMaxLineCharacters = 64 * 1024;
    static qsizetype LongestLine(QStringView text);

    explicit PaneEdit(QWidget* parent = nullptr);

protected:
    // Every paste comes through here: keys, the context menu, the Edit menu, a middle click
    // and a drop. Qt 6.4 dereferences what an ownerless clipboard gives and crashes, so the
    // pane takes the text itself and does nothing when there is none.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

    // Ctrl+Y redoes as Ctrl+Shift+Z does; X11's key bindings know only the latter.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace platform
