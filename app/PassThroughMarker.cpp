#include "app/PassThroughMarker.h"

#include <QEvent>
#include <QList>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "codec/PassThrough.h"

namespace {

// Tells this marker's extra selections from any that others put on the same pane.
constexpr int kMarkProperty = QTextFormat::UserProperty + 0x50;

bool g_enabled = true;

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

// Text positions [from, to) of the lines in view, each line whole. Only the lines from the top
// of the view down are laid out and walked, so the cost follows the view, not the document.
// (The pane wraps its lines; a line never runs far past the view's width.)
std::pair<int, int> LinesInView(const QPlainTextEdit& pane) {
    const QRect view = pane.viewport()->rect();
    QTextCursor first = pane.cursorForPosition(view.topLeft());
    first.movePosition(QTextCursor::StartOfLine);
    QTextCursor last = pane.cursorForPosition(view.bottomRight());
    last.movePosition(QTextCursor::EndOfLine);
    return {first.position(), last.position()};
}

}  // namespace

PassThroughMarker* PassThroughMarker::Attach(QPlainTextEdit* pane) {
    if (pane == nullptr) return nullptr;
    for (QObject* child : pane->children()) {
        if (auto* marker = dynamic_cast<PassThroughMarker*>(child)) return marker;
    }
    return new PassThroughMarker(pane);
}

QColor PassThroughMarker::MarkColour(const QPalette& palette) {
    // Teal: neither the text's black or white, nor the blue of links and selections.
    const QColor onLight(0x00, 0x60, 0x7A);  // 7.1:1 on white
    const QColor onDark(0x7F, 0xDB, 0xEB);   // 13:1 on black
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    return Contrast(onLight, base) >= Contrast(onDark, base) ? onLight : onDark;
}

void PassThroughMarker::SetEnabledForTesting(bool enabled) {
    g_enabled = enabled;
}

PassThroughMarker::PassThroughMarker(QPlainTextEdit* pane) : QObject(pane), m_pane(pane) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &PassThroughMarker::MarkNow);
    connect(pane, &QPlainTextEdit::textChanged, this, &PassThroughMarker::Schedule);
    connect(pane->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PassThroughMarker::Schedule);
    connect(pane->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &PassThroughMarker::Schedule);
    pane->installEventFilter(this);
    pane->viewport()->installEventFilter(this);
    UpdateFormat();
    Schedule();
}

bool PassThroughMarker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pane->viewport()) {
        // Marks made before the paint show in it; made after, newly scrolled-in lines would
        // flash unmarked first.
        if (event->type() == QEvent::Paint && m_pending) MarkNow();
        if (event->type() == QEvent::Resize) Schedule();
    } else if (watched == m_pane) {
        if (event->type() == QEvent::PaletteChange) UpdateFormat();
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
            Schedule();
    }
    return false;
}

void PassThroughMarker::Schedule() {
    if (!g_enabled) return;
    m_pending = true;
    m_timer.start();
}

void PassThroughMarker::UpdateFormat() {
    m_format = QTextCharFormat();
    m_format.setForeground(MarkColour(m_pane->palette()));
    m_format.setFontUnderline(true);
    m_format.setProperty(kMarkProperty, true);
}

void PassThroughMarker::MarkNow() {
    m_timer.stop();
    m_pending = false;
    if (!g_enabled) return;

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
        for (const kakuren::PassThroughRun& run : kakuren::PassThroughRuns(units)) {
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
}
