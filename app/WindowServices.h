// What the main window takes from outside itself, given whole when it is made: the defaults
// are the program's own, and a test or a benchmark changes only the fields it needs.
#pragma once

#include "app/PaneText.h"
#include "core/RandomSource.h"
#include "fileio/AtomicFile.h"

namespace platform {
class FileDialogs;
class MessageBoxes;
}  // namespace platform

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
    // How the safe writer makes its temporary files while the window lives.
    kakuren::TemporaryFiles temporaryFiles = kakuren::TemporaryFiles::Unnamed;
};
