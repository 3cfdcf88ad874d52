// What the main window takes from outside itself, given whole when it is made: the defaults
// are the program's own, and a test or a benchmark changes only the fields it needs.
#pragma once

#include "app/PaneText.h"
#include "core/RandomSource.h"

namespace platform {
class FileDialogs;
class MessageBoxes;
}  // namespace platform

// How the safe writer makes its temporary files: unnamed where the file system has them, or
// always named, as on file systems without.
enum class TemporaryFiles { Unnamed, Named };

struct WindowServices {
    // Where new keys draw from; null: the system's random source.
    kakuren::RandomSource15* random = nullptr;
    // A pane's text through the cipher.
    PaneConverter convert = ConvertPaneText;
    // What answers the message boxes and file dialogs while the window lives, the ones of its
    // dialogs included; null: Qt's own.
    platform::MessageBoxes* messageBoxes = nullptr;
    platform::FileDialogs* fileDialogs = nullptr;
    // The cipher pane's marks of what stays readable; off only to measure what they cost.
    bool markPassThrough = true;
    // Not handed to the writer yet: until it takes it, KAKUREN_NO_O_TMPFILE in the environment
    // makes its temporary files named.
    TemporaryFiles temporaryFiles = TemporaryFiles::Unnamed;
};
