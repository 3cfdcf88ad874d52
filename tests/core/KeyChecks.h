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

// Each half a permutation of its code set without fixed points, 16-bit words, the two
// glyphless codes given to each other.
inline ::testing::AssertionResult KeyIsValid(const CCodeTable& table) {
    const auto byteSet = oracle::ByteCodeSet();
    auto wordSet = oracle::WordCodeSet();
    std::vector<std::uint32_t> bytes;
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) {
        const ByteCodePair& pair = table.m_bytePairs[k];
        if (pair.plain != byteSet[k])
            return ::testing::AssertionFailure() << "byte plain value changed at " << k;
        if (pair.cipher == pair.plain)
            return ::testing::AssertionFailure() << "byte fixed point at " << k;
        bytes.push_back(pair.cipher);
    }
    std::vector<std::uint32_t> words;
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) {
        const WordCodePair& pair = table.m_wordPairs[k];
        if (pair.plain != wordSet[k])
            return ::testing::AssertionFailure() << "word plain value changed at " << k;
        if (pair.cipher == pair.plain)
            return ::testing::AssertionFailure() << "word fixed point at " << k;
        if (pair.cipher >= 0x10000)
            return ::testing::AssertionFailure() << "word wider than 16 bits at " << k;
        words.push_back(pair.cipher);
    }
    std::sort(bytes.begin(), bytes.end());
    std::sort(words.begin(), words.end());
    std::sort(wordSet.begin(), wordSet.end());
    if (bytes != byteSet) return ::testing::AssertionFailure() << "bytes are no permutation";
    if (words != wordSet) return ::testing::AssertionFailure() << "words are no permutation";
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
