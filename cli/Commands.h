// kakuren-cli's commands, each given options that the command line has already checked.
// Each returns the exit status: 0 done, 1 failed (and said why on standard error).
#pragma once

#include "cli/CommandLine.h"

namespace kakuren::cli {

int RunConvert(const Options& options);  // encipher, decipher
int RunNewKey(const Options& options);
int RunCheckKey(const Options& options);
int RunFingerprint(const Options& options);

}  // namespace kakuren::cli
