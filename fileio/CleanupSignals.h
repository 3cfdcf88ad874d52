// The signal handling both programs share: an interrupted write leaves no named temporary file
// behind, whichever program was writing, and an interrupted prompt leaves the terminal echoing.
#pragma once

#include <signal.h>
#include <termios.h>

namespace kakuren {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the named temporary files in progress, then end the
// program as the signal would have; ones that were ignored at start (nohup) stay ignored.
// SIGXFSZ is ignored, so that an over-size write fails with EFBIG and is reported.
void InstallCleanupHandlers();

// While it lives, the terminal `fd` does not echo what is typed, and it gets its settings back
// on every way out: the end of the object, a signal that ends the program, and a stop (Ctrl+Z),
// after which the echo goes off again. One at a time.
class HiddenInput {
public:
    explicit HiddenInput(int fd);
    ~HiddenInput();
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

    // False when the terminal's settings could not be changed; the echo is then still on.
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    struct sigaction m_previousStop {};
};

}  // namespace kakuren
