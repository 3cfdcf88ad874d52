// kakuren-cli's standard streams: messages on standard error, text on standard output, and the
// guard that keeps the program's own files off the numbers of streams that were closed.
#pragma once

#include <string>

namespace kakuren::cli {

// One line on standard error, after the program's name.
void Report(const std::string& message);

std::string ErrnoText(int error);

// A file name as a message shows it: as it is, or, when it holds control characters (a newline
// would forge a line of its own), in quotes with them escaped as \n, \t, \r or \xNN.
std::string ShownName(const std::string& path);

// Run first: a stream that was closed is held by /dev/null, open for reading only, so that no
// file of ours takes its number (and is read as input or overwritten as output) and every
// write to it fails.
void GuardStandardStreams();
bool WasClosed(int fd);

// Text on standard output; a failure is reported.
bool Print(const std::string& text);

}  // namespace kakuren::cli
