// The key file: the cipher column of a code table as 1,208 bytes, in code-set order,
// 32-bit values least significant byte first. No header, no checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CodeTable.h"
#include "fileio/FileError.h"
#include "fileio/ReadFile.h"

namespace kakuren {

constexpr std::size_t KEY_FILE_SIZE = 1208;
constexpr std::size_t WORD_OFFSET = 0x60;

using KeyBytes = std::array<std::uint8_t, KEY_FILE_SIZE>;

// What went wrong with a key file, in terms a message can be made of.
struct KeyFileStatus {
    enum class Code {
        Ok,
        File,          // file: the file could not be read or written as asked
        TooShort,      // size
        BadValue,      // entry, offset, value: not a member of its half of the code set
        Duplicate,     // entry, offset, value, otherEntry: the value stands twice
        BackupFailed,  // file: why the previous file could not be kept; it was not replaced
    };
    Code code = Code::Ok;
    FileError file;
    std::size_t size = 0;
    int entry = -1;  // 0..95 single bytes, 96..373 double bytes
    std::size_t offset = 0;
    std::uint32_t value = 0;
    int otherEntry = -1;

    bool ok() const { return code == Code::Ok; }
};

KeyBytes EncodeKey(const CCodeTable& table);

// Checks every value before it touches the table: on an error the table is unchanged.
// All zero bytes give a table without a key.
KeyFileStatus DecodeKey(const std::uint8_t* bytes, std::size_t size, CCodeTable& table);

// Bytes after the first 1,208 are ignored. On any failure the table is unchanged. The window
// reads regular files only; the command line reads pipes too (fileio/ReadFile.h).
KeyFileStatus ReadKeyFile(const std::string& path, CCodeTable& table,
                          ReadMode mode = ReadMode::RegularFileOnly);
KeyFileStatus ReadKeyFile(const std::string& path, CCodeTable& table, const ReadOptions& options,
                          FileFacts* facts);

// Whether what `fd` reads from where it stands is a key file that holds a key.
bool ReadsAsKey(int fd);

// Whether writing a text to `path` would destroy a key: it is one of keyFiles (the same file
// however it is reached), or any regular file that reads as a key file.
enum class HeldKey { None, AKey, KeyInForce };
HeldKey KeyHeldAt(const std::string& path, const std::vector<std::string>& keyFiles);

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
// alone (FileError::Kind::Exists), and no empty file ever stands at the name.
KeyFileStatus CreateKeyFile(const std::string& path, const CCodeTable& table);

// The status in words, naming the file, for the command line (English) or a message box
// (Japanese).
std::string DescribeEnglish(const KeyFileStatus& status, const std::string& path);
std::string DescribeJapanese(const KeyFileStatus& status, const std::string& path);

}  // namespace kakuren
