// The program's resources, addressed by number as the code asks for them.
#pragma once

#include <QIcon>
#include <QJsonObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// Where the program keeps its resources: a Qt resource prefix or a folder, ending in '/'. The
// program names it at start-up; until then nothing loads.
void SetResourceRoot(const QString& root);
QString ResourceRoot();

// The numbers that templates may give by name ("ID_FILE_OPEN"): the program's own, named at
// start-up, and the platform's (IDOK, IDCANCEL, ID_HELP).
void SetResourceNames(std::vector<std::pair<QString, int>> names);
std::optional<int> ResourceIdOf(const QString& name);
// A template's number, given as a number or by name; -1 for a name nobody gave.
int ResourceId(const QJsonValue& value);

QString LoadString(int id);  // empty when the table has no such entry
QJsonObject LoadDialogTemplate(int id);
QJsonObject LoadMenuTemplate(int id);
QIcon LoadIcon(int id);
QPixmap LoadBitmap(int id);

// Templates may name a font the system lacks; the program says which installed ones stand in.
void SetFontSubstitutes(const QString& family, const QStringList& substitutes);

}  // namespace platform
