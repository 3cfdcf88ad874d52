// Unicode text to code page 932 bytes and back, for the panes and the command line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Cp932Tables.h"
#include "core/CodeSet.h"

namespace kakuren {

// Text split into runs: the characters that code page 932 carries, as its bytes (the cipher
// works on these), and the characters it cannot carry, kept aside as UTF-8 and passed through
// unchanged. Exactly one of a run's two strings is non-empty.
struct EncodedText {
    struct Run {
        std::string bytes;  // code page 932
        std::string kept;   // UTF-8
    };
    std::vector<Run> runs;
};

// UTF-8 in; invalid UTF-8 sequences are kept aside as U+FFFD. The six twins (kCp932Twins)
// become the bytes of their CP932 forms, which DecodeText gives back.
EncodedText EncodeText(std::string_view utf8);
// UTF-8 out. Byte runs are decoded; 0x81 0x7F and 0x83 0x7F become U+F8F0 and U+F8F1.
// Bytes that are not CP932 at all (text enciphered with a valid key holds none, but any bytes
// are taken) become one U+FFFD for each undecodable byte: a byte that is no character and no
// lead byte; a lead byte with a trail byte whose pair CP932 leaves unassigned (both bytes); a
// lead byte with a byte that is no trail byte, or with nothing (the lead byte alone).
std::string DecodeText(const EncodedText& text);

// The pieces behind EncodeText and DecodeText and the converters of UnicodeConverter.h are in
// Cp932Tables.h.

}  // namespace kakuren
