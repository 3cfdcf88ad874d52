// What code page 932 is, as the codec sees it: the two unshown codes' stand-in characters, the
// six twins and the lookup tables. Shared by the codec's converters, its text files and its
// character steps.
#pragma once

#include <array>
#include <cstdint>

namespace kakuren {

// The two codes of the code set that code page 932 cannot show (table positions 232 and
// 146) stand in text for these two private-use characters, outside CP932's own user-defined
// range U+E000..U+E757, and turn back into the same bytes on the way in. Part of the format:
// never change them.
inline constexpr char32_t kUnshownSymbolChar = 0xF8F0;    // 0x81 0x7F
inline constexpr char32_t kUnshownKatakanaChar = 0xF8F1;  // 0x83 0x7F

// Other Unicode forms of six characters of the code set, the ones that input methods on Linux
// and macOS type. iconv maps them one way only, so they would pass through in clear; the codec
// encodes each to the code of its code page 932 form instead, which is what decoding gives back.
struct Cp932Twin {
    char32_t typed;  // as an input method types it
    char32_t cp932;  // as code page 932 decodes the same code
};
inline constexpr std::array<Cp932Twin, 6> kCp932Twins = {{
    {0x301C, 0xFF5E},  // wave dash
    {0x2212, 0xFF0D},  // minus sign
    {0x2016, 0x2225},  // double vertical line
    {0x00A2, 0xFFE0},  // cent sign
    {0x00A3, 0xFFE1},  // pound sign
    {0x2014, 0x2015},  // em dash
}};

// Lookup tables of code page 932, made at build time by asking glibc's iconv ("CP932") about
// every character (MakeCp932Tables.cpp), plus the two codes above and the six twins. iconv is
// the authority; the tables only remember its answers (the codec's tests check them against
// iconv on every character).
struct Cp932Tables {
    // encode: the character passes through unconverted: CP932 lacks it, or maps it one way only
    // and it is no twin (U+00A5 and U+203E would come back as a backslash and a tilde, and
    // U+00AC is no member of the code set).
    static constexpr std::uint16_t kKept = 0xFFFF;
    // decodeByte: a lead byte, whose character needs the byte after it.
    static constexpr std::uint16_t kLeadByte = 0xFFFF;
    // decodeByte, decodePair: not a character of CP932.
    static constexpr std::uint16_t kUndecodable = 0xFFFE;

    // BMP code point -> CP932 code: a single byte as its value (0x00..0xDF), a pair as
    // lead byte * 0x100 + trail byte; kKept. Characters above the BMP are all kept.
    std::array<std::uint16_t, 0x10000> encode;
    // Single byte -> code point (all of CP932 lies in the BMP); kLeadByte; kUndecodable.
    std::array<std::uint16_t, 0x100> decodeByte;
    // Lead byte * 0x100 + next byte -> code point; kUndecodable.
    std::array<std::uint16_t, 0x10000> decodePair;
    // By page of 256 code points: how many of its characters encode to a code that a key
    // converts. On a page with none, every character passes through any key as it is.
    std::array<std::uint16_t, 0x100> convertedOnPage;
};

extern const Cp932Tables kCp932Tables;
inline const Cp932Tables& GetCp932Tables() {
    return kCp932Tables;
}

}  // namespace kakuren
