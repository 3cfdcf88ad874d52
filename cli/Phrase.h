// The phrase of newkey --passphrase: from a file, from standard input, or typed twice at the
// terminal without echo.
#pragma once

#include <string>

#include "core/SecretBuffer.h"

namespace kakuren::cli {

// `phrase` needs room for PASSPHRASE_MAX_BYTES.
// `source` is a file, or "-" for standard input (the terminal is asked twice). One line end
// (LF or CR LF) at the end of a file's phrase is not part of it. Failures are reported; the
// phrase is then empty.
bool ReadPhrase(const std::string& source, SecretBuffer& phrase);

}  // namespace kakuren::cli
