// Code page 932 and the code set as the tests and fuzzers judge the program by, written out
// from the code page's byte ranges and the code set's blocks rather than taken from core, so
// that a fault in the production tables shows as a difference instead of being copied into the
// checks. CodeTableTest holds the two together. No test framework here: the fuzzers use it too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kakuren::oracle {

// What a byte is where a character of code page 932 text begins.
enum class ByteKind {
    Member,  // a character of one byte that a key converts: 0x20..0x7F
    Lead,    // the first byte of a double-byte character
    Other,   // a character of one byte that no key converts, or a byte of no character
};

struct ByteRange {
    std::uint8_t first;
    std::uint8_t last;
    ByteKind kind;
};

// Every byte value, once, in order.
inline constexpr std::array<ByteRange, 8> kByteRanges = {{
    {0x00, 0x1F, ByteKind::Other},   // control characters
    {0x20, 0x7F, ByteKind::Member},  // ASCII from the space, and DEL
    {0x80, 0x80, ByteKind::Other},   // no character
    {0x81, 0x9F, ByteKind::Lead},
    {0xA0, 0xA0, ByteKind::Other},  // no character
    {0xA1, 0xDF, ByteKind::Other},  // half-width katakana
    {0xE0, 0xFC, ByteKind::Lead},
    {0xFD, 0xFF, ByteKind::Other},  // no character
}};

// The second byte of a double-byte character: 0x40..0xFC without 0x7F.
inline constexpr std::uint8_t kFirstTrail = 0x40;
inline constexpr std::uint8_t kLastTrail = 0xFC;
inline constexpr std::uint8_t kNoTrail = 0x7F;

inline constexpr ByteKind KindOf(std::uint8_t b) {
    for (const ByteRange& range : kByteRanges)
        if (b >= range.first && b <= range.last) return range.kind;
    return ByteKind::Other;
}
inline constexpr bool IsLead(std::uint8_t b) {
    return KindOf(b) == ByteKind::Lead;
}
inline constexpr bool IsTrail(std::uint8_t b) {
    return b >= kFirstTrail && b <= kLastTrail && b != kNoTrail;
}

// The double-byte half of the code set, in table order: three blocks, each taken whole. Two of
// its codes have 0x7F for a trail byte and are no characters of the code page (below).
struct CodeBlock {
    std::uint16_t first;
    std::uint16_t last;
};
inline constexpr std::array<CodeBlock, 3> kWordBlocks = {{
    {0x829F, 0x82F1},  // hiragana ぁ..ん
    {0x8340, 0x8396},  // katakana ァ..ヶ
    {0x8141, 0x81AC},  // symbols 、..〓
}};
inline constexpr std::uint16_t kUnshownSymbol = 0x817F;
inline constexpr std::uint16_t kUnshownKatakana = 0x837F;

inline constexpr bool IsWordMember(std::uint32_t code) {
    for (const CodeBlock& block : kWordBlocks)
        if (code >= block.first && code <= block.last) return true;
    return false;
}

// Each half of the code set in position order: what a key's plain column holds.
inline std::vector<std::uint32_t> ByteCodeSet() {
    std::vector<std::uint32_t> set;
    for (unsigned b = 0; b < 0x100; ++b)
        if (KindOf(static_cast<std::uint8_t>(b)) == ByteKind::Member) set.push_back(b);
    return set;
}
inline std::vector<std::uint32_t> WordCodeSet() {
    std::vector<std::uint32_t> set;
    for (const CodeBlock& block : kWordBlocks)
        for (std::uint32_t code = block.first; code <= block.last; ++code) set.push_back(code);
    return set;
}

// The six characters that input methods type in another Unicode form than code page 932
// decodes the same code to, as UTF-8: the typed form, then the code page's.
struct Twin {
    std::string_view typed;
    std::string_view cp932;
};
inline constexpr std::array<Twin, 6> kTwins = {{
    {"\u301C", "\uFF5E"},  // wave dash 〜, full-width tilde ～
    {"\u2212", "\uFF0D"},  // minus sign −, full-width hyphen-minus －
    {"\u2016", "\u2225"},  // double vertical line ‖, parallel to ∥
    {"\u00A2", "\uFFE0"},  // cent sign ¢, full-width ￠
    {"\u00A3", "\uFFE1"},  // pound sign £, full-width ￡
    {"\u2014", "\u2015"},  // em dash —, horizontal bar ―
}};

// UTF-8 text with each twin in its code page 932 form: what a trip through the code page gives
// back. In well-formed UTF-8 a character's bytes are found only where it stands.
inline std::string Cp932Form(std::string_view utf8) {
    std::string text(utf8);
    for (const Twin& twin : kTwins) {
        for (auto at = text.find(twin.typed); at != std::string::npos;
             at = text.find(twin.typed, at + twin.cp932.size()))
            text.replace(at, twin.typed.size(), twin.cp932);
    }
    return text;
}

}  // namespace kakuren::oracle
