// Qt's own words (file dialog, message box buttons, a pane's context menu) in the program's
// language rather than the user's locale.
#pragma once

#include <QString>

namespace platform {

// Installs Qt's translation for the language ("ja") from Qt's translations folder and makes
// that language the default locale. False when the translation is not installed: Qt's words
// then stay English.
bool UseQtTranslation(const QString& language);

}  // namespace platform
