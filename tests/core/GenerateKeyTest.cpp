#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "KeyChecks.h"
#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "core/RandomSource.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

using test::KeyIsValid;
using test::SameKey;

std::uint16_t DrawFor(std::uint32_t wordCode) {
    return static_cast<std::uint16_t>(wordCode - 0x8000);
}

// Draws that fill the single-byte pass without trouble: entry k takes the byte of k + 1.
std::vector<std::uint16_t> SmoothBytePass() {
    std::vector<std::uint16_t> draws;
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k)
        draws.push_back(BytePlainAt((k + 1) % CCodeTable::BYTE_PAIR_COUNT));
    return draws;
}

TEST(GenerateKey, SeededSourcesGiveValidKeys) {
    CCodeTable table;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        test::Mt15Source random(seed);
        table.GenerateKey(random);
        ASSERT_TRUE(KeyIsValid(table)) << "seed " << seed;
    }
}

TEST(GenerateKey, DefaultSourceGivesValidAndDifferentKeys) {
    CCodeTable first;
    CCodeTable second;
    first.GenerateKey();
    EXPECT_TRUE(KeyIsValid(first));
    for (int i = 0; i < 20; ++i) {
        second.GenerateKey();
        ASSERT_TRUE(KeyIsValid(second));
        EXPECT_FALSE(SameKey(first, second));
    }
}

TEST(GenerateKey, DefaultSourceDrawsFifteenBits) {
    SystemRandomSource random;
    std::uint16_t highest = 0;
    std::uint64_t sum = 0;
    constexpr int kDraws = 200'000;
    for (int i = 0; i < kDraws; ++i) {
        const std::uint16_t r = random.Draw();
        ASSERT_LE(r, 0x7FFF);
        highest = std::max(highest, r);
        sum += r;
    }
    EXPECT_GE(highest, 0x7F00);
    EXPECT_NEAR(static_cast<double>(sum) / kDraws, 0x4000, 200);
}

TEST(GenerateKey, SameSeedSameKey) {
    CCodeTable a;
    CCodeTable b;
    test::Mt15Source first(42);
    test::Mt15Source again(42);
    test::Mt15Source other(43);
    a.GenerateKey(first);
    b.GenerateKey(again);
    EXPECT_TRUE(SameKey(a, b));
    b.GenerateKey(other);
    EXPECT_FALSE(SameKey(a, b));
}

TEST(GenerateKey, OverwritesEveryValueOfAnOldTable) {
    CCodeTable table;
    for (auto& pair : table.m_bytePairs) pair = {0x41, 0x41};
    for (auto& pair : table.m_wordPairs) pair = {0xFFFFFFFF, 0xFFFFFFFF};
    test::Mt15Source random(5);
    table.GenerateKey(random);
    EXPECT_TRUE(KeyIsValid(table));
}

TEST(GenerateKey, EachEntryTakesTheFirstAcceptableDraw) {
    {
        // Out of range, below range, own byte, out of range twice (a draw is used as it comes,
        // not cut down), then 0x55; then taken, own, 0x20.
        test::ScriptedSource random({0x7FFF, 0x1F, 0x20, 0x80, 0x160, 0x55, 0x55, 0x21, 0x20});
        CCodeTable table;
        table.GenerateKey(random);
        EXPECT_TRUE(random.ScriptUsedUp());
        EXPECT_EQ(table.m_bytePairs[0].cipher, 0x55);
        EXPECT_EQ(table.m_bytePairs[1].cipher, 0x20);
        EXPECT_TRUE(KeyIsValid(table));
    }
    {
        auto draws = SmoothBytePass();
        // Own code, the pinned 0x817F, the full-width space, just past hiragana, the top, a
        // member plus 0x4000 (not to be cut down), then 0x82A0; then taken, then 0x8341.
        for (std::uint32_t code :
             {0x829Fu, 0x817Fu, 0x8140u, 0x82F2u, 0xFFFFu, 0xC2A1u, 0x82A0u, 0x82A0u, 0x8341u})
            draws.push_back(DrawFor(code));
        test::ScriptedSource random(draws);
        CCodeTable table;
        table.GenerateKey(random);
        EXPECT_TRUE(random.ScriptUsedUp());
        for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k)
            EXPECT_EQ(table.m_bytePairs[k].cipher, BytePlainAt((k + 1) % 96)) << k;
        EXPECT_EQ(table.m_wordPairs[0].cipher, 0x82A0u);
        EXPECT_EQ(table.m_wordPairs[1].cipher, 0x8341u);
        EXPECT_TRUE(KeyIsValid(table));
    }
}

// The draws leave the last entry of a pass with its own value as the only one; the pass must
// still end with a valid key, trading with exactly one earlier entry, picked at random.
class GenerateKeyLastEntry : public ::testing::Test {
protected:
    // Which earlier entry traded with the last one, or -1 after a failure.
    template <typename Pairs>
    static int TradedEntry(const Pairs& pairs, const std::vector<std::uint32_t>& scripted, int last,
                           std::uint32_t lastPlain) {
        int traded = -1;
        for (int k = 0; k < last; ++k) {
            if (scripted[k] != 0 && pairs[k].cipher != scripted[k]) {
                EXPECT_EQ(traded, -1) << "more than one earlier entry changed";
                traded = k;
            }
        }
        EXPECT_NE(traded, -1);
        if (traded < 0) return -1;
        EXPECT_EQ(pairs[traded].cipher, lastPlain);
        EXPECT_EQ(pairs[last].cipher, scripted[traded]);
        return traded;
    }

    // Over 40 seeds, the set of earlier entries that traded with the last one of a pass.
    template <typename Pass>
    static std::set<int> TradedOverSeeds(const std::vector<std::uint16_t>& draws, Pass pass,
                                         const std::vector<std::uint32_t>& scripted, int last,
                                         std::uint32_t lastPlain) {
        std::set<int> traded;
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            test::ScriptedSource random(draws, seed);
            CCodeTable table;
            table.GenerateKey(random);
            EXPECT_TRUE(KeyIsValid(table));
            traded.insert(TradedEntry(table.*pass, scripted, last, lastPlain));
        }
        return traded;
    }
};

TEST_F(GenerateKeyLastEntry, BytePass) {
    std::vector<std::uint16_t> draws;
    std::vector<std::uint32_t> scripted;
    for (int k = 0; k < 95; ++k) {
        draws.push_back(BytePlainAt((k + 1) % 95));  // 0x7F is left for entry 95
        scripted.push_back(draws.back());
    }
    const std::set<int> traded =
        TradedOverSeeds(draws, &CCodeTable::m_bytePairs, scripted, 95, 0x7F);
    EXPECT_GT(traded.size(), 10u) << "the entry to trade with is not drawn at random";
}

TEST_F(GenerateKeyLastEntry, WordPass) {
    std::vector<int> open;
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
        if (k != 146 && k != 232) open.push_back(k);
    ASSERT_EQ(open.back(), 277);
    const std::size_t filled = open.size() - 1;
    std::vector<std::uint32_t> scripted(CCodeTable::WORD_PAIR_COUNT, 0);
    auto draws = SmoothBytePass();
    for (std::size_t i = 0; i < filled; ++i) {
        scripted[open[i]] = WordPlainAt(open[(i + 1) % filled]);  // 0x81AC is left for 277
        draws.push_back(DrawFor(scripted[open[i]]));
    }
    const std::set<int> traded =
        TradedOverSeeds(draws, &CCodeTable::m_wordPairs, scripted, 277, 0x81AC);
    EXPECT_GT(traded.size(), 10u) << "the entry to trade with is not drawn at random";
}

TEST(GenerateKey, GeneratedKeysDecipherWhatTheyEncipher) {
    std::string text;
    for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
    for (std::uint32_t code : test::WordCodeSet()) {
        text += static_cast<char>(code >> 8);
        text += static_cast<char>(code & 0xFF);
    }
    CCodeTable table;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        test::Mt15Source random(seed);
        table.GenerateKey(random);
        const std::string cipher = ConvertText(table, text, ConvertDirection::ToCipher);
        EXPECT_NE(cipher, text);
        EXPECT_EQ(ConvertText(table, cipher, ConvertDirection::ToPlain), text) << seed;
    }
}

}  // namespace
}  // namespace kakuren
