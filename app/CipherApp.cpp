#include "app/CipherApp.h"

#include "app/CipherDlg.h"
#include "app/PictureDlg.h"

CCipherApp::CCipherApp() {
    // Message map
    OnCommand(ID_HELP, &CCipherApp::OnHelpContents);
}

BOOL CCipherApp::InitInstance() {
    CSplashDlg splash;
    splash.DoModal();

    CCipherDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

void CCipherApp::OnHelpContents() {
    WinHelp(0, HELP_FINDER);
}
