#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/CodeTable.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

// There is one key per window, handed round by reference; a copy would be a second key.
static_assert(!std::is_copy_constructible_v<CCodeTable>);
static_assert(!std::is_copy_assignable_v<CCodeTable>);
static_assert(CCodeTable::BYTE_PAIR_COUNT == 96 && CCodeTable::WORD_PAIR_COUNT == 278);
static_assert(std::tuple_size_v<decltype(CCodeTable::m_bytePairs)> == 96);
static_assert(std::tuple_size_v<decltype(CCodeTable::m_wordPairs)> == 278);

void ExpectResetState(const CCodeTable& table) {
    const auto bytes = test::ByteCodeSet();
    const auto words = test::WordCodeSet();
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) {
        EXPECT_EQ(table.m_bytePairs[k].plain, bytes[k]) << "byte position " << k;
        EXPECT_EQ(table.m_bytePairs[k].cipher, 0) << "byte position " << k;
    }
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) {
        EXPECT_EQ(table.m_wordPairs[k].plain, words[k]) << "word position " << k;
        EXPECT_EQ(table.m_wordPairs[k].cipher, 0u) << "word position " << k;
    }
    EXPECT_FALSE(table.HasKey());
}

TEST(CodeTable, NewTableHoldsTheCodeSetAndNoKey) {
    CCodeTable table;
    ExpectResetState(table);

    // Landmarks that the key file layout depends on.
    EXPECT_EQ(table.m_bytePairs[95].plain, 0x7F);
    EXPECT_EQ(table.m_wordPairs[82].plain, 0x82F1u);
    EXPECT_EQ(table.m_wordPairs[83].plain, 0x8340u);
    EXPECT_EQ(table.m_wordPairs[146].plain, 0x837Fu);
    EXPECT_EQ(table.m_wordPairs[169].plain, 0x8396u);
    EXPECT_EQ(table.m_wordPairs[170].plain, 0x8141u);
    EXPECT_EQ(table.m_wordPairs[232].plain, 0x817Fu);
    EXPECT_EQ(table.m_wordPairs[277].plain, 0x81ACu);
}

TEST(CodeTable, ResetClearsAKeyAndRestoresScribbledPlainValues) {
    CCodeTable table;
    test::Mt15Source random(7);
    table.GenerateKey(random);
    ASSERT_TRUE(table.HasKey());
    for (auto& pair : table.m_bytePairs) pair.plain = 0xFF;
    for (auto& pair : table.m_wordPairs) pair = {0xFFFFFFFF, 0xFFFFFFFF};

    table.Reset();
    ExpectResetState(table);
}

TEST(CodeTable, HasKeyLooksOnlyAtThePartnerOfTheSpace) {
    CCodeTable table;
    table.m_bytePairs[0].cipher = 0x41;
    EXPECT_TRUE(table.HasKey());

    for (auto& pair : table.m_bytePairs) pair.cipher = 0x55;
    for (auto& pair : table.m_wordPairs) pair.cipher = 0x82A0;
    table.m_bytePairs[0].cipher = 0;
    EXPECT_FALSE(table.HasKey());
}

TEST(CodeTable, WordCodesAreExactlyThePlainValuesOfTheWordEntries) {
    std::vector<std::uint32_t> members;
    for (std::uint32_t code = 0; code < 0x20000; ++code)
        if (IsWordCode(code)) members.push_back(code);
    auto expected = test::WordCodeSet();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(members, expected);

    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
        EXPECT_EQ(WordPlainAt(k), test::WordCodeSet()[k]) << k;
}

TEST(CodeTable, ByteClassBoundaries) {
    struct Case {
        std::uint8_t byte;
        bool lead;
        bool trail;
    };
    const Case cases[] = {
        {0x00, false, false}, {0x3F, false, false}, {0x40, false, true}, {0x7E, false, true},
        {0x7F, false, false}, {0x80, false, true},  {0x81, true, true},  {0x9F, true, true},
        {0xA0, false, true},  {0xDF, false, true},  {0xE0, true, true},  {0xFC, true, true},
        {0xFD, false, false}, {0xFF, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLeadByte(c.byte), c.lead) << std::hex << int{c.byte};
        EXPECT_EQ(IsTrailByte(c.byte), c.trail) << std::hex << int{c.byte};
    }
}

}  // namespace
}  // namespace kakuren
