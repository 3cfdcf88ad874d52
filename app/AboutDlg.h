/*
 * Shows the about box from its dialog template, with no added behaviour.
 */
#pragma once

#include "app/resource.h"
#include "platform/Dialog.h"

class CAboutDlg : public CDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(CDialog* owner = nullptr) : CDialog(IDD_ABOUTBOX, owner) {}
};
