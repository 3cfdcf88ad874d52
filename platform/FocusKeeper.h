// Gives the keyboard focus back to the control that had it before a modal window, as a dialog
// manager does, so that a paste after a message box lands in the pane the user was in.
#pragma once

#include <QPointer>
#include <QWidget>

namespace platform {

class FocusKeeper {
public:
    FocusKeeper();
    void Restore();

private:
    QPointer<QWidget> m_widget;
};

}  // namespace platform
