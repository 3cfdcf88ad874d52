/*
 * Handles the program's own command-line options and leaves the rest in argv for Qt. Help and
 * version print at once and set an exit status; the data folder option only sets a flag.
 */
#include "app/StartOptions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Version.h"

namespace {

constexpr const char* kHelp =
    "Usage: kakuren [--data-folder] [Qt options]\n"
    "Turns Japanese text into cipher text and back with a private key, in a window.\n"
    "\n"
    "The key is the file CODE.TBL in the folder the program starts in.\n"
    "\n"
    "  --data-folder  keep CODE.TBL in $XDG_DATA_HOME/kakuren (by default\n"
    "                 ~/.local/share/kakuren), made with mode 0700 if missing;\n"
    "                 the desktop menu starts the program this way\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and licence and exit\n"
    "\n"
    "kakuren-cli does the same from the command line; see kakuren-cli --help.\n";

bool Print(const std::string& text) {
    // Output is buffered, so a full disk may show up only at the flush; either failure makes the
    // exit status 1.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace

StartDecision ParseStartOptions(int& argc, char** argv) {
    StartDecision decision;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) {
            decision.exitStatus = Print(kHelp) ? 0 : 1;
            return decision;
        }
        if (std::strcmp(arg, "--version") == 0) {
            decision.exitStatus = Print(kakuren::VersionText("kakuren")) ? 0 : 1;
            return decision;
        }
        if (std::strcmp(arg, "--data-folder") == 0) {
            decision.options.dataFolder = true;
            continue;
        }
        // Closes the gaps left by options taken out: "kakuren --data-folder -style fusion" becomes
        // "kakuren -style fusion", with argc going from 4 to 3 and argv[3] set to null.
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return decision;
}
