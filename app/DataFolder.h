// Where the program keeps its key when the desktop menu starts it: the user's data folder,
// $XDG_DATA_HOME/kakuren (by default ~/.local/share/kakuren), rather than whatever folder a
// launcher happens to start it in.
#pragma once

#include <string>

struct DataFolderResult {
    enum class Problem { None, NoHome, System, NotOwned, OthersMayWrite, UnsafeLink };
    std::string path;  // the folder, as the system's bytes
    Problem problem = Problem::None;
    int error = 0;  // errno, for Problem::System
    bool ok() const { return problem == Problem::None; }
};

// The folder's path; empty when neither XDG_DATA_HOME nor a home folder is known.
std::string DataFolderPath();

// Makes the folder if it is missing (mode 0700, and so any missing folder above it, as the
// base directory rules ask) and makes it the current folder. A folder that belongs to another
// user is refused: the key would be theirs to read; so is one that others may write into, or
// one reached through another user's link in a sticky folder that everyone may write.
DataFolderResult EnterDataFolder();
