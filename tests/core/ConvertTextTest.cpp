/*
 * Tests text conversion in both directions, first on hand-written byte strings and then on random
 * ones. The hand-written cases run through ConvertText and the linear scan alike; once those agree
 * with the expectations, the scan serves as the reference for random tables and texts. Further
 * properties are that a permutation key can be undone from either side, and that a stream cut
 * anywhere gives the same bytes as one call. The random tests use fixed seeds, so a reported round
 * can be reached again by running the same test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "tests/support/FeedInPieces.h"
#include "tests/support/LinearConvert.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

using test::Hex;

using Convert = std::string (*)(const CCodeTable&, std::string_view, ConvertDirection);

constexpr auto kToCipher = ConvertDirection::ToCipher;
constexpr auto kToPlain = ConvertDirection::ToPlain;

// Every case runs through the fast path and through the linear scan, so the hand-written
// expectations hold the oracle honest too.
class ConvertTextCases : public ::testing::TestWithParam<Convert> {};

INSTANTIATE_TEST_SUITE_P(Both, ConvertTextCases,
                         ::testing::Values(&ConvertText, &oracle::LinearConvert),
                         [](const auto& info) {
                             // The index follows the order of the Values list, so swapping the two
                             // functions there would swap the test names as well.
                             return info.index == 0 ? std::string("Fast") : std::string("Linear");
                         });

TEST_P(ConvertTextCases, WorkedExample) {
    CCodeTable table;
    // A byte's position is its value minus 0x20, here 0x41. Word position 1 is 0x829F + 1 =
    // 0x82A0. The other partners stay 0, so the text may use only these two characters.
    table.m_bytePairs[0x61 - 0x20].cipher = 0x71;  // a -> q
    table.m_wordPairs[1].cipher = 0x834A;          // あ -> カ
    const Convert convert = GetParam();
    EXPECT_EQ(convert(table, "\x61\x82\xA0", kToCipher), "\x71\x83\x4A");
    EXPECT_EQ(convert(table, "\x71\x83\x4A", kToPlain), "\x61\x82\xA0");
}

// Each entry enciphers to the plain value of the next position, so expectations can be
// written down by hand; it is a permutation, so every case must also come back.
class ShiftKey {
public:
    // The modulo closes each ring: the last byte, 0x7F, goes to the space, and the last word,
    // 0x81AC, to 0x829F. Without it the last entry would have no partner and the key would not be
    // a permutation.
    ShiftKey() {
        for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k)
            table.m_bytePairs[k].cipher = BytePlainAt((k + 1) % CCodeTable::BYTE_PAIR_COUNT);
        for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
            table.m_wordPairs[k].cipher = WordPlainAt((k + 1) % CCodeTable::WORD_PAIR_COUNT);
    }
    // The table cannot be copied, so the tests keep the whole ShiftKey and pass this member by
    // reference.
    CCodeTable table;
};

TEST_P(ConvertTextCases, ShiftKeyBothWays) {
    struct Case {
        const char* name;
        std::string plain;
        std::string cipher;
    };
    using namespace std::string_literals;
    // In "a Z~" each byte moves up one, and ~ becomes 0x7F. A lead byte takes the next byte with
    // it even when that is no trail byte: in "\x82 a" the space stays a space and only the a
    // changes. In 0x88 0x82 0xA0 the pair is 0x88 0x82, so 0xA0 is left alone and 0x82A0 is never
    // seen. The s suffix keeps a string going past a zero byte.
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii", "a Z~", "b!["s + '\x7F'},
        {"0x7F is a member like any other", "\x7F", " "},
        {"line breaks and tabs", "\r\n\t", "\r\n\t"},
        {"other control bytes", "\x01\x1F"s + '\0', "\x01\x1F"s + '\0'},
        {"half-width katakana", "\xB1\xDF\xA1", "\xB1\xDF\xA1"},
        {"bytes that are neither", "\x80\xA0\xFD\xFE\xFF", "\x80\xA0\xFD\xFE\xFF"},
        {"kanji", "\x8A\xBF\x8E\x9A", "\x8A\xBF\x8E\x9A"},
        {"full-width space", "\x81\x40", "\x81\x40"},
        {"full-width digit and letter", "\x82\x4F\x82\x60", "\x82\x4F\x82\x60"},
        {"hiragana", "\x82\xA0", "\x82\xA1"},
        {"hiragana into katakana at the block end", "\x82\xF1", "\x83\x40"},
        {"katakana into symbols at the block end", "\x83\x96", "\x81\x41"},
        {"last symbol into the first hiragana", "\x81\xAC", "\x82\x9F"},
        {"just outside the blocks", "\x82\x9E\x82\xF2\x83\x3F\x83\x97\x81\xAD",
         "\x82\x9E\x82\xF2\x83\x3F\x83\x97\x81\xAD"},
        {"0x837F is looked up", "\x83\x7F", "\x83\x80"},
        {"0x817F is looked up", "\x81\x7F", "\x81\x80"},
        {"a character enciphered into 0x837F", "\x83\x7E", "\x83\x7F"},
        {"a character enciphered into 0x817F", "\x81\x7E", "\x81\x7F"},
        {"0x7F after other lead bytes is copied", "\x82\x7F\x88\x7F\xFC\x7F",
         "\x82\x7F\x88\x7F\xFC\x7F"},
        {"lead byte at the end", "a\x82", "b\x82"},
        {"lead byte followed by a space", "\x82 a", "\x82 b"},
        {"lead byte followed by a line break", "\x88\n", "\x88\n"},
        {"lead byte takes a lead byte along", "\x88\x82\xA0", "\x88\x82\xA0"},
        {"high lead bytes", "\xE0\x40\xFC\xFC\xFCz", "\xE0\x40\xFC\xFC\xFCz"},
        {"a sentence",
         "\x82\xA0\x81\x41"
         "a\x8A\xBF\r\n\x81\x40\x83\x4A\x81\x42",
         "\x82\xA1\x81\x42"
         "b\x8A\xBF\r\n\x81\x40\x83\x4B\x81\x43"},
    };
    const ShiftKey key;
    const Convert convert = GetParam();
    for (const Case& c : cases) {
        // Comparing hex makes a mismatch readable, since the raw bytes include control characters
        // and zeros.
        EXPECT_EQ(Hex(convert(key.table, c.plain, kToCipher)), Hex(c.cipher)) << c.name;
        EXPECT_EQ(Hex(convert(key.table, c.cipher, kToPlain)), Hex(c.plain)) << c.name;
    }
}

// Each case changes a few entries of a fresh table and converts one string. Enciphering emits
// whatever partner an entry holds, while deciphering has to find an entry whose partner equals the
// input.
TEST_P(ConvertTextCases, DamagedAndPartialTables) {
    struct Case {
        const char* name;
        void (*prepare)(CCodeTable&);
        ConvertDirection direction;
        std::string source;
        std::string expected;
    };
    using namespace std::string_literals;
    // Position 3 is 0x20 + 3, the #, and word position 5 is 0x829F + 5 = 0x82A4; each wins over
    // the later duplicate. In the third case only q has an owner, b, so x and both pairs vanish
    // and "bb" remains. A partner of 0x1234834A is emitted as 0x83 0x4A, but an incoming 0x834A
    // differs from the full 32-bit value and is dropped. 0xA5 and 0x8140 lie outside the code set,
    // so they are copied before any partner is compared.
    const Case cases[] = {
        {"duplicate byte: the lower position wins",
         [](CCodeTable& t) { t.m_bytePairs[10].cipher = t.m_bytePairs[3].cipher = 'x'; }, kToPlain,
         "x", "#"},
        {"duplicate word: the lower position wins",
         [](CCodeTable& t) { t.m_wordPairs[200].cipher = t.m_wordPairs[5].cipher = 0x82A0; },
         kToPlain, "\x82\xA0", "\x82\xA4"},
        {"values that no entry holds emit nothing",
         [](CCodeTable& t) { t.m_bytePairs['b' - 0x20].cipher = 'q'; }, kToPlain,
         "xq\x82\xA0q\x81\x7F", "bb"},
        {"an unassigned partner emits zero bytes", [](CCodeTable&) {}, kToCipher, "a\x82\xA0\r\n",
         "\0\0\0\r\n"s},
        {"only the low 16 bits of a partner are emitted",
         [](CCodeTable& t) { t.m_wordPairs[1].cipher = 0x1234834A; }, kToCipher, "\x82\xA0",
         "\x83\x4A"},
        {"a partner with high bits set is never found",
         [](CCodeTable& t) { t.m_wordPairs[1].cipher = 0x1234834A; }, kToPlain, "\x83\x4A", ""},
        {"a byte partner outside 0x20-0x7F is emitted",
         [](CCodeTable& t) { t.m_bytePairs['a' - 0x20].cipher = 0xA5; }, kToCipher, "a", "\xA5"},
        {"a byte partner outside 0x20-0x7F is never found",
         [](CCodeTable& t) { t.m_bytePairs['a' - 0x20].cipher = 0xA5; }, kToPlain, "\xA5", "\xA5"},
        {"a word partner outside the blocks is never found",
         [](CCodeTable& t) { t.m_wordPairs[1].cipher = 0x8140; }, kToPlain, "\x81\x40", "\x81\x40"},
    };
    const Convert convert = GetParam();
    for (const Case& c : cases) {
        // A new table for each case keeps one case's damage out of the next.
        CCodeTable table;
        c.prepare(table);
        EXPECT_EQ(Hex(convert(table, c.source, c.direction)), Hex(c.expected)) << c.name;
    }
}

// Byte strings biased towards the interesting paths: code-set pairs, the 0x7F trail byte,
// lead bytes before anything, lone lead bytes, values the table holds.
std::string RandomText(std::mt19937& rng, const CCodeTable& table) {
    const auto words = test::WordCodeSet();
    std::string text;
    // Zero tokens is possible, so empty text is tried too.
    const int tokens = static_cast<int>(rng() % 48);
    // Gives 0 to n - 1. n must not be 0.
    auto any = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    auto put = [&](std::uint32_t byte) { text += static_cast<char>(byte & 0xFF); };
    // High byte first, as the pair stands in text. Bits above the low 16 are lost in put.
    auto putCode = [&](std::uint32_t code) {
        put(code >> 8);
        put(code);
    };
    for (int i = 0; i < tokens; ++i) {
        switch (any(9)) {
            case 0:
                putCode(words[any(words.size())]);
                break;
            case 1:
                // A partner may have high bits set or be 0. Only its low half gets into the text,
                // so 0x1234834A yields 0x83 0x4A, a pair that looks like the partner but does not
                // equal it.
                putCode(table.m_wordPairs[any(CCodeTable::WORD_PAIR_COUNT)].cipher);
                break;
            case 2:
                putCode(any(2) ? 0x817F : 0x837F);
                break;
            case 3:
                put(0x81 + any(3));
                // Half of these end in 0x7F. After 0x81 or 0x83 that is a code of the set; after
                // 0x82 it is not.
                put(any(2) ? 0x7F : any(256));
                break;
            case 4:
                put(0x20 + any(96));
                break;
            case 5:
                put(table.m_bytePairs[any(CCodeTable::BYTE_PAIR_COUNT)].cipher);
                break;
            case 6:
                // The spans are 0x81 to 0x9F and 0xE0 to 0xFC. Whatever token follows supplies the
                // second byte, which shifts the pairing of the bytes after it; as the last token
                // it leaves a lead byte at the end.
                put(any(2) ? 0x81 + any(0x1F) : 0xE0 + any(0x1D));
                break;  // a lone lead
            case 7:
                put(any(2) ? '\n' : 0x7F);
                break;
            default:
                put(any(256));
                break;
        }
    }
    return text;
}

// A table of any kind: unassigned and duplicate partners, values outside the code set, high
// bits set, and now and then plain values that are not the code set's.
void FillRandomTable(CCodeTable& table, std::mt19937& rng) {
    // The same table is refilled round after round, so plain values changed in an earlier round
    // must be put back first.
    table.Reset();
    const auto words = test::WordCodeSet();
    auto any = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) {
        auto& cipher = table.m_bytePairs[k].cipher;
        switch (any(6)) {
            case 0:
                cipher = 0;
                break;
            case 1:
                // Copies from positions 0 to k, which makes a duplicate of an earlier partner. If
                // k itself is drawn, the partner stays 0 from the reset.
                cipher = table.m_bytePairs[any(k + 1)].cipher;
                break;
            case 2:
                cipher = static_cast<std::uint8_t>(any(256));
                break;
            default:
                cipher = static_cast<std::uint8_t>(0x20 + any(96));
                break;
        }
    }
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) {
        auto& cipher = table.m_wordPairs[k].cipher;
        switch (any(9)) {
            case 0:
                cipher = 0;
                break;
            case 1:
                cipher = table.m_wordPairs[any(k + 1)].cipher;
                break;
            case 2:
                cipher = static_cast<std::uint32_t>(rng());
                break;
            case 3:
                // The upper half is 1 to 0xFFFF, never 0, so this value has a valid code in its
                // low half and still equals no 16-bit code.
                cipher = words[any(words.size())] | (1 + any(0xFFFF)) << 16;
                break;
            case 4:
                cipher = any(0x10000);
                break;
            case 5:
                cipher = any(2) ? 0x817F : 0x837F;
                break;
            default:
                cipher = words[any(words.size())];
                break;
        }
    }
    // In about a quarter of the tables up to 20 entries of each kind get another plain value. Some
    // characters then have two entries and others none, so enciphering meets missing characters as
    // well.
    if (any(4) == 0) {
        for (int i = 0; i < 20; ++i) {
            table.m_bytePairs[any(CCodeTable::BYTE_PAIR_COUNT)].plain =
                static_cast<std::uint8_t>(0x20 + any(96));
            table.m_wordPairs[any(CCodeTable::WORD_PAIR_COUNT)].plain = words[any(words.size())];
        }
    }
}

// The output needs no more room than the source, because a character is replaced by one of the
// same width, copied or dropped. The buffer starts at that size and is cut to what was written.
std::string ConvertWhole(const TextConverter& converter, std::string_view source) {
    std::string out(source.size(), '\0');
    const auto r =
        converter.Convert(reinterpret_cast<const std::uint8_t*>(source.data()), source.size(), true,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    // With final set nothing may be held back, not even a lone lead byte.
    EXPECT_EQ(r.consumed, source.size());
    out.resize(r.written);
    return out;
}

// The converter is made after the table is filled and then serves ten texts, so one conversion
// must leave nothing behind that alters the next.
TEST(ConvertTextProperty, FastPathMatchesTheLinearScanOnAnyTable) {
    std::mt19937 rng(20240601);
    CCodeTable table;
    for (int round = 0; round < 1000; ++round) {
        FillRandomTable(table, rng);
        for (auto direction : {kToCipher, kToPlain}) {
            const TextConverter converter(table, direction);
            for (int i = 0; i < 10; ++i) {
                // Drawing on the table's own partners makes lookups succeed often; purely random
                // pairs would seldom hit one when deciphering.
                const std::string source = RandomText(rng, table);
                const std::string fast = ConvertWhole(converter, source);
                const std::string linear = oracle::LinearConvert(table, source, direction);
                ASSERT_TRUE(fast == linear)
                    << "round " << round << ", direction " << static_cast<int>(direction)
                    << "\nsource " << Hex(source) << "\nfast   " << Hex(fast) << "\nlinear "
                    << Hex(linear);
            }
        }
    }
}

// A permutation loses nothing in either direction, so the test also deciphers a text that was
// never enciphered and expects enciphering to restore it.
TEST(ConvertTextProperty, DecipheringGivesBackAnyTextUnderAPermutationKey) {
    std::mt19937 rng(77);
    CCodeTable table;
    for (int round = 0; round < 500; ++round) {
        test::FillRandomPermutation(table, rng);
        // The two codes that have no glyph go to real characters, so their way back is tried.
        test::GiveWord(table, static_cast<int>(rng() % 83), 0x817F);
        // This picks from positions 83 to 169, the call above from 0 to 82. The ranges do not
        // meet, so the two codes never compete for one entry.
        test::GiveWord(table, 83 + static_cast<int>(rng() % 87), 0x837F);
        const TextConverter toCipher(table, kToCipher);
        const TextConverter toPlain(table, kToPlain);
        for (int i = 0; i < 10; ++i) {
            const std::string text = RandomText(rng, table);
            const std::string cipher = ConvertWhole(toCipher, text);
            ASSERT_TRUE(ConvertWhole(toPlain, cipher) == text)
                << "round " << round << ", text " << Hex(text) << ", cipher " << Hex(cipher);
            const std::string plain = ConvertWhole(toPlain, text);
            ASSERT_TRUE(ConvertWhole(toCipher, plain) == text)
                << "round " << round << ", text " << Hex(text) << ", plain " << Hex(plain);
        }
    }
}

// Feeds `source` in pieces, carrying the unconsumed tail into the next call, as a stream would.
std::string ConvertInPieces(const TextConverter& converter, const std::string& source,
                            const std::vector<std::size_t>& cuts) {
    // Returning the consumed count lets the feeder put the unread tail in front of the next piece.
    // The last call is final, so nothing may be left over at the end.
    std::string result;
    const std::string left =
        test::FeedInPieces(source, cuts, [&](const std::string& pending, bool final) {
            std::string out(pending.size(), '\0');
            const auto r = converter.Convert(reinterpret_cast<const std::uint8_t*>(pending.data()),
                                             pending.size(), final,
                                             reinterpret_cast<std::uint8_t*>(out.data()));
            // Checked on each piece, because a piece has only as much room as it has bytes.
            EXPECT_LE(r.written, pending.size());
            result.append(out, 0, r.written);
            return std::optional<std::size_t>(r.consumed);
        });
    EXPECT_TRUE(left.empty());
    return result;
}

// The first call takes only the a, writes b and leaves 0x82 for the caller to offer again with
// more input. With final set no second byte can come, so 0x82 is copied as it is.
TEST(TextConverter, HoldsBackATrailingLeadByteUnlessFinal) {
    const ShiftKey key;
    const TextConverter converter(key.table, kToCipher);
    const std::uint8_t source[] = {'a', 0x82};
    std::uint8_t out[2] = {};

    auto r = converter.Convert(source, 2, false, out);
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_EQ(r.written, 1u);
    EXPECT_EQ(out[0], 'b');

    // The same two bytes go in from the start, not just the one left over: what was held back
    // stays with the caller.
    r = converter.Convert(source, 2, true, out);
    EXPECT_EQ(r.consumed, 2u);
    // Must hold before out[1] is read, or the check would see the initial zero.
    ASSERT_EQ(r.written, 2u);
    EXPECT_EQ(out[1], 0x82);
}

TEST(TextConverter, ConvertingInPiecesEqualsConvertingWhole) {
    std::mt19937 rng(99);
    CCodeTable table;
    for (int round = 0; round < 300; ++round) {
        FillRandomTable(table, rng);
        for (auto direction : {kToCipher, kToPlain}) {
            const TextConverter converter(table, direction);
            for (int i = 0; i < 4; ++i) {
                // Two texts joined put a token boundary in the middle, where a lead byte ending
                // the first half may pair with the start of the second.
                const std::string source = RandomText(rng, table) + RandomText(rng, table);
                std::vector<std::size_t> cuts;
                // A step of 0 repeats a cut and so gives an empty piece, and a first cut at 0
                // begins with one. Steps of at most 4 split many pairs between lead and trail
                // byte. An empty source has no cuts and goes through in one final call.
                for (std::size_t at = rng() % 5; at < source.size(); at += rng() % 5)
                    cuts.push_back(at);
                const std::string pieces = ConvertInPieces(converter, source, cuts);
                ASSERT_TRUE(pieces == ConvertWhole(converter, source))
                    << "round " << round << ", source " << Hex(source);
            }
        }
    }
}

}  // namespace
}  // namespace kakuren
