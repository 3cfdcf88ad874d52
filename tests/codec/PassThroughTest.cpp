// Which characters a conversion leaves as they are: the predicate held to the real pipeline
// over every character of the BMP and several keys, and the runs a pane marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codec/PassThrough.h"
#include "codec/UnicodeConverter.h"
#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "tests/support/CodecSteps.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

// Every unit of the BMP but the surrogates, in random order, then pairs for characters above
// it, through the one-pass converter with each of several keys, both ways: a unit counts as
// left alone when every key left it as it was. Generated keys pair no character with itself,
// the random permutations do now and then, which widens what one key leaves alone but not what
// all of them do: the predicate must be exactly that intersection.
TEST(PassThrough, IsWhatEveryKeyLeavesAlone) {
    std::mt19937 rng(2024);
    std::u16string text;
    for (char32_t u = 0; u < 0x10000; ++u)
        if (u < 0xD800 || u > 0xDFFF) text += static_cast<char16_t>(u);
    std::shuffle(text.begin(), text.end(), rng);
    for (int k = 0; k < 200; ++k) {
        const char32_t c = 0x10000 + rng() % 0x100000;
        const auto at = static_cast<std::ptrdiff_t>(rng() % text.size());
        const char16_t pair[2] = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                                  static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
        text.insert(text.begin() + at, pair, pair + 2);
    }

    std::vector<bool> unchanged(text.size(), true);
    int fixedPoints = 0;
    for (int k = 0; k < 4; ++k) {
        CCodeTable table;
        if (k < 2) {
            test::Mt15Source random(static_cast<std::uint32_t>(100 + k));
            table.GenerateKey(random);
        } else {
            test::FillRandomPermutation(table, rng);
            fixedPoints += CountFixedPoints(table);
        }
        for (const auto direction : {ConvertDirection::ToCipher, ConvertDirection::ToPlain}) {
            const std::u16string out = ConvertUnicodeText(TextConverter(table, direction), text);
            // Each unit of the BMP comes out as one unit, so the two line up.
            ASSERT_EQ(out.size(), text.size());
            for (std::size_t i = 0; i < text.size(); ++i)
                if (out[i] != text[i]) unchanged[i] = false;
        }
    }
    ASSERT_GT(fixedPoints, 0) << "no key left a character of the code set readable";

    int passing = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        ASSERT_EQ(PassesThrough(text[i]), unchanged[i])
            << "U+" << std::hex << static_cast<unsigned>(text[i]);
        passing += unchanged[i] ? 1 : 0;
    }
    // The code set is 374 codes; the six typed twins and the codes that CP932 cannot show are
    // enciphered too, reached from characters of their own.
    EXPECT_EQ(static_cast<int>(text.size()) - passing, 374 + 6);
}

TEST(PassThrough, WhatAPaneShows) {
    struct Case {
        const char* name;
        char32_t c;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"kanji", U'漢', true},
        {"full-width letter", U'Ａ', true},
        {"full-width digit", U'９', true},
        {"half-width katakana", U'ｱ', true},
        {"line feed", U'\n', true},
        {"full-width space", U'\u3000', true},
        {"above the BMP", U'𠀋', true},
        {"yen sign, which CP932 lacks", U'¥', true},
        {"ASCII letter", U'a', false},
        {"space", U' ', false},
        {"DEL", U'\x7F', false},
        {"hiragana", U'あ', false},
        {"katakana", U'ヴ', false},
        {"ideographic comma", U'、', false},
        {"typed wave dash", U'\u301C', false},
    };
    for (const Case& c : cases) EXPECT_EQ(CharacterPassesThrough(c.c), c.passes) << c.name;
}

// Runs are maximal, in order, and cover exactly the units that pass through (and, with Skip,
// are no blank or control character).
TEST(PassThrough, RunsCoverExactlyTheMarkedUnits) {
    const std::u16string alphabet = u"漢字Ａｱあアa 　\n\t、\xD842\xDC0B¥";
    std::mt19937 rng(7);
    for (int trial = 0; trial < 2000; ++trial) {
        std::u16string text;
        const int length = static_cast<int>(rng() % 24);
        for (int k = 0; k < length; ++k) text += alphabet[rng() % alphabet.size()];
        for (const Blanks blanks : {Blanks::Skip, Blanks::Include}) {
            std::vector<bool> covered(text.size(), false);
            std::size_t end = 0;
            bool first = true;
            for (const PassThroughRun& run : PassThroughRuns(text, blanks)) {
                ASSERT_GT(run.length, 0u);
                if (!first) {
                    ASSERT_GT(run.start, end) << "runs that touch are one run";
                }
                first = false;
                ASSERT_LE(run.start + run.length, text.size());
                for (std::size_t i = run.start; i < run.start + run.length; ++i) covered[i] = true;
                end = run.start + run.length;
            }
            for (std::size_t i = 0; i < text.size(); ++i) {
                const bool marked = PassesThrough(text[i]) &&
                                    !(blanks == Blanks::Skip && IsBlankOrControl(text[i]));
                ASSERT_EQ(covered[i], marked) << "unit " << i;
            }
        }
    }
    const auto runs = PassThroughRuns(u"漢字　かな𠀋\n", Blanks::Skip);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, 0u);
    EXPECT_EQ(runs[0].length, 2u);
    EXPECT_EQ(runs[1].start, 5u);
    EXPECT_EQ(runs[1].length, 2u);
    const auto whole = PassThroughRuns(u"漢字　𠀋\n", Blanks::Include);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].length, 6u);
}

}  // namespace
}  // namespace kakuren
