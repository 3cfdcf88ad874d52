// Runs the built kakuren-cli as a child process, with its standard streams on pipes.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kakuren::test {

namespace fs = std::filesystem;

// The program built beside the tests, or KAKUREN_CLI_UNDER_TEST where the tests run from a
// copy (as another user, who may not enter the build tree).
inline const char* const kCli = [] {
    const char* copy = std::getenv("KAKUREN_CLI_UNDER_TEST");
    return copy != nullptr && *copy != '\0' ? copy : KAKUREN_CLI;
}();

// ---------------------------------------------------------------------------------------------
// Running the program

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct RunOptions {
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::vector<std::string> environment;  // NAME=value, added to ours
    bool closeStdin = false;
    bool closeStdout = false;
    std::string stdoutFile;  // standard output goes to this file instead (/dev/full)
};

class Child {
public:
    Child(const std::vector<std::string>& args, const RunOptions& options = {}) {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        // Everything the child needs is made before the fork.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kCli));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // A variable the options set replaces ours: the first of a name is the one in force.
        std::vector<char*> envp;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('=') + 1);
            const bool replaced =
                std::any_of(options.environment.begin(), options.environment.end(),
                            [&](const std::string& set) { return set.rfind(name, 0) == 0; });
            // LANGUAGE would outrank the locale the tests choose (gettext heeds it even under
            // C.UTF-8); a test that wants it sets it itself.
            if (!replaced && name != "LANGUAGE=") envp.push_back(*e);
        }
        for (const auto& e : options.environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid < 0) throw std::runtime_error("fork");
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::signal(SIGPIPE, SIG_DFL);
            if (options.fileSizeLimit != RLIM_INFINITY) {
                struct rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (!options.stdoutFile.empty()) {
                const int fd = ::open(options.stdoutFile.c_str(), O_WRONLY);
                ::dup2(fd, 1);
            }
            if (options.closeStdin) ::close(0);
            if (options.closeStdout) ::close(1);
            ::execve(kCli, argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        m_in = in[1];
        m_out = out[0];
        m_err = err[0];
    }
    ~Child() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Finish();
        }
    }

    pid_t pid() const { return m_pid; }

    // Writes part of standard input, reading the outputs meanwhile.
    void Feed(const std::string& data) { Pump(data, false); }

    // Writes the rest of standard input, closes it and waits for the end.
    Result Finish(const std::string& data = "") {
        Pump(data, true);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        m_result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_result;
    }

    Result Kill(int signal) {
        ::kill(m_pid, signal);
        return Finish();
    }

private:
    void Pump(const std::string& data, bool close) {
        std::size_t written = 0;
        for (;;) {
            std::vector<pollfd> fds;
            const bool writing = m_in >= 0 && written < data.size();
            if (writing) fds.push_back({m_in, POLLOUT, 0});
            if (m_out >= 0) fds.push_back({m_out, POLLIN, 0});
            if (m_err >= 0) fds.push_back({m_err, POLLIN, 0});
            if (!writing && m_in >= 0 && close) {
                ::close(m_in);
                m_in = -1;
            }
            if (!writing && !close) return;
            if (fds.empty()) return;
            if (!writing && m_out < 0 && m_err < 0) return;
            if (::poll(fds.data(), fds.size(), 30000) <= 0) throw std::runtime_error("poll");
            for (const auto& p : fds) {
                if (p.revents == 0) continue;
                if (p.fd == m_in) {
                    const ssize_t n = ::write(m_in, data.data() + written,
                                              std::min<std::size_t>(data.size() - written, 65536));
                    if (n < 0) {  // the child stopped reading
                        ::close(m_in);
                        m_in = -1;
                        written = data.size();
                    } else {
                        written += static_cast<std::size_t>(n);
                    }
                } else {
                    int& fd = p.fd == m_out ? m_out : m_err;
                    std::string& sink = p.fd == m_out ? m_result.out : m_result.err;
                    char buffer[65536];
                    const ssize_t n = ::read(fd, buffer, sizeof buffer);
                    if (n <= 0) {
                        ::close(fd);
                        fd = -1;
                    } else {
                        sink.append(buffer, static_cast<std::size_t>(n));
                    }
                }
            }
        }
    }

    pid_t m_pid = -1;
    int m_in = -1, m_out = -1, m_err = -1;
    Result m_result;
};

inline Result RunCli(const std::vector<std::string>& args, const std::string& input = "",
                     const RunOptions& options = {}) {
    Child child(args, options);
    return child.Finish(input);
}

// ---------------------------------------------------------------------------------------------
// Files and texts

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

inline bool HasTempFile(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".kakuren-", 0) == 0) return true;
    return false;
}

inline void ExpectError(const Result& r, int status, const std::string& part) {
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_EQ(r.err.rfind("kakuren-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(part), std::string::npos) << "'" << part << "' not in: " << r.err;
}

}  // namespace kakuren::test
