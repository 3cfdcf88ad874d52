// Gives the keyboard focus back to the control that had it before a modal window, as a dialog
// manager does, so that a paste after a message box lands in the pane the user was in.
#pragma once

#include <QPointer>
#include <QWidget>

namespace platform {

class FocusKeeper {
public:
    // When no control has the focus now (between two modal windows the owner may not be
    // active again yet), the control that `fallback` will give it to, else the top window's.
    explicit FocusKeeper(QWidget* fallback = nullptr);
    void Restore();

    // The window without an owner that is running (the main window), or null; it sets itself.
    static void SetTopWindow(QWidget* window);
    static QWidget* TopWindow();

private:
    QPointer<QWidget> m_widget;
};

}  // namespace platform
