// The one-pass converters of UTF-8 and UTF-16 against the text pipeline in separate steps,
// with ill-formed sequences found by their definition: the same text out and the same stop,
// for every kernel the processor has; on text of every kind, invalid sequences included, whole
// and in random pieces, with valid and damaged keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "codec/UnicodeConverter.h"
#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "tests/support/FeedInPieces.h"
#include "tests/support/ReferencePipeline.h"
#include "tests/support/TestSupport.h"

namespace kakuren {

void PrintTo(ConvertKernel kernel, std::ostream* os) {
    *os << ConvertKernelName(kernel);
}

namespace {

template <typename Unit>
using Units = std::basic_string<Unit>;

// Where an ill-formed sequence is, how many units long (the maximal subpart of Unicode 3.9),
// and whether the end of the text cut off a character that it began.
struct IllFormed {
    std::size_t at;
    std::size_t length;
    bool cutOff;
    bool operator==(const IllFormed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const std::optional<IllFormed>& ill) {
    if (!ill) return os << "none";
    return os << "at " << ill->at << ", " << ill->length << " units, cut off " << ill->cutOff;
}

// By the table of well-formed sequences (Unicode 3.9, table 3-7), not by the codec's decoder.
std::optional<IllFormed> FirstIllFormed(const Units<std::uint8_t>& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t lead = text[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint8_t low = 0x80;  // the second byte's range; the others are 80..BF
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return IllFormed{i, 1, false};
        }
        std::size_t k = 1;
        while (k < length && i + k < text.size() && text[i + k] >= (k == 1 ? low : 0x80) &&
               text[i + k] <= (k == 1 ? high : 0xBF))
            ++k;
        if (k < length) return IllFormed{i, k, i + k == text.size()};
        i += length;
    }
    return std::nullopt;
}

std::optional<IllFormed> FirstIllFormed(const Units<char16_t>& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u < 0xD800 || u > 0xDFFF) continue;
        const bool high = u <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        return IllFormed{i, 1, high && i + 1 == text.size()};
    }
    return std::nullopt;
}

// Through the pipeline in steps, which lets each ill-formed sequence pass as U+FFFD.
template <typename Unit>
Units<Unit> Expected(const CCodeTable& table, const Units<Unit>& text, ConvertDirection direction) {
    if constexpr (sizeof(Unit) == 1) {
        const std::string out =
            reference::Convert(table, std::string(text.begin(), text.end()), direction);
        return Units<Unit>(out.begin(), out.end());
    } else {
        return reference::Convert(table, text, direction);
    }
}

// What a stream of calls gave.
template <typename Unit>
struct Streamed {
    Units<Unit> out;
    std::optional<IllFormed> stop;
    bool leftTooMuch = false;  // a call left more than a cut-off character for the next
    bool operator==(const Streamed&) const = default;
};

template <typename Unit>
std::ostream& operator<<(std::ostream& os, const Streamed<Unit>& streamed) {
    return os << streamed.out.size() << " units out, stopped " << streamed.stop
              << (streamed.leftTooMuch ? ", a call left too much" : "");
}

// Through a converter piece by piece, carrying what a call leaves unconsumed, until the end or
// an ill-formed sequence stops it.
template <typename Unit>
Streamed<Unit> Stream(UnicodeConverter<Unit>& converter, const Units<Unit>& text,
                      const std::vector<std::size_t>& cuts) {
    using Converter = UnicodeConverter<Unit>;
    Streamed<Unit> streamed;
    std::size_t done = 0;
    test::FeedInPieces(text, cuts, [&](const Units<Unit>& pending, bool final) {
        Units<Unit> out(Converter::MaxOutput(pending.size()), Unit{0});
        const auto r = converter.Convert(pending.data(), pending.size(), final, out.data());
        streamed.out.append(out, 0, r.written);
        if (r.invalid) {
            streamed.stop = IllFormed{done + r.consumed, r.invalidLength, r.cutOff};
            return std::optional<std::size_t>();
        }
        if (pending.size() - r.consumed > (final ? 0 : Converter::kMaxCarry))
            streamed.leftTooMuch = true;
        done += r.consumed;
        return std::optional<std::size_t>(r.consumed);
    });
    return streamed;
}

// What the stream must give: with Stop, the text up to its first ill-formed sequence, and the
// stop there; with Replace, the whole text.
template <typename Unit>
Streamed<Unit> ExpectedStream(const CCodeTable& table, const Units<Unit>& text,
                              ConvertDirection direction, OnInvalid onInvalid) {
    Streamed<Unit> expected;
    if (onInvalid == OnInvalid::Stop) expected.stop = FirstIllFormed(text);
    const std::size_t end = expected.stop ? expected.stop->at : text.size();
    expected.out = Expected(table, text.substr(0, end), direction);
    return expected;
}

// Text made of runs that the converters treat apart: ASCII long enough for vector blocks,
// kana, kanji and symbols, half-width forms, characters kept aside, the twins, the private
// characters of the format, and ill-formed sequences.
template <typename Unit>
Units<Unit> RandomText(std::mt19937& random, std::size_t tokens, bool illFormed) {
    static const std::vector<char32_t> kCharacters = {
        U'あ',     U'ん',     U'ァ',     U'ヶ',     U'、',     U'。',     U'〓',         U'「',
        U'漢',     U'字',     U'ｱ',      U'ﾟ',      U'\u3000', U'０',     U'Ａ',         U'\u301C',
        U'\u2212', U'\u00A2', U'\u2014', U'\uFF5E', U'\uF8F0', U'\uF8F1', U'\uE000',     U'\u00A7',
        U'\u00A5', U'\u203E', U'é',      U'\uFEFF', U'\uFFFD', U'\uFFFF', U'\U0001F600', U'仝',
        U'一',     U'上',     U'※',      U'→',      U'○',      U'♀',      U'―',          U'…'};
    static const std::vector<std::string> kIllFormed8 = {
        "\xFF",         "\x80",         "\xE3\x81",
        "\xC0\xAF",     "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xF0\x9F\x98", "\xE0\x9F\xBF", "\xED\xBF\xBF",
        "\xC1\xBF",     "\xC2"};
    static const std::vector<std::u16string> kIllFormed16 = {u"\xD83D", u"\xDE00"};
    Units<Unit> text;
    const auto put = [&](const std::string& piece) {
        if constexpr (sizeof(Unit) == 1)
            text.append(reinterpret_cast<const Unit*>(piece.data()), piece.size());
        else
            text += reference::Utf16FromUtf8(piece);
    };
    for (std::size_t i = 0; i < tokens; ++i) {
        const unsigned kind = random() % 10;
        if (kind < 3) {
            std::string run(1 + random() % (kind == 0 ? 200 : 6), ' ');
            for (char& c : run)
                c = static_cast<char>(random() % 9 == 0 ? random() % 0x80 : 0x20 + random() % 0x5F);
            put(run);
        } else if (kind < 9) {
            put(reference::Utf8Of(kCharacters[random() % kCharacters.size()]));
        } else if (illFormed) {
            if constexpr (sizeof(Unit) == 1)
                put(kIllFormed8[random() % kIllFormed8.size()]);
            else
                text += kIllFormed16[random() % kIllFormed16.size()];
        }
    }
    return text;
}

// 0: generated; 1: a permutation; 2: damaged, many partners a lead byte or anything at all.
void RandomKey(CCodeTable& table, std::mt19937& random, int kind) {
    if (kind == 0) {
        test::Mt15Source source(random());
        table.GenerateKey(source);
        return;
    }
    test::FillRandomPermutation(table, random);
    if (kind == 1) return;
    for (auto& pair : table.m_bytePairs) {
        if (random() % 3 == 0)
            pair.cipher =
                static_cast<std::uint8_t>(random() % 2 ? 0x81 + random() % 0x1F : random());
    }
    for (auto& pair : table.m_wordPairs) {
        if (random() % 3 == 0)
            pair.cipher = random() % 2 ? 0x81 + random() % 0x1F : random() & 0xFFFF;
    }
}

class UnicodeConverterKernels : public ::testing::TestWithParam<ConvertKernel> {
protected:
    void SetUp() override {
        const auto supported = SupportedConvertKernels();
        if (std::find(supported.begin(), supported.end(), GetParam()) == supported.end())
            GTEST_SKIP() << "this processor lacks " << ConvertKernelName(GetParam());
    }

    template <typename Unit>
    void ExpectAsTheSteps(int rounds, std::uint32_t seed) {
        ExpectAsTheSteps<Unit>(rounds, seed, [](std::mt19937& random, int round) {
            return RandomText<Unit>(random, round % 7 == 0 ? 3000 : 60, round % 4 != 0);
        });
    }

    // makeText(random, round) gives each round's text.
    template <typename Unit, typename MakeText>
    void ExpectAsTheSteps(int rounds, std::uint32_t seed, MakeText makeText) {
        std::mt19937 random(seed);
        for (int round = 0; round < rounds; ++round) {
            CCodeTable table;
            RandomKey(table, random, round % 3);
            const Units<Unit> text = makeText(random, round);
            std::vector<std::size_t> cuts;
            const std::size_t step = 1 + random() % 300;
            for (std::size_t at = random() % step; at < text.size(); at += 1 + random() % step)
                cuts.push_back(at);
            for (const auto direction : {ConvertDirection::ToCipher, ConvertDirection::ToPlain}) {
                const TextConverter converter(table, direction, GetParam());
                for (const OnInvalid onInvalid : {OnInvalid::Stop, OnInvalid::Replace}) {
                    const Streamed<Unit> expected =
                        ExpectedStream(table, text, direction, onInvalid);
                    // A stream that ended or stopped leaves nothing behind: one converter
                    // serves both ways of cutting the text.
                    UnicodeConverter<Unit> now(converter, onInvalid);
                    for (const std::vector<std::size_t>* pieces : {&cuts, &kWhole}) {
                        ASSERT_EQ(Stream<Unit>(now, text, *pieces), expected)
                            << "round " << round << ", direction " << static_cast<int>(direction)
                            << ", replacing " << (onInvalid == OnInvalid::Replace) << ", in "
                            << pieces->size() + 1 << " pieces, kernel "
                            << ConvertKernelName(converter.kernel());
                    }
                }
            }
        }
    }

    static inline std::vector<std::size_t> kWhole;
};

INSTANTIATE_TEST_SUITE_P(Each, UnicodeConverterKernels,
                         ::testing::Values(ConvertKernel::Portable, ConvertKernel::Avx2,
                                           ConvertKernel::Avx512Vbmi),
                         [](const auto& info) {
                             return std::string(ConvertKernelName(info.param));
                         });

TEST_P(UnicodeConverterKernels, Utf8AsTheSteps) {
    ExpectAsTheSteps<std::uint8_t>(60, 1901);
}

TEST_P(UnicodeConverterKernels, Utf16AsTheSteps) {
    ExpectAsTheSteps<char16_t>(60, 1902);
}

// Japanese text goes through blocks of 64 bytes, which end before anything but ASCII and
// three-byte characters, and before a character that the block cuts off: some of each, and
// characters of every kind of page, at every place in a block. Long enough that the converter
// makes its blocks' tables part of the way through.
TEST_P(UnicodeConverterKernels, MostlyJapaneseAsTheSteps) {
    static const std::vector<std::string> kJapanese = {"あ", "ン", "漢",     "字", "「",
                                                       "」", "、", "。",     "ー", "０",
                                                       "Ａ", "ｱ",  "\u3000", "〒", "ヴ"};
    static const std::vector<std::string> kRare = {"―",
                                                   "※",
                                                   "…",
                                                   "仝",
                                                   "×",
                                                   "§",
                                                   "é",
                                                   "\U0001F600",
                                                   "\u0800",
                                                   "한",
                                                   "\uFFFD",
                                                   "\uF8F0",
                                                   "\x80",
                                                   "\xE3\x81",
                                                   "\xED\xA0\x80",
                                                   "\xE0\x9F\xBF",
                                                   "\xC0\xAF",
                                                   "\xF0\x9F\x98"};
    ExpectAsTheSteps<std::uint8_t>(12, 1903, [](std::mt19937& random, int round) {
        std::string text;
        while (text.size() < 6000) {
            const unsigned kind = random() % 64;
            if (kind < 6) {
                text.append(1 + random() % 40, static_cast<char>(0x20 + random() % 0x5F));
            } else if (kind == 6 && round % 2 == 0) {
                text += kRare[random() % kRare.size()];  // ill-formed ones too, every other round
            } else if (kind == 7) {
                text += kRare[random() % 12];
            } else {
                text += kJapanese[random() % kJapanese.size()];
            }
        }
        return Units<std::uint8_t>(text.begin(), text.end());
    });
}

// Long runs of ASCII go through vector blocks: a key's single bytes come out of them exactly
// as they come out of the steps one by one, up to the block that holds anything else.
TEST_P(UnicodeConverterKernels, AsciiRunsThroughEveryKeyByte) {
    std::mt19937 random(3);
    CCodeTable table;
    RandomKey(table, random, 0);
    std::string ascii;
    for (int i = 0; i < 700; ++i) ascii += static_cast<char>(i % 0x80);
    for (const auto direction : {ConvertDirection::ToCipher, ConvertDirection::ToPlain}) {
        const TextConverter converter(table, direction, GetParam());
        for (std::size_t at : {0, 1, 63, 64, 65, 100, 699}) {
            std::string text = ascii;
            text.insert(at, "あ");
            const std::string expected = reference::Convert(table, text, direction);
            EXPECT_EQ(ConvertUnicodeText(converter, text), expected) << "あ at " << at;
            EXPECT_EQ(ConvertUnicodeText(converter, reference::Utf16FromUtf8(text)),
                      reference::Utf16FromUtf8(expected))
                << "あ at " << at;
        }
    }
}

// A converter reused after a text that was left unfinished, here with a lead byte held for the
// character after it, starts the next text clean once restarted.
TEST(UnicodeConverter, RestartForgetsAnUnfinishedText) {
    CCodeTable table;
    test::Mt15Source source(5);
    table.GenerateKey(source);
    table.m_bytePairs['a' - 0x20].cipher = 0x82;  // damaged: 'a' enciphers to a lead byte
    const TextConverter converter(table, ConvertDirection::ToCipher);
    const std::string first = "xa";
    const std::string next = "bcあ";
    const std::string expected = ConvertUnicodeText(converter, next);
    for (const bool restart : {false, true}) {
        Utf8Converter utf8(converter);
        std::string out(Utf8Converter::MaxOutput(first.size() + next.size()), '\0');
        auto* o = reinterpret_cast<std::uint8_t*>(out.data());
        utf8.Convert(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(), false, o);
        if (restart) utf8.Restart();
        const auto r =
            utf8.Convert(reinterpret_cast<const std::uint8_t*>(next.data()), next.size(), true, o);
        // Without a restart the held byte pairs with the next text's first: the test sees it.
        EXPECT_EQ(out.substr(0, r.written) == expected, restart);
    }
}

}  // namespace
}  // namespace kakuren
