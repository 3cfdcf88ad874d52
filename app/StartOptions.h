// The program's own command-line options. Qt takes its own (-platform, -display, ...) after
// these are gone.
#pragma once

#include <optional>

struct StartOptions {
    // Keep the key in the user's data folder rather than the folder the program starts in;
    // the desktop menu starts the program this way.
    bool dataFolder = false;
};

// Removes the program's options from argv. --help and --version print to standard output and
// give the exit status to end with (1 when the text could not be written).
struct StartDecision {
    StartOptions options;
    std::optional<int> exitStatus;
};
StartDecision ParseStartOptions(int& argc, char** argv);
