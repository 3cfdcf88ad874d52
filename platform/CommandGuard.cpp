/*
 * Runs a command and shows whatever it throws in one message box, so the caller carries on
 * normally.
 */
#include "platform/CommandGuard.h"

#include <QString>
#include <exception>

#include "platform/Constants.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

namespace platform {

void GuardCommand(const std::function<void()>& command) {
    QString reason;
    try {
        command();
        return;
    } catch (const std::exception& error) {
        reason = QString::fromLocal8Bit(error.what());
    } catch (...) {
        // A thrown object that is not a std::exception has no text to show, so a stock one stands
        // in.
        reason = LoadString(AFX_IDS_UNKNOWN_ERROR);
    }
    AfxMessageBox(LoadString(AFX_IDP_COMMAND_FAILURE) + QStringLiteral("\n\n（") + reason +
                      QStringLiteral("）"),
                  MB_OK | MB_ICONSTOP);
}

}  // namespace platform
