// What went wrong with a file, read or written, and the same in words: English for the command
// line (through its catalogue), Japanese for the window. Every layer above names its files in
// these words, adding only what its own kind of file asks of the user.
#pragma once

#include <cstddef>
#include <string>

namespace kakuren {

struct FileError {
    enum class Kind {
        None,
        OpenFailed,       // osError
        ReadFailed,       // osError
        NotRegularFile,   // fileType (S_IFMT bits); osError EISDIR for a folder
        TooLarge,         // limit: the most that is read, in bytes
        TimedOut,         // seconds: nothing came through the pipe in that time
        WriteFailed,      // osError; fileType of what stands at the name, when something does
        ReadOnly,         // the owner made the file read-only; it was kept
        UnsafeLink,       // another user's link in a sticky folder that everyone may write
        UnsafeSpecial,    // fileType: another user's pipe, socket or device in such a folder
        UnsafeForSecret,  // fileType: a pipe, socket or device of another user's, anywhere
        Exists,           // something stands at the name; it was left alone
    };
    Kind kind = Kind::None;
    int osError = 0;
    unsigned fileType = 0;
    std::size_t limit = 0;
    int seconds = 0;

    bool ok() const { return kind == Kind::None; }
};

// "NAME: cannot open: No such file or directory": the name as the message shows it.
std::string DescribeEnglish(const FileError& error, const std::string& name);
// `subject` names the file as the message begins, 「」 and all: ファイル「…」, 鍵ファイル「…」.
std::string DescribeJapanese(const FileError& error, const std::string& subject);

// The reason for a failure (an errno value) in a sentence, for Japanese messages about any file;
// fileType (S_IFMT bits), when known, tells ENXIO of a pipe from a socket's or a device's.
std::string JapaneseReason(int error, unsigned fileType = 0);
// A kind of file that is not a regular one (S_IFMT bits), as the messages name it: a named
// pipe, 名前付きパイプ.
std::string EnglishKind(unsigned fileType);
std::string JapaneseKind(unsigned fileType);

}  // namespace kakuren
