// The program's resources, addressed by number as the code asks for them.
#pragma once

#include <QIcon>
#include <QJsonObject>
#include <QPixmap>
#include <QString>

namespace platform {

// Where the resources live: embedded in the program.
constexpr const char* kResourceRoot = ":/kakuren/";

QString LoadString(int id);  // empty when the table has no such entry
QJsonObject LoadDialogTemplate(int id);
QJsonObject LoadMenuTemplate(int id);
QIcon LoadIcon(int id);
QPixmap LoadBitmap(int id);

// The templates name a Windows font that Linux lacks; map it to an installed Japanese one.
void InstallFontSubstitutes();

}  // namespace platform
