// The key: every character of the code set paired with its cipher partner.
#pragma once

#include <array>
#include <cstdint>

#include "core/CodeSet.h"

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
    static constexpr int BYTE_PAIR_COUNT = BYTE_CODE_COUNT;
    static constexpr int WORD_PAIR_COUNT = WORD_CODE_COUNT;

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

}  // namespace kakuren
