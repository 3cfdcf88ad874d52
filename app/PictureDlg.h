// The timed picture windows: each holds its caller for a moment while a picture shows.
#pragma once

#include "app/resource.h"
#include "platform/Dialog.h"

template <int TemplateId, unsigned Elapse>
class CTimedPictureDlg : public CDialog {
public:
    explicit CTimedPictureDlg(CDialog* owner = nullptr) : CDialog(TemplateId, owner) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetTimer(1, Elapse);
        return true;
    }
    // Any timer ends the window, whatever its number.
    void OnTimer(UINT /*idEvent*/) override { CDialog::OnOK(); }
};

using CSplashDlg = CTimedPictureDlg<IDD_SPLASH, 3000>;
using CKeyMakingDlg = CTimedPictureDlg<IDD_KEY_MAKING, 3000>;
using CKeyMadeDlg = CTimedPictureDlg<IDD_KEY_MADE, 1000>;
