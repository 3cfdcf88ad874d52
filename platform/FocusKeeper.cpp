#include "platform/FocusKeeper.h"

#include <QApplication>

#include "platform/Dialog.h"
#include "platform/WinApp.h"

namespace platform {

FocusKeeper::FocusKeeper() : m_widget(QApplication::focusWidget()) {
    // Between two modal windows the main window may not be active again yet; the control it
    // will give the focus to is still known.
    CWinApp* app = AfxGetApp();
    if (m_widget == nullptr && app != nullptr && app->m_pMainWnd != nullptr)
        m_widget = app->m_pMainWnd->focusWidget();
}

void FocusKeeper::Restore() {
    if (m_widget == nullptr || !m_widget->isEnabled() || !m_widget->isVisible()) return;
    m_widget->activateWindow();
    m_widget->setFocus(Qt::OtherFocusReason);
}

}  // namespace platform
