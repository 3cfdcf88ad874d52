// The timed picture windows: each holds its caller for a moment while a picture shows.
#pragma once

#include "app/resource.h"
#include "platform/Dialog.h"

class CTimedPictureDlg : public CDialog {
    Q_OBJECT

public:
    CTimedPictureDlg(int templateId, unsigned elapse, CDialog* owner)
        : CDialog(templateId, owner), m_elapse(elapse) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetTimer(1, m_elapse);
        return true;
    }
    // Any timer ends the window, whatever its number.
    void OnTimer(UINT /*idEvent*/) override { CDialog::OnOK(); }

private:
    unsigned m_elapse;  // milliseconds
};

class CSplashDlg : public CTimedPictureDlg {
    Q_OBJECT

public:
    explicit CSplashDlg(CDialog* owner = nullptr) : CTimedPictureDlg(IDD_SPLASH, 3000, owner) {}
};

class CKeyMakingDlg : public CTimedPictureDlg {
    Q_OBJECT

public:
    explicit CKeyMakingDlg(CDialog* owner = nullptr)
        : CTimedPictureDlg(IDD_KEY_MAKING, 3000, owner) {}
};

class CKeyMadeDlg : public CTimedPictureDlg {
    Q_OBJECT

public:
    explicit CKeyMadeDlg(CDialog* owner = nullptr) : CTimedPictureDlg(IDD_KEY_MADE, 1000, owner) {}
};
