// What a key or text file command came to, for the window to tell the user.
#pragma once

#include <QString>
#include <utility>

struct CommandResult {
    bool done = true;
    // What a message box says of a command not done; empty: nothing to say (no key file where
    // the program starts is the ordinary first run).
    QString failure;

    static CommandResult Failed(QString failure = {}) { return {false, std::move(failure)}; }
};
