// Data exchange between a dialog's members and its controls, run by UpdateData: controls bound
// to wrappers, text put into a control or read from it.
#pragma once

#include <QString>

#include "platform/Controls.h"
#include "platform/Dialog.h"

void DDX_Control(CDataExchange* pDX, int id, CEdit& edit);
void DDX_Control(CDataExchange* pDX, int id, CButton& button);
// A pane whose text already equals the string is left alone, so its caret and selection stay.
// A static control shows the string; a single-line edit holds it.
void DDX_Text(CDataExchange* pDX, int id, QString& value);
