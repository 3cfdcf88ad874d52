/*
 * Notes the focused control when constructed, so it must be made before the modal window runs;
 * Restore goes after it.
 */
#include "platform/FocusKeeper.h"

#include <QApplication>

namespace platform {

namespace {
QPointer<QWidget> g_topWindow;
}

FocusKeeper::FocusKeeper(QWidget* fallback) : m_widget(QApplication::focusWidget()) {
    if (fallback == nullptr) fallback = g_topWindow;
    if (m_widget == nullptr && fallback != nullptr) m_widget = fallback->focusWidget();
}

void FocusKeeper::SetTopWindow(QWidget* window) {
    g_topWindow = window;
}

QWidget* FocusKeeper::TopWindow() {
    return g_topWindow;
}

void FocusKeeper::Restore() {
    // The pointer turns null if the control was deleted meanwhile; a disabled or hidden one is
    // left alone too.
    if (m_widget == nullptr || !m_widget->isEnabled() || !m_widget->isVisible()) return;
    m_widget->activateWindow();
    m_widget->setFocus(Qt::OtherFocusReason);
}

}  // namespace platform
