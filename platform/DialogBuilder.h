// A dialog's widgets from its numbered template: frame, font, menu bar, controls and window
// menu. Running the dialog (its modal loop, commands, keys and timers) is CDialog's.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "platform/Constants.h"
#include "platform/DialogTemplate.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace platform {

// What the builder made inside the window; the window owns all of it.
struct DialogParts {
    DialogTemplate dialogTemplate;
    DialogUnits units{1, 1};
    QWidget* client = nullptr;    // holds the controls, each with its control number
    QMenuBar* menuBar = nullptr;  // null when the template names no menu
    QMenu* systemMenu = nullptr;  // null without WS_SYSMENU
};

class DialogBuilder {
public:
    // Where window-menu items send their command numbers. Buttons and menu items carry theirs
    // (the control number, the action's data) for the window to connect.
    explicit DialogBuilder(std::function<void(UINT)> systemCommand);

    // Builds template templateId into window; none when there is no such template.
    std::optional<DialogParts> Build(int templateId, QDialog& window) const;

private:
    QMenuBar* BuildMenuBar(int menuId, QWidget& window) const;
    void BuildControls(const DialogParts& parts) const;
    QMenu* BuildSystemMenu(QWidget& window) const;

    std::function<void(UINT)> m_systemCommand;
};

}  // namespace platform
