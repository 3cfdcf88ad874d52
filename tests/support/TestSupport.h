// Random sources and tables shared by the cipher core and key file tests.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CodeTable.h"
#include "core/RandomSource.h"
#include "tests/support/CodePageOracle.h"

namespace kakuren::test {

// A seeded generator cut to the 15 bits that key generation expects. It throws instead of
// drawing forever, so a pass that cannot end fails the test rather than hanging it.
class Mt15Source final : public RandomSource15 {
public:
    explicit Mt15Source(std::uint32_t seed) : m_engine(seed) {}
    std::uint16_t Draw() override {
        if (++m_draws > 50'000'000) throw std::runtime_error("key generation does not end");
        return static_cast<std::uint16_t>(m_engine() & 0x7FFF);
    }

private:
    std::mt19937 m_engine;
    long m_draws = 0;
};

// Gives the scripted draws first, then seeded ones.
class ScriptedSource final : public RandomSource15 {
public:
    explicit ScriptedSource(std::vector<std::uint16_t> script, std::uint32_t seed = 12345)
        : m_script(std::move(script)), m_fallback(seed) {}
    std::uint16_t Draw() override {
        if (m_next < m_script.size()) return m_script[m_next++];
        return m_fallback.Draw();
    }
    bool ScriptUsedUp() const { return m_next == m_script.size(); }

private:
    std::vector<std::uint16_t> m_script;
    std::size_t m_next = 0;
    Mt15Source m_fallback;
};

// A key whose halves are random permutations of their code sets; fixed points allowed.
inline void FillRandomPermutation(CCodeTable& table, std::mt19937& rng) {
    table.Reset();
    auto bytes = oracle::ByteCodeSet();
    auto words = oracle::WordCodeSet();
    std::shuffle(bytes.begin(), bytes.end(), rng);
    std::shuffle(words.begin(), words.end(), rng);
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k)
        table.m_bytePairs[k].cipher = static_cast<std::uint8_t>(bytes[k]);
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) table.m_wordPairs[k].cipher = words[k];
}

// Gives `value` to entry `k` and the entry's old value to whoever held `value`, so that the
// half stays a permutation.
template <typename Pairs, typename Value>
void GiveCipher(Pairs& pairs, int k, Value value) {
    for (auto& pair : pairs) {
        if (pair.cipher == value) {
            pair.cipher = pairs[k].cipher;
            break;
        }
    }
    pairs[k].cipher = value;
}
inline void GiveWord(CCodeTable& table, int k, std::uint32_t value) {
    GiveCipher(table.m_wordPairs, k, value);
}
inline void GiveByte(CCodeTable& table, int k, std::uint8_t value) {
    GiveCipher(table.m_bytePairs, k, value);
}

inline void ExpectSameTable(const CCodeTable& actual, const CCodeTable& expected) {
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) {
        ASSERT_EQ(actual.m_bytePairs[k].plain, expected.m_bytePairs[k].plain) << "byte " << k;
        ASSERT_EQ(actual.m_bytePairs[k].cipher, expected.m_bytePairs[k].cipher) << "byte " << k;
    }
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) {
        ASSERT_EQ(actual.m_wordPairs[k].plain, expected.m_wordPairs[k].plain) << "word " << k;
        ASSERT_EQ(actual.m_wordPairs[k].cipher, expected.m_wordPairs[k].cipher) << "word " << k;
    }
}

// CCodeTable cannot be copied; tests that need a snapshot copy the two arrays.
inline void CopyTable(const CCodeTable& from, CCodeTable& to) {
    to.m_bytePairs = from.m_bytePairs;
    to.m_wordPairs = from.m_wordPairs;
}

// Bytes as hex pairs, so that a failed comparison shows what differs.
inline std::string Hex(const std::string& bytes) {
    std::string text;
    char cell[4];
    for (unsigned char b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", b);
        text += cell;
    }
    return text;
}

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& path, const std::string& data,
                     mode_t mode = 0644) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << data;
    }
    ::chmod(path.c_str(), mode);
}

}  // namespace kakuren::test
