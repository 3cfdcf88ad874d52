#include "fileio/CleanupSignals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/AtomicFile.h"

namespace kakuren {

namespace {

// The terminal whose settings a handler puts back, or -1; set only once both settings are.
volatile sig_atomic_t g_terminal = -1;
struct termios g_original;
struct termios g_hidden;

void RestoreTerminal() {
    const int fd = g_terminal;
    if (fd >= 0) ::tcsetattr(fd, TCSANOW, &g_original);
}

extern "C" void RemoveTempAndDie(int signal) {
    RestoreTerminal();
    AtomicFile::RemoveTemporaryFiles();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Installed with SA_NODEFER, so the stop raised here takes effect at once; the program goes on
// after it when continued.
extern "C" void StopWithTerminalRestored(int signal) {
    const int saved = errno;
    RestoreTerminal();
    struct sigaction self {};
    ::sigaction(signal, nullptr, &self);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    ::sigaction(signal, &self, nullptr);
    const int fd = g_terminal;
    if (fd >= 0) ::tcsetattr(fd, TCSANOW, &g_hidden);
    errno = saved;
}

}  // namespace

void InstallCleanupHandlers() {
    ::signal(SIGXFSZ, SIG_IGN);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTempAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

HiddenInput::HiddenInput(int fd) {
    if (g_terminal >= 0 || ::tcgetattr(fd, &g_original) != 0) return;
    g_hidden = g_original;
    g_hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
    g_hidden.c_lflag |= ECHONL;
    g_terminal = fd;
    // A stop that was ignored at start stays ignored.
    ::sigaction(SIGTSTP, nullptr, &m_previousStop);
    if (m_previousStop.sa_handler != SIG_IGN) {
        struct sigaction stop {};
        stop.sa_handler = StopWithTerminalRestored;
        stop.sa_flags = SA_NODEFER;
        sigemptyset(&stop.sa_mask);
        ::sigaction(SIGTSTP, &stop, nullptr);
    }
    if (::tcsetattr(fd, TCSAFLUSH, &g_hidden) != 0) {
        ::sigaction(SIGTSTP, &m_previousStop, nullptr);
        g_terminal = -1;
        return;
    }
    m_ok = true;
}

HiddenInput::~HiddenInput() {
    if (!m_ok) return;
    RestoreTerminal();
    g_terminal = -1;
    ::sigaction(SIGTSTP, &m_previousStop, nullptr);
}

}  // namespace kakuren
