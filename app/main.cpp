#include "app/CipherApp.h"
#include "app/StartOptions.h"
#include "fileio/CleanupSignals.h"

CCipherApp theApp;

int main(int argc, char** argv) {
    const StartDecision start = ParseStartOptions(argc, argv);
    if (start.exitStatus) return *start.exitStatus;
    theApp.m_startOptions = start.options;
    // A save cut short by SIGTERM, SIGINT or SIGHUP leaves nothing beside its file, and the
    // window then ends as the signal asks.
    kakuren::InstallCleanupHandlers();
    return AfxWinMain(argc, argv);
}
