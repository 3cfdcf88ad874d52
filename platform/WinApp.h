// The application object: starts the program and holds the last link of command routing.
#pragma once

#include <QString>

#include "platform/CmdTarget.h"
#include "platform/Constants.h"
#include "platform/MessageBox.h"

class CDialog;

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Once Qt is up, before any window: what the program tells the platform layer about
    // itself (resources, fonts, help). Returns whether the program can go on.
    virtual BOOL InitApplication() { return true; }
    virtual BOOL InitInstance() = 0;
    // After InitInstance: the process's exit status.
    virtual int ExitInstance() { return 0; }

    // Hands a help request to the main window.
    void WinHelp(unsigned long data, UINT command);

    CDialog* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();

// The program's entry: sets up Qt, then runs the application object's InitApplication,
// InitInstance and ExitInstance, whose result is the exit status.
int AfxWinMain(int argc, char** argv);

namespace platform {
// What the process needs before any window: signal dispositions. AfxWinMain calls it.
void InstallProcessDefaults();
}  // namespace platform
