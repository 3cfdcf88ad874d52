/*
 * Checks the key table, the code set behind it and the maps derived from it against an oracle that
 * describes the code page separately. The tests bring a table to a known state by construction,
 * Reset or GenerateKey, or write its public pairs directly to get partial and spoilt states. The
 * longest test climbs from byte classes to code set to ConvertMaps, so a disagreement shows at the
 * lowest layer it touches. Order counts as much as content, because a pair is identified by its
 * position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/CodeTable.h"
#include "core/ConvertMaps.h"
#include "tests/support/CodePageOracle.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

// There is one key per window, handed round by reference; a copy would be a second key.
static_assert(!std::is_copy_constructible_v<CCodeTable>);
static_assert(!std::is_copy_assignable_v<CCodeTable>);
// 96 is the bytes 0x20 to 0x7F. 278 is three blocks of codes laid end to end: 83 + 87 + 108.
static_assert(CCodeTable::BYTE_PAIR_COUNT == 96 && CCodeTable::WORD_PAIR_COUNT == 278);
static_assert(std::tuple_size_v<decltype(CCodeTable::m_bytePairs)> == 96);
static_assert(std::tuple_size_v<decltype(CCodeTable::m_wordPairs)> == 278);

// A cipher of 0 means that no partner is assigned yet, so a reset table has its full plain column
// with zeros beside it.
void ExpectResetState(const CCodeTable& table) {
    const auto bytes = oracle::ByteCodeSet();
    const auto words = oracle::WordCodeSet();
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
    // Positions 0 to 82 hold 0x829F to 0x82F1, so the next block starts at 83. No gap is left at
    // trail byte 0x7F: 0x8340 + 63 is 0x837F, at position 83 + 63 = 146.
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
    // The plain values are spoilt too, since a Reset that only cleared the partners would
    // otherwise pass.
    for (auto& pair : table.m_bytePairs) pair.plain = 0xFF;
    for (auto& pair : table.m_wordPairs) pair = {0xFFFFFFFF, 0xFFFFFFFF};

    table.Reset();
    ExpectResetState(table);
}

TEST(CodeTable, HasKeyLooksOnlyAtThePartnerOfTheSpace) {
    CCodeTable table;
    // Position 0 is the space, 0x20. Its partner alone makes a key, though the other 373 are still
    // 0.
    table.m_bytePairs[0].cipher = 0x41;
    EXPECT_TRUE(table.HasKey());

    // Now the reverse: everything else is filled, and a zero at position 0 still means no key.
    for (auto& pair : table.m_bytePairs) pair.cipher = 0x55;
    for (auto& pair : table.m_wordPairs) pair.cipher = 0x82A0;
    table.m_bytePairs[0].cipher = 0;
    EXPECT_FALSE(table.HasKey());
}

// Core's byte classes, code set and lookup rows against the code page oracle, written apart
// from them, on every value: a fault in either shows here.
TEST(CodeTable, CodeSetAndByteClassesAgreeWithTheOracle) {
    for (unsigned b = 0; b < 0x100; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(IsLeadByte(byte), oracle::IsLead(byte)) << std::hex << b;
        EXPECT_EQ(IsTrailByte(byte), oracle::IsTrail(byte)) << std::hex << b;
    }

    std::vector<std::uint32_t> members;
    // Going past 0xFFFF shows that a code is not judged by its low 16 bits: 0x82A0 is a member,
    // 0x182A0 is not.
    for (std::uint32_t code = 0; code < 0x20000; ++code) {
        ASSERT_EQ(IsWordCode(code), oracle::IsWordMember(code)) << std::hex << code;
        if (IsWordCode(code)) members.push_back(code);
    }
    // The scan above collects in ascending order, while the code set puts the 0x82 block first and
    // the 0x81 block last.
    auto expected = oracle::WordCodeSet();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(members, expected);

    const auto bytes = oracle::ByteCodeSet();
    const auto words = oracle::WordCodeSet();
    // The sizes must hold before the loops below index both lists by position.
    ASSERT_EQ(bytes.size(), std::size_t{BYTE_CODE_COUNT});
    ASSERT_EQ(words.size(), std::size_t{WORD_CODE_COUNT});
    for (int k = 0; k < BYTE_CODE_COUNT; ++k) EXPECT_EQ(BytePlainAt(k), bytes[k]) << k;
    for (int k = 0; k < WORD_CODE_COUNT; ++k) EXPECT_EQ(WordPlainAt(k), words[k]) << k;
    EXPECT_EQ(words[codeset::HIRAGANA_FIRST], oracle::kWordBlocks[0].first);
    EXPECT_EQ(words[codeset::KATAKANA_FIRST], oracle::kWordBlocks[1].first);
    EXPECT_EQ(words[codeset::SYMBOLS_FIRST], oracle::kWordBlocks[2].first);
    EXPECT_EQ(UNSHOWN_SYMBOL_CODE, oracle::kUnshownSymbol);
    EXPECT_EQ(UNSHOWN_KATAKANA_CODE, oracle::kUnshownKatakana);

    // The conversion's rows: lead 0x81 + row, a run of kRowLength trail bytes from
    // kRowFirstTrail, are the blocks.
    for (int row = 0; row < ConvertMaps::kWordRows; ++row) {
        // For row 0 this gives 0x81 << 8 | 0x41 = 0x8141, and a length of 108 ends the run at
        // 0x81AC.
        const std::uint32_t first =
            (ConvertMaps::kFirstWordLead + row) << 8 | ConvertMaps::kRowFirstTrail[row];
        const std::uint32_t last = first + ConvertMaps::kRowLength[row] - 1;
        // Counting matches, rather than stopping at one, also catches a block listed twice.
        int blocks = 0;
        for (const oracle::CodeBlock& block : oracle::kWordBlocks)
            blocks += block.first == first && block.last == last;
        EXPECT_EQ(blocks, 1) << "row " << row;
    }

    // And so do the maps that a key's converters are made of: bytes outside the code set, and
    // pairs of other leads or outside the blocks, are copied.
    CCodeTable table;
    test::Mt15Source random(11);
    table.GenerateKey(random);
    for (const ConvertDirection direction :
         {ConvertDirection::ToCipher, ConvertDirection::ToPlain}) {
        const ConvertMaps maps(table, direction);
        for (unsigned b = 0; b < 0x100; ++b) {
            const auto kind = oracle::KindOf(static_cast<std::uint8_t>(b));
            const std::int16_t action = maps.byteMap[b];
            if (kind == oracle::ByteKind::Lead) {
                EXPECT_EQ(action, ConvertMaps::kLeadByte) << std::hex << b;
            } else if (kind == oracle::ByteKind::Other) {
                EXPECT_EQ(action, static_cast<std::int16_t>(b)) << std::hex << b;
            } else {
                // A member must map to a member: a result outside 0x20 to 0x7F could not be looked
                // up on the way back.
                EXPECT_GE(action, 0x20) << std::hex << b;
                EXPECT_LE(action, 0x7F) << std::hex << b;
            }
        }
        for (int i = 0; i < ConvertMaps::kWordRows * 256; ++i) {
            // The scan starts at 0x8100 and takes all 256 second bytes of each row, including
            // those that are no valid trail byte.
            const std::uint32_t code = (ConvertMaps::kFirstWordLead << 8) + i;
            const std::uint32_t out = maps.pairMap[ConvertMaps::PairIndex(
                static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code))];
            if (oracle::IsWordMember(code))
                EXPECT_TRUE(oracle::IsWordMember(out)) << std::hex << code;
            else
                EXPECT_EQ(out, code) << std::hex << code;
        }
    }
}

TEST(CodeTable, ByteClassBoundaries) {
    struct Case {
        std::uint8_t byte;
        bool lead;
        bool trail;
    };
    // The cases sit on both sides of each edge. Lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC;
    // trail bytes are 0x40 to 0xFC with a hole at 0x7F. So 0x80 and 0xA0 can end a pair but not
    // begin one.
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
