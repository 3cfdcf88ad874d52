// The key file: the cipher column of a code table as 1,208 bytes, in code-set order,
// 32-bit values least significant byte first. No header, no checksum.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/CodeTable.h"
#include "core/SecretBuffer.h"

namespace kakuren {

constexpr std::size_t KEY_FILE_SIZE = 1208;
constexpr std::size_t WORD_OFFSET = 0x60;

using KeyBytes = std::array<std::uint8_t, KEY_FILE_SIZE>;

// What went wrong with a key file, in terms a message can be made of.
struct KeyFileStatus {
    enum class Code {
        Ok,
        OpenFailed,      // osError
        ReadFailed,      // osError
        TooShort,        // size
        BadValue,        // entry, offset, value: not a member of its half of the code set
        Duplicate,       // entry, offset, value, otherEntry: the value stands twice
        ReadOnly,        // the target exists and its owner made it read-only
        WriteFailed,     // osError
        NotRegularFile,  // fileType (S_IFMT bits); osError EISDIR for a folder
        UnsafeLink,      // a link that another user put in a shared folder: not followed
        UnsafeSpecial,   // fileType: another user's pipe, socket or device; not written
        TimedOut,        // seconds: nothing wrote to the pipe
        BackupFailed,    // osError, cause: the previous file could not be kept; it was not
                         // replaced. cause UnsafeLink or UnsafeSpecial says why, if either.
        AlreadyExists,   // CreateKeyFile: something stands at the name; it was left alone
    };
    Code code = Code::Ok;
    int osError = 0;
    std::size_t size = 0;
    int entry = -1;  // 0..95 single bytes, 96..373 double bytes
    std::size_t offset = 0;
    std::uint32_t value = 0;
    int otherEntry = -1;
    unsigned fileType = 0;
    int seconds = 0;
    Code cause = Code::Ok;

    bool ok() const { return code == Code::Ok; }
};

KeyBytes EncodeKey(const CCodeTable& table);

// Checks every value before it touches the table: on an error the table is unchanged.
// All zero bytes give a table without a key.
KeyFileStatus DecodeKey(const std::uint8_t* bytes, std::size_t size, CCodeTable& table);

// RegularFileOnly never blocks (the window): a pipe, device or folder is refused.
// WaitForPipe (the command line) also reads a pipe (--key <(...)), waiting for as long as a
// writer holds it open, but no more than a few seconds for a writer to come.
enum class KeyReadMode { RegularFileOnly, WaitForPipe };

constexpr int KEY_PIPE_WAIT_MS = 3000;

struct KeyReadOptions {
    KeyReadMode mode = KeyReadMode::RegularFileOnly;
    int pipeWaitMs = KEY_PIPE_WAIT_MS;
};

// What was read: which file, for telling it apart from others, and how long it is.
struct KeyFileFacts {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;  // 0 for a pipe
    bool regular = false;
};

// Bytes after the first 1,208 are ignored. On any failure the table is unchanged.
KeyFileStatus ReadKeyFile(const std::string& path, CCodeTable& table,
                          KeyReadMode mode = KeyReadMode::RegularFileOnly);
KeyFileStatus ReadKeyFile(const std::string& path, CCodeTable& table, const KeyReadOptions& options,
                          KeyFileFacts* facts);

// A small secret that is not a key (a phrase), read as ReadKeyFile reads: a regular file, or with
// WaitForPipe a pipe too. At most buffer.capacity() bytes are taken; `whole` says whether that
// was all there was.
KeyFileStatus ReadSecretFile(const std::string& path, SecretBuffer& buffer,
                             const KeyReadOptions& options, bool& whole);

// keepBackup: before an existing file is replaced, it is kept as path + ".bak" (mode 0600, an
// older backup replaced atomically, even one made read-only: it is the program's own copy). A
// backup that fails leaves the key file untouched.
struct KeyWriteOptions {
    bool keepBackup = false;
};

// Atomic: the old file stays whole unless the new one is complete, and a write that is
// interrupted leaves no other file behind. The file gets mode 0600, new or replaced. A pipe or
// device of our own is written in place; another user's never is. Links are followed, but not
// one that another user put in a sticky folder that everyone may write (such as /tmp).
KeyFileStatus WriteKeyFile(const std::string& path, const CCodeTable& table,
                           const KeyWriteOptions& options = {});

// The same, for a name where nothing stands yet: whatever appears there meanwhile is left
// alone (AlreadyExists), and no empty file ever stands at the name.
KeyFileStatus CreateKeyFile(const std::string& path, const CCodeTable& table);

// The status in words, naming the file, for the command line (English) or a message box
// (Japanese).
std::string DescribeEnglish(const KeyFileStatus& status, const std::string& path);
std::string DescribeJapanese(const KeyFileStatus& status, const std::string& path);
// The reason for a failure (an errno value) in a sentence, for Japanese messages about any file;
// fileType (S_IFMT bits), when known, tells ENXIO of a pipe from a socket's or a device's.
std::string JapaneseReason(int error, unsigned fileType = 0);
// A kind of file that is not a regular one (S_IFMT bits), as those messages name it:
// 名前付きパイプ.
std::string JapaneseKind(unsigned fileType);

}  // namespace kakuren
