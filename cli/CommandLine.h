// The command line of kakuren-cli, parsed apart from running it, so that every way of writing
// it can be tried in-process.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace kakuren::cli {

inline constexpr int kUsageStatus = 2;

enum class Command { Help, Version, Encipher, Decipher, NewKey, CheckKey, Fingerprint };
enum class Encoding { Utf8, Cp932 };

// A command with exactly the options and files it takes; what it does not take is default.
struct Options {
    Command command = Command::Help;
    std::string key{};  // encipher, decipher
    Encoding encoding = Encoding::Utf8;
    std::string input = "-";   // "-" is standard input
    std::string output = "-";  // "-" is standard output
    std::string file{};        // newkey ("-" is standard output), checkkey, fingerprint
    bool force = false;        // newkey
    std::string passphrase{};  // newkey: the phrase's file, "-" standard input; empty: none

    bool operator==(const Options&) const = default;
};

struct UsageError {
    std::string message;
};

// `args` are the arguments after the program's name. Options may stand before or after the
// command; "--" makes every later argument a file.
std::variant<Options, UsageError> ParseCommandLine(const std::vector<std::string>& args);

// Prints the error and a pointer to --help; returns kUsageStatus.
int ReportUsageError(const UsageError& error);

const char* HelpText();

}  // namespace kakuren::cli
