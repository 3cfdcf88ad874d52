// What every finished key must be, for the tests of the ways keys are made.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/CodeTable.h"
#include "tests/support/CodePageOracle.h"
#include "tests/support/TestSupport.h"

namespace kakuren::test {

// One half of a key: the plain values its code set's, in order, and the ciphers a permutation
// of the set without fixed points, none wider than 16 bits.
template <typename Pairs>
::testing::AssertionResult HalfIsValid(const Pairs& pairs, std::vector<std::uint32_t> set,
                                       const char* half) {
    std::vector<std::uint32_t> ciphers;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (pairs[k].plain != set[k])
            return ::testing::AssertionFailure() << half << " plain value changed at " << k;
        if (pairs[k].cipher == pairs[k].plain)
            return ::testing::AssertionFailure() << half << " fixed point at " << k;
        if (pairs[k].cipher >= 0x10000)
            return ::testing::AssertionFailure() << half << " wider than 16 bits at " << k;
        ciphers.push_back(pairs[k].cipher);
    }
    std::sort(ciphers.begin(), ciphers.end());
    std::sort(set.begin(), set.end());
    if (ciphers != set) return ::testing::AssertionFailure() << half << "s are no permutation";
    return ::testing::AssertionSuccess();
}

// Each half valid, the two glyphless codes given to each other.
inline ::testing::AssertionResult KeyIsValid(const CCodeTable& table) {
    if (auto bytes = HalfIsValid(table.m_bytePairs, oracle::ByteCodeSet(), "byte"); !bytes)
        return bytes;
    if (auto words = HalfIsValid(table.m_wordPairs, oracle::WordCodeSet(), "word"); !words)
        return words;
    if (table.m_wordPairs[146].cipher != 0x817F || table.m_wordPairs[232].cipher != 0x837F)
        return ::testing::AssertionFailure() << "0x817F and 0x837F are not each other's";
    if (!table.HasKey()) return ::testing::AssertionFailure() << "HasKey is false";
    return ::testing::AssertionSuccess();
}

inline bool SameKey(const CCodeTable& a, const CCodeTable& b) {
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k)
        if (a.m_bytePairs[k].cipher != b.m_bytePairs[k].cipher) return false;
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
        if (a.m_wordPairs[k].cipher != b.m_wordPairs[k].cipher) return false;
    return true;
}

}  // namespace kakuren::test
