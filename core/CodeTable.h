// The key: every character of the code set paired with its cipher partner.
#pragma once

#include <array>
#include <cstdint>

namespace kakuren {

struct ByteCodePair {
    std::uint8_t plain;
    std::uint8_t cipher;  // 0: unassigned
};

struct WordCodePair {
    std::uint32_t plain;   // lead byte * 0x100 + trail byte
    std::uint32_t cipher;  // same form; 0: unassigned
};

class RandomSource15;

class CCodeTable {
public:
    static constexpr int BYTE_PAIR_COUNT = 96;
    static constexpr int WORD_PAIR_COUNT = 278;

    // The three double-byte blocks, in table order.
    static constexpr int HIRAGANA_FIRST = 0;   // 0x829F..0x82F1
    static constexpr int KATAKANA_FIRST = 83;  // 0x8340..0x8396
    static constexpr int SYMBOLS_FIRST = 170;  // 0x8141..0x81AC

    CCodeTable() { Reset(); }
    virtual ~CCodeTable() = default;
    CCodeTable(const CCodeTable&) = delete;
    CCodeTable& operator=(const CCodeTable&) = delete;

    void Reset();
    bool HasKey() const { return m_bytePairs[0].cipher != 0; }

    // Fills the table with a fresh key drawn from the operating system's random source.
    void GenerateKey();
    // The same, with the draws taken from the given source (tests fix it).
    void GenerateKey(RandomSource15& random);

    std::array<ByteCodePair, BYTE_PAIR_COUNT> m_bytePairs;
    std::array<WordCodePair, WORD_PAIR_COUNT> m_wordPairs;
};

// How many of the 374 entries have cipher == plain: characters that the key leaves readable.
// A table without a key counts 0 (its cipher values are 0, no plain value is).
int CountFixedPoints(const CCodeTable& table);

// The plain value at each position; Reset writes exactly these.
constexpr std::uint8_t BytePlainAt(int position) {
    return static_cast<std::uint8_t>(0x20 + position);
}
constexpr std::uint32_t WordPlainAt(int position) {
    if (position < CCodeTable::KATAKANA_FIRST) return 0x829F + position;
    if (position < CCodeTable::SYMBOLS_FIRST) return 0x82ED + position;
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

// Shift_JIS byte classes.
constexpr bool IsLeadByte(std::uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsTrailByte(std::uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

}  // namespace kakuren
