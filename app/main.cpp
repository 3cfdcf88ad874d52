#include "app/CipherApp.h"
#include "app/StartOptions.h"

CCipherApp theApp;

int main(int argc, char** argv) {
    const StartDecision start = ParseStartOptions(argc, argv);
    if (start.exitStatus) return *start.exitStatus;
    theApp.m_startOptions = start.options;
    return AfxWinMain(argc, argv);
}
