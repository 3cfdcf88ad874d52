// The program's help: an HTML manual shown in a window of our own.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The folder the program installs its help file in; the program names it at start-up.
void SetInstalledHelpFolder(const QString& folder);

// Where the help file is looked for: beside the program (its path with the extension replaced
// by ".HLP", or ".HLP" added), then the same name with ".html" in the installed help folder,
// if one was named.
QStringList HelpFileCandidates();

// Opens (or raises) the help window on the first candidate that exists; false if none can be shown.
bool ShowHelp();
void CloseHelp();
bool IsHelpOpen();

}  // namespace platform
