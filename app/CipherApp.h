#pragma once

#include "app/StartOptions.h"
#include "platform/WinApp.h"

class CCipherApp : public CWinApp {
public:
    CCipherApp();
    // Tells the platform layer where the program's resources, fonts and help are. Tests call
    // it too, so that they see the windows as the program shows them.
    BOOL InitApplication() override;
    BOOL InitInstance() override;

    void OnHelpContents();

    StartOptions m_startOptions;

private:
    // Makes the user's data folder the one the key lives in; false, after telling the user,
    // when it cannot be.
    bool EnterDataFolder();
};
