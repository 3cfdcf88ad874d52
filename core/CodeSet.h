// The code set: the characters a key pairs up, in table order, and the Shift_JIS byte classes
// that tell where a character of code page 932 text begins and ends.
#pragma once

#include <cstdint>

namespace kakuren {

// The 96 single bytes 0x20..0x7F, then 278 double-byte codes in three blocks, each taken whole.
constexpr int BYTE_CODE_COUNT = 96;
constexpr int WORD_CODE_COUNT = 278;

namespace codeset {
// Where each double-byte block starts among the double-byte codes.
constexpr int HIRAGANA_FIRST = 0;   // 0x829F..0x82F1
constexpr int KATAKANA_FIRST = 83;  // 0x8340..0x8396
constexpr int SYMBOLS_FIRST = 170;  // 0x8141..0x81AC
}  // namespace codeset

// The plain value at each position; Reset writes exactly these.
constexpr std::uint8_t BytePlainAt(int position) {
    return static_cast<std::uint8_t>(0x20 + position);
}
constexpr std::uint32_t WordPlainAt(int position) {
    if (position < codeset::KATAKANA_FIRST) return 0x829F + position;
    if (position < codeset::SYMBOLS_FIRST) return 0x82ED + position;
    return 0x8097 + position;
}

// The two codes of the code set to which code page 932 assigns no character.
constexpr std::uint16_t UNSHOWN_SYMBOL_CODE = 0x817F;    // position 232
constexpr std::uint16_t UNSHOWN_KATAKANA_CODE = 0x837F;  // position 146

// Whether a double-byte code belongs to one of the three blocks of the code set.
constexpr bool IsWordCode(std::uint32_t code) {
    return (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396) ||
           (code >= 0x8141 && code <= 0x81AC);
}

// Whether a code of code page 932, a single byte or lead byte * 256 + trail byte, is one
// that a key converts.
constexpr bool IsCodeSetCode(std::uint32_t code) {
    return code < 0x100 ? code >= 0x20 && code <= 0x7F : IsWordCode(code);
}

// Shift_JIS byte classes.
constexpr bool IsLeadByte(std::uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsTrailByte(std::uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

}  // namespace kakuren
