#include "platform/WinApp.h"

#include <QApplication>
#include <csignal>

#include "platform/Dialog.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

void CWinApp::WinHelp(unsigned long data, UINT command) {
    if (m_pMainWnd != nullptr) m_pMainWnd->WinHelp(data, command);
}

namespace platform {

void InstallProcessDefaults() {
    // A write over the file-size limit is then an error the writer reports, like a full disk,
    // instead of a signal that ends the program with the user's text in it.
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform

int AfxWinMain(int argc, char** argv) {
    platform::InstallProcessDefaults();
    QApplication application(argc, argv);
    if (g_app == nullptr || !g_app->InitApplication()) return 1;
    g_app->InitInstance();
    return g_app->ExitInstance();
}
