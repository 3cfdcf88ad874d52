#include "app/PassThroughMarker.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "codec/PassThrough.h"

namespace {

// Tells this marker's extra selections from any that others put on the same pane.
constexpr int kMarkProperty = QTextFormat::UserProperty + 0x50;

// Relative luminance and contrast ratio as WCAG defines them.
double Luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text positions [from, to) of the lines in view, each line whole. The pane scrolls by lines: its
// vertical scroll bar holds the number of the top line, counted through the document's laid-out
// lines, and from there the lines are walked down until they fill the view. Only the lines'
// geometry is read: asking where a point falls (cursorForPosition) analyses every character of the
// block, which in a wrapped line of megabytes costs as much as laying it out.
std::pair<int, int> LinesInView(const QPlainTextEdit& pane) {
    const QTextDocument* document = pane.document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const int top = pane.verticalScrollBar()->value();
    QTextBlock block = document->findBlockByLineNumber(top);
    if (!block.isValid()) return {0, 0};
    int line = std::max(0, top - block.firstLineNumber());
    qreal room = pane.viewport()->height();
    // Within a block the line above the top one still shows a sliver of itself.
    if (line > 0) {
        layout->blockBoundingRect(block);
        --line;
        if (line < block.layout()->lineCount()) room += block.layout()->lineAt(line).height();
    }
    int from = -1;
    int to = 0;
    for (; block.isValid() && room > 0; block = block.next(), line = 0) {
        if (!block.isVisible()) continue;
        layout->blockBoundingRect(block);  // lays the block out if it is not yet
        const QTextLayout* lines = block.layout();
        for (; line < lines->lineCount() && room > 0; ++line) {
            const QTextLine l = lines->lineAt(line);
            if (from < 0) from = block.position() + l.textStart();
            to = block.position() + l.textStart() + l.textLength();
            room -= l.height();
        }
    }
    return {std::max(from, 0), to};
}

// What a conversion without a key leaves readable: all of it, blanks and controls aside as
// always.
std::vector<kakuren::PassThroughRun> EveryCharacter(std::u16string_view units) {
    std::vector<kakuren::PassThroughRun> runs;
    for (std::size_t i = 0; i < units.size();) {
        if (kakuren::IsBlankOrControl(units[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < units.size() && !kakuren::IsBlankOrControl(units[i])) ++i;
        runs.push_back({start, i - start});
    }
    return runs;
}

const QEvent::Type kMarkEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

PassThroughMarker* PassThroughMarker::Attach(QPlainTextEdit* pane) {
    if (pane == nullptr) return nullptr;
    if (auto* marker = pane->findChild<PassThroughMarker*>(QString(), Qt::FindDirectChildrenOnly))
        return marker;
    return new PassThroughMarker(pane);
}

QColor PassThroughMarker::MarkColour(const QPalette& palette) {
    // Teal: neither the text's black or white, nor the blue of links and selections.
    const QColor onLight(0x00, 0x60, 0x7A);  // 7.1:1 on white
    const QColor onDark(0x7F, 0xDB, 0xEB);   // 13:1 on black
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    return Contrast(onLight, base) >= Contrast(onDark, base) ? onLight : onDark;
}

void PassThroughMarker::SetKeyInForce(bool keyInForce) {
    if (m_keyInForce == keyInForce) return;
    m_keyInForce = keyInForce;
    Schedule();
}

PassThroughMarker::PassThroughMarker(QPlainTextEdit* pane)
    : QObject(pane), m_pane(pane), m_viewport(pane->viewport()) {
    connect(pane, &QPlainTextEdit::textChanged, this, &PassThroughMarker::Schedule);
    connect(pane->document(), &QTextDocument::contentsChange, this,
            &PassThroughMarker::KeepAnalysis);
    // The pane moves its scroll bar quietly when it scrolls to the caret; it always announces
    // the scrolling itself.
    connect(pane, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        if (dy != 0) Schedule();
    });
    connect(pane->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PassThroughMarker::Schedule);
    pane->installEventFilter(this);
    m_viewport->installEventFilter(this);
    UpdateFormat();
    Schedule();
}

bool PassThroughMarker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport) {
        // Should a paint come first all the same, the marks show in it.
        if (event->type() == QEvent::Paint && m_pending) MarkNow();
        if (event->type() == QEvent::Resize) Schedule();
    } else if (watched == m_pane) {
        if (event->type() == QEvent::PaletteChange) UpdateFormat();
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
            Schedule();
    }
    return false;
}

bool PassThroughMarker::event(QEvent* event) {
    if (event->type() != kMarkEvent) return QObject::event(event);
    if (m_pending) MarkNow();
    return true;
}

// One event, however many changes come first. It is posted ahead of the window's pending
// repaint, so that the marks' own repaint joins it rather than making a second one.
void PassThroughMarker::Schedule() {
    if (m_pending) return;
    m_pending = true;
    QCoreApplication::postEvent(this, new QEvent(kMarkEvent), Qt::HighEventPriority);
}

// A caret or selection inside a block needs Qt's analysis of the block's characters (grapheme
// and line breaks), which the layout makes and then drops. In a wrapped line of megabytes
// making it again would cost the marking as much as a tenth of the conversion, so a long block
// that is about to be laid out keeps it until the marks are made; the repaint after them drops
// it, and the paint reuses what it needs of it.
void PassThroughMarker::KeepAnalysis(int from, int /*removed*/, int added) {
    constexpr int kLongBlock = 64 * 1024;
    constexpr int kBlocksLooked = 256;  // bounds the cost of a change over many short lines
    QTextBlock block = m_pane->document()->findBlock(from);
    for (int n = 0; n < kBlocksLooked && block.isValid() && block.position() <= from + added;
         ++n, block = block.next()) {
        if (block.length() > kLongBlock) {
            block.layout()->setCacheEnabled(true);
            // A cursor follows the block through further changes; a block handle could dangle.
            m_keptAnalysis.emplace_back(block);
        }
    }
}

void PassThroughMarker::UpdateFormat() {
    m_format = QTextCharFormat();
    m_format.setForeground(MarkColour(m_pane->palette()));
    m_format.setFontUnderline(true);
    m_format.setProperty(kMarkProperty, true);
}

void PassThroughMarker::MarkNow() {
    m_pending = false;

    QList<QTextEdit::ExtraSelection> selections = m_pane->extraSelections();
    selections.removeIf([](const QTextEdit::ExtraSelection& selection) {
        return selection.format.hasProperty(kMarkProperty);
    });

    QTextDocument* document = m_pane->document();
    const auto [from, to] = LinesInView(*m_pane);
    if (from < to) {
        QTextCursor range(document);
        range.setPosition(from);
        range.setPosition(to, QTextCursor::KeepAnchor);
        // One unit for each position; a line break comes as U+2029, a blank like '\n'.
        const QString text = range.selectedText();
        const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                        static_cast<std::size_t>(text.size()));
        const std::vector<kakuren::PassThroughRun> runs =
            m_keyInForce ? kakuren::PassThroughRuns(units) : EveryCharacter(units);
        for (const kakuren::PassThroughRun& run : runs) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(document);
            mark.cursor.setPosition(from + static_cast<int>(run.start));
            mark.cursor.setPosition(from + static_cast<int>(run.start + run.length),
                                    QTextCursor::KeepAnchor);
            mark.format = m_format;
            selections.append(mark);
        }
    }
    m_pane->setExtraSelections(selections);
    ReleaseAnalysis();
}

void PassThroughMarker::ReleaseAnalysis() {
    for (const QTextCursor& kept : m_keptAnalysis) {
        const QTextBlock block = kept.block();
        if (block.isValid()) block.layout()->setCacheEnabled(false);
    }
    m_keptAnalysis.clear();
}
