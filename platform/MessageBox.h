// Message boxes, and where they go instead when something else answers them.
#pragma once

#include <QMessageBox>
#include <QString>

#include "platform/Constants.h"
#include "platform/InForce.h"

// A message box captioned with the program's name. MB_OK alone shows the exclamation icon.
// MB_YESNO asks, and answers IDYES or IDNO; MB_DEFBUTTON2 makes no the default.
int AfxMessageBox(const QString& text, UINT type = MB_OK, UINT helpContext = 0);

namespace platform {

// The icon a message box of this type shows.
QMessageBox::Icon MessageBoxIcon(UINT type);

// What answers AfxMessageBox in place of Qt's own box: it is told the text and the type, shows
// what it likes and returns the answer (IDOK, IDYES or IDNO).
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual int Show(const QString& text, UINT type) = 0;
};

// While one lives, AfxMessageBox goes to the boxes it names (null: Qt's own box).
using MessageBoxesInForce = InForce<MessageBoxes>;

}  // namespace platform
