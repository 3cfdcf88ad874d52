// Text files for the panes: their bytes read whole from a regular file and written atomically
// (fileio/), and what went wrong in words for a message box. Which encoding the bytes are in is
// TextFile.h's business.
#pragma once

#include <cstddef>
#include <string>

#include "fileio/FileError.h"

namespace kakuren {

// The largest text file the window opens. A pane holding more would be slow to show and to
// convert, and a file this big is more likely a mistake than a letter.
inline constexpr std::size_t kMaxTextFileBytes = 64 * 1024 * 1024;

struct TextFileStatus {
    enum class Code {
        Ok,
        File,      // file: the file could not be read or written as asked
        HoldsKey,  // the target is a key file (keyInForce: the key in force's); kept
        // Set by the window from the codec's answers, so that all messages come from one place:
        NotText,      // no UTF-8 and no code page 932, or a NUL byte
        LineTooLong,  // limit: a line holds more characters than a pane takes
        Unencodable,  // character: code page 932 cannot carry it
    };
    Code code = Code::Ok;
    FileError file;
    std::size_t limit = 0;
    std::string character;  // Unencodable: as CharacterName (TextFile.h) shows it
    bool keyInForce = false;

    bool ok() const { return code == Code::Ok; }
};

struct TextFileBytes {
    TextFileStatus status;
    std::string bytes;  // all of the file when status.ok()
};

// Never waits: a named pipe, a device, a socket or a folder is refused without being read.
// A file larger than maxBytes is refused before it is read, and so is one that grows past it
// while it is read.
TextFileBytes ReadTextFileBytes(const std::string& path, std::size_t maxBytes = kMaxTextFileBytes);

// Atomic, as key files are written (fileio/AtomicFile.h): the old file stays whole unless the
// new one is complete, links are followed as AtomicFile follows them, and a pipe or device is
// written in place. A new file gets mode 0666 less the umask; a replaced one keeps its mode.
TextFileStatus WriteTextFileBytes(const std::string& path, const std::string& bytes);

// The status as a message box says it, naming the file 「…」.
std::string DescribeJapanese(const TextFileStatus& status, const std::string& path);

}  // namespace kakuren
