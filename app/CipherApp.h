#pragma once

#include "platform/WinApp.h"

class CCipherApp : public CWinApp {
public:
    CCipherApp();
    BOOL InitInstance() override;

    void OnHelpContents();
};
