#include "platform/PaneZoom.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QWheelEvent>
#include <algorithm>
#include <array>

namespace platform {

namespace {

// The sizes a step goes through, as browsers and editors offer them.
constexpr std::array kSteps{50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400};

// A wheel notch is 15 degrees, given in eighths of a degree.
constexpr int kNotch = 120;

}  // namespace

PaneZoom::PaneZoom(QWidget& window, const QList<QPlainTextEdit*>& panes)
    : QObject(&window), m_window(&window) {
    for (QPlainTextEdit* pane : panes) {
        m_panes.append(pane);
        pane->viewport()->installEventFilter(this);
    }
    const auto bind = [this](const QKeySequence& keys, void (PaneZoom::*step)()) {
        auto* shortcut = new QShortcut(keys, m_window);
        connect(shortcut, &QShortcut::activated, this, step);
    };
    bind(QKeySequence::ZoomIn, &PaneZoom::ZoomIn);
    // Ctrl++ is Ctrl+Shift+= on many keyboards; Ctrl+= is what the finger finds.
    bind(QKeySequence(Qt::CTRL | Qt::Key_Equal), &PaneZoom::ZoomIn);
    bind(QKeySequence::ZoomOut, &PaneZoom::ZoomOut);
    bind(QKeySequence(Qt::CTRL | Qt::Key_0), &PaneZoom::Reset);
}

void PaneZoom::ZoomIn() {
    const auto next = std::upper_bound(kSteps.begin(), kSteps.end(), m_percent);
    if (next != kSteps.end()) SetPercent(*next);
}

void PaneZoom::ZoomOut() {
    const auto below = std::lower_bound(kSteps.begin(), kSteps.end(), m_percent);
    if (below != kSteps.begin()) SetPercent(*(below - 1));
}

void PaneZoom::Reset() {
    SetPercent(100);
}

void PaneZoom::SetPercent(int percent) {
    m_percent = std::clamp(percent, kSmallest, kLargest);
    QFont font = m_window->font();
    font.setPointSizeF(font.pointSizeF() * m_percent / 100.0);
    for (QPlainTextEdit* pane : m_panes) {
        if (pane == nullptr) continue;
        // At 100% the pane takes the window's font again, as at the start.
        pane->setFont(m_percent == 100 ? QFont() : font);
    }
}

bool PaneZoom::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if ((wheel->modifiers() & Qt::ControlModifier) == 0) return false;
    // A fine-grained wheel sends parts of a notch; they add up to a step.
    m_wheel += wheel->angleDelta().y();
    for (; m_wheel >= kNotch; m_wheel -= kNotch) ZoomIn();
    for (; m_wheel <= -kNotch; m_wheel += kNotch) ZoomOut();
    wheel->accept();
    return true;
}

}  // namespace platform
