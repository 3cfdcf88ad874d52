/*
 * Routes the ending signals through one handler that removes temporary files and then lets the
 * signal take its default effect.
 */
#include "keyfile/CleanupSignals.h"

#include <signal.h>

#include "keyfile/AtomicFile.h"

namespace kakuren {

namespace {

// The signal is blocked while its handler runs, so the raised one takes effect on return.
extern "C" void RemoveTempAndDie(int signal) {
    AtomicFile::RemoveTemporaryFiles();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void InstallCleanupHandlers() {
    ::signal(SIGXFSZ, SIG_IGN);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTempAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace kakuren
