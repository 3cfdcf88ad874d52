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
    // 1 when the program could not start (its data folder could not serve), else 0.
    int ExitInstance() override { return m_startFailed ? 1 : 0; }

    void OnHelpContents();

    StartOptions m_startOptions;
    bool m_startFailed = false;

private:
    // Makes the user's data folder the one the key lives in; false, after telling the user,
    // when it cannot be.
    bool EnterDataFolder();
};
