// The program's help: an HTML manual shown in a window of our own.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Where the help file is looked for: beside the program (its path with the extension replaced
// by ".HLP", or ".HLP" added), then the installed data folder.
QStringList HelpFileCandidates();

// Opens (or raises) the help window on the first candidate that exists; false if none can be shown.
bool ShowHelp();
void CloseHelp();
bool IsHelpOpen();

}  // namespace platform
