// Times commands against each other by the CPU time (user + system) that each child process
// takes, in interleaved rounds, so that a machine shared with other work slows every command
// of a round alike; wall-clock time would charge a command for the others' work too.
//
//   kakuren-run-timer ROUNDS REPEAT INPUT -- COMMAND ARGS... [-- COMMAND ARGS...]...
//
// Each round runs every command REPEAT times in turn, with INPUT as standard input and
// /dev/null as standard output, and takes the mean of those runs (REPEAT > 1 for commands
// that last a millisecond). Prints one line per command: its CPU seconds in each round.
// Exits non-zero if a command fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// CPU seconds of one run, or a negative value if it could not run or failed.
double RunOnce(const std::vector<char*>& argv, const char* input) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int in = ::open(input, O_RDONLY | O_CLOEXEC);
        const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0)
            ::_exit(126);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

int Usage() {
    std::fputs("usage: kakuren-run-timer ROUNDS REPEAT INPUT -- COMMAND ARGS... [-- ...]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) return Usage();
    const int rounds = std::atoi(argv[1]);
    const int repeat = std::atoi(argv[2]);
    const char* input = argv[3];
    if (rounds < 1 || repeat < 1) return Usage();

    std::vector<std::vector<char*>> commands;
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            commands.emplace_back();
            continue;
        }
        if (commands.empty()) commands.emplace_back();
        commands.back().push_back(argv[i]);
    }
    for (auto& command : commands) {
        if (command.empty()) return Usage();
        command.push_back(nullptr);
    }

    std::vector<std::vector<double>> times(commands.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            double total = 0;
            for (int k = 0; k < repeat; ++k) {
                const double t = RunOnce(commands[c], input);
                if (t < 0) {
                    std::fprintf(stderr, "kakuren-run-timer: %s failed\n", commands[c][0]);
                    return 1;
                }
                total += t;
            }
            times[c].push_back(total / repeat);
        }
    }
    for (const auto& samples : times) {
        for (std::size_t i = 0; i < samples.size(); ++i)
            std::printf("%s%.6f", i == 0 ? "" : " ", samples[i]);
        std::printf("\n");
    }
    return 0;
}
