#pragma once

#include "platform/WinApp.h"

class CCipherApp : public CWinApp {
public:
    CCipherApp();
    // Tells the platform layer where the program's resources, fonts and help are. Tests call
    // it too, so that they see the windows as the program shows them.
    BOOL InitApplication() override;
    BOOL InitInstance() override;

    void OnHelpContents();
};
