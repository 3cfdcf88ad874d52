// Key fingerprints against SHA-256 sums made apart from the program: a separate script wrote
// each recipe's key file and sha256sum hashed it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/CodeTable.h"
#include "keyfile/Fingerprint.h"
#include "keyfile/KeyFile.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

// A recipe gives, for each entry of each half, the position whose plain value is its cipher.
struct Positions {
    std::vector<int> bytes;
    std::vector<int> words;
};

std::vector<int> Rotated(int count, int by) {
    std::vector<int> positions(count);
    for (int k = 0; k < count; ++k) positions[k] = (k + by) % count;
    return positions;
}

std::vector<int> Reversed(int count) {
    std::vector<int> positions(count);
    for (int k = 0; k < count; ++k) positions[k] = count - 1 - k;
    return positions;
}

// Fisher-Yates over both halves, bytes first, drawing from the C library's sample generator
// (state * 1103515245 + 12345, the high 16 bits), spelt out so that no library's shuffle
// decides the bytes.
Positions Shuffled(std::uint32_t seed) {
    std::uint32_t state = seed;
    const auto shuffle = [&](int count) {
        std::vector<int> positions = Rotated(count, 0);
        for (int i = count - 1; i > 0; --i) {
            state = state * 1103515245u + 12345u;
            std::swap(positions[i], positions[(state >> 16) % static_cast<std::uint32_t>(i + 1)]);
        }
        return positions;
    };
    Positions p;
    p.bytes = shuffle(CCodeTable::BYTE_PAIR_COUNT);
    p.words = shuffle(CCodeTable::WORD_PAIR_COUNT);
    return p;
}

void Fill(CCodeTable& table, const Positions& p) {
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k)
        table.m_bytePairs[k].cipher = BytePlainAt(p.bytes[k]);
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
        table.m_wordPairs[k].cipher = WordPlainAt(p.words[k]);
}

TEST(KeyFingerprint, IsTheStartOfSha256OfTheKeyFile) {
    constexpr int B = CCodeTable::BYTE_PAIR_COUNT;
    constexpr int W = CCodeTable::WORD_PAIR_COUNT;
    struct Case {
        const char* recipe;
        Positions positions;
        const char* fingerprint;  // sha256sum of the file, first 20 digits
    };
    const std::vector<Case> cases = {
        {"identity", {Rotated(B, 0), Rotated(W, 0)}, "FC4B-265B-C274-C3B4-32E2"},
        {"rotated by 1, 1", {Rotated(B, 1), Rotated(W, 1)}, "5F1A-ACC3-87B1-D24E-BE09"},
        {"rotated by 95, 277", {Rotated(B, 95), Rotated(W, 277)}, "7499-9EE7-493F-3938-3A5E"},
        {"reversed", {Reversed(B), Reversed(W)}, "C49C-498C-9986-2301-49E5"},
        {"shuffled, seed 1", Shuffled(1), "6227-5402-B90D-5456-1482"},
        {"shuffled, seed 2026", Shuffled(2026), "4C15-84C5-C90B-8C06-F741"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        CCodeTable table;
        Fill(table, c.positions);
        const KeyBytes bytes = EncodeKey(table);
        CCodeTable decoded;
        ASSERT_TRUE(DecodeKey(bytes.data(), bytes.size(), decoded).ok()) << "not a key";
        EXPECT_EQ(KeyFingerprint(table), c.fingerprint);
        EXPECT_EQ(KeyFingerprint(bytes), c.fingerprint);
    }
}

// Over random keys: the form, the table and its bytes agreeing, and every entry counting, the
// first and the last of the file among them.
TEST(KeyFingerprint, EveryKeyHasItsOwn) {
    const std::regex form("[0-9A-F]{4}(-[0-9A-F]{4}){4}");
    std::set<std::string> seen;
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        CCodeTable table;
        test::FillRandomPermutation(table, rng);
        const std::string fingerprint = KeyFingerprint(table);
        ASSERT_EQ(fingerprint.size(), KEY_FINGERPRINT_LENGTH);
        ASSERT_TRUE(std::regex_match(fingerprint, form)) << fingerprint;
        ASSERT_EQ(KeyFingerprint(EncodeKey(table)), fingerprint);
        EXPECT_TRUE(seen.insert(fingerprint).second) << fingerprint;

        std::swap(table.m_bytePairs[0].cipher, table.m_bytePairs[1].cipher);
        EXPECT_TRUE(seen.insert(KeyFingerprint(table)).second) << "first two entries swapped";
        std::swap(table.m_bytePairs[0].cipher, table.m_bytePairs[1].cipher);
        auto& words = table.m_wordPairs;
        std::swap(words[CCodeTable::WORD_PAIR_COUNT - 1].cipher,
                  words[CCodeTable::WORD_PAIR_COUNT - 2].cipher);
        EXPECT_TRUE(seen.insert(KeyFingerprint(table)).second) << "last two entries swapped";
    }
}

TEST(KeyFingerprint, NoKeyHasNone) {
    const CCodeTable empty;
    ASSERT_FALSE(empty.HasKey());
    EXPECT_EQ(KeyFingerprint(empty), "");
    KeyBytes zeros{};
    EXPECT_EQ(KeyFingerprint(zeros), "");
    // Only all of them zero is no key: a zero first byte is not enough.
    zeros.back() = 1;
    EXPECT_EQ(KeyFingerprint(zeros).size(), KEY_FINGERPRINT_LENGTH);
}

}  // namespace
}  // namespace kakuren
