/*
 * Shows a message through the service in force, or else in a modal QMessageBox whose answer is
 * turned back into the ID constants. The type packs its choices in hex digits: the lowest picks
 * the buttons, the next the icon, the third the default button.
 */
#include "platform/MessageBox.h"

#include <QApplication>

#include "platform/FocusKeeper.h"

namespace platform {

QMessageBox::Icon MessageBoxIcon(UINT type) {
    // A type without an icon, such as plain MB_OK, matches no case and gets the default.
    switch (type & 0xF0) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        default:
            return QMessageBox::Warning;  // the exclamation mark
    }
}

}  // namespace platform

int AfxMessageBox(const QString& text, UINT type, UINT /*helpContext*/) {
    if (platform::MessageBoxes* boxes = platform::MessageBoxesInForce::Current())
        return boxes->Show(text, type);
    const bool yesNo = (type & 0x0F) == MB_YESNO;
    QMessageBox box(platform::MessageBoxIcon(type), QApplication::applicationName(), text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("AfxMessageBox"));
    if (yesNo) {
        const bool second = (type & 0xF00) == MB_DEFBUTTON2;
        box.setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
        // Escape answers no, as the close box does.
        box.setEscapeButton(QMessageBox::No);
    }
    platform::FocusKeeper focus;
    const int answer = box.exec();
    focus.Restore();
    // With OK as the only button, closing the box by Escape counts as OK too.
    if (!yesNo) return IDOK;
    return answer == QMessageBox::Yes ? IDYES : IDNO;
}
