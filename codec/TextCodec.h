// Unicode text to code page 932 bytes and back, for the panes and the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// UTF-8 in; invalid UTF-8 sequences are kept aside as U+FFFD.
EncodedText EncodeText(std::string_view utf8);
// UTF-8 out. Byte runs are decoded; 0x81 0x7F and 0x83 0x7F become U+F8F0 and U+F8F1.
std::string DecodeText(const EncodedText& text);

}  // namespace kakuren
