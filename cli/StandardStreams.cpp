/*
 * Sends messages to standard error and text to standard output, and remembers which standard
 * streams were closed at the start. GuardStandardStreams records that in g_closed and has to run
 * before any other file is opened; WasClosed reads it, and Print asks it first so as to name the
 * real cause of a failure.
 */
#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileio/Translate.h"

namespace kakuren::cli {

namespace {

bool g_closed[3] = {false, false, false};

}  // namespace

void Report(const std::string& message) {
    const std::string line = "kakuren-cli: " + message + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

std::string ShownName(const std::string& path) {
    // Taken as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and pass
    // for control characters.
    const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    if (std::none_of(path.begin(), path.end(), control)) return path;
    std::string shown = "'";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (control(c)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += ch;
        }
    }
    return shown + "'";
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

void GuardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        g_closed[fd] = true;
        // open returns the lowest free number, and the loop goes upwards, so held is normally fd
        // itself.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

bool WasClosed(int fd) {
    return fd >= 0 && fd <= 2 && g_closed[fd];
}

bool Print(const std::string& text) {
    if (WasClosed(STDOUT_FILENO)) {
        Report(_("cannot write to standard output: it is closed"));
        return false;
    }
    // The flush brings out a failed write while the caller can still return a failure status.
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        Report(Format(_("cannot write to standard output: %s"), ErrnoText(errno)));
        return false;
    }
    return true;
}

}  // namespace kakuren::cli
