// kakuren-cli: enciphers and deciphers text with a KAKUREN key file, makes and checks key files.
#include <cstdlib>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/StandardStreams.h"
#include "cli/Text.h"
#include "core/Version.h"
#include "fileio/AtomicFile.h"
#include "fileio/CleanupSignals.h"

namespace {

int Run(const kakuren::cli::Options& options) {
    using namespace kakuren::cli;
    switch (options.command) {
        case Command::Help:
            return Print(HelpText()) ? 0 : 1;
        case Command::Version:
            return Print(kakuren::VersionText("kakuren-cli")) ? 0 : 1;
        case Command::Encipher:
        case Command::Decipher:
            return RunConvert(options);
        case Command::NewKey:
            return RunNewKey(options);
        case Command::CheckKey:
            return RunCheckKey(options);
        case Command::Fingerprint:
            return RunFingerprint(options);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kakuren::cli;
    GuardStandardStreams();
    SetUpTranslation();
    kakuren::InstallCleanupHandlers();
    // The tests run this program as a process of its own: this is how they reach the path of
    // file systems without unnamed temporary files.
    if (std::getenv("KAKUREN_NO_O_TMPFILE") != nullptr)
        kakuren::UseTemporaryFiles(kakuren::TemporaryFiles::Named);
    const std::vector<std::string> args =
        argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    const auto parsed = ParseCommandLine(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) return ReportUsageError(*error);
    const Options& options = std::get<Options>(parsed);
    try {
        return Run(options);
    } catch (const std::exception& error) {  // a system library could not be loaded
        Report(error.what());
        return 1;
    }
}
