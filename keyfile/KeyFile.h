// The key file: the cipher column of a code table as 1,208 bytes, in code-set order,
// 32-bit values least significant byte first. No header, no checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CodeTable.h"

namespace kakuren {

constexpr std::size_t KEY_FILE_SIZE = 1208;
constexpr std::size_t WORD_OFFSET = 0x60;

using KeyBytes = std::array<std::uint8_t, KEY_FILE_SIZE>;

// What went wrong with a key file, in terms a message can be made of.
struct KeyFileStatus {
    enum class Code {
        Ok,
        OpenFailed,   // osError
        ReadFailed,   // osError
        TooShort,     // size
        BadValue,     // entry, offset, value: not a member of its half of the code set
        Duplicate,    // entry, offset, value, otherEntry: the value stands twice
        ReadOnly,     // the target exists and its owner made it read-only
        WriteFailed,  // osError
    };
    Code code = Code::Ok;
    int osError = 0;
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

// Bytes after the first 1,208 are ignored.
KeyFileStatus ReadKeyFile(const std::string& path, CCodeTable& table);

// Atomic: the old file stays whole unless the new one is complete. A new file gets mode 0600.
KeyFileStatus WriteKeyFile(const std::string& path, const CCodeTable& table);

// The status in words, naming the file, for the command line (English) or a message box
// (Japanese).
std::string DescribeEnglish(const KeyFileStatus& status, const std::string& path);
std::string DescribeJapanese(const KeyFileStatus& status, const std::string& path);

}  // namespace kakuren
