// Each vector kernel against the portable loop, call by call: the same bytes consumed, the same
// bytes written, nothing written past the room it was given; on random bytes, lead-heavy
// bytes, mostly ASCII, real text and stretches of each kind of block, whole and in random
// pieces, with keys both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "tests/support/FeedInPieces.h"
#include "tests/support/LinearConvert.h"
#include "tests/support/Recode.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

using test::Hex;

}  // namespace

void PrintTo(ConvertKernel kernel, std::ostream* os) {
    *os << ConvertKernelName(kernel);
}

namespace {

bool IsSupported(ConvertKernel kernel) {
    const auto supported = SupportedConvertKernels();
    return std::find(supported.begin(), supported.end(), kernel) != supported.end();
}

// What one call of Convert did.
struct Call {
    std::size_t consumed;
    std::size_t written;
    std::string out;
    bool operator==(const Call&) const = default;
};

constexpr std::size_t kGuard = 96;
constexpr std::uint8_t kGuardByte = 0xCC;

Call ConvertOnce(const TextConverter& converter, std::string_view source, bool final) {
    // Room for exactly source.size() bytes, then a guard that must stay as it was.
    std::vector<std::uint8_t> out(source.size() + kGuard, kGuardByte);
    const auto r = converter.Convert(reinterpret_cast<const std::uint8_t*>(source.data()),
                                     source.size(), final, out.data());
    for (std::size_t i = source.size(); i < out.size(); ++i) {
        if (out[i] != kGuardByte) {
            ADD_FAILURE() << "written past the room given, at " << i - source.size();
            break;
        }
    }
    return {r.consumed, r.written, std::string(out.begin(), out.begin() + r.written)};
}

// Through the converter piece by piece, carrying what a call leaves unconsumed, as a stream
// does; the cuts are offsets into text. Every call is recorded.
std::vector<Call> Stream(const TextConverter& converter, const std::string& text,
                         const std::vector<std::size_t>& cuts) {
    std::vector<Call> calls;
    test::FeedInPieces(text, cuts, [&](const std::string& pending, bool final) {
        calls.push_back(ConvertOnce(converter, pending, final));
        return std::optional<std::size_t>(calls.back().consumed);
    });
    return calls;
}

std::string Joined(const std::vector<Call>& calls) {
    std::string all;
    for (const Call& call : calls) all += call.out;
    return all;
}

// Prose with kana, kanji, symbols, full-width and half-width forms, ASCII and line breaks.
const std::string& RealText() {
    static const std::string text = test::ToCp932(
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\r\n"
        "【お知らせ】本日のメニュー：カレーライス ￥６８０、ｶﾚｰﾗｲｽ(大盛り)＋１００円。※売り切れの"
        "際はご容赦ください。問い合わせは内線1234まで。\n"
        "東京都千代田区丸の内１－２－３　〒100-0005　Tel. 03-1234-5678　「ヴァイオリン」と"
        "「バイオリン」、どちらが正しい？――どちらも正しい。\n"
        "The quick brown fox jumps over the lazy dog; C:\\Users\\kakuren\\CODE.TBL ~ 10:00\n"
        "会議の議事録：参加者は田中、鈴木、佐藤の三名。次回は来週水曜日、10:00～11:30。\n");
    return text;
}

enum class Kind { RandomBytes, LeadHeavy, MostlyAscii, Real, Stretches };

std::string MakeText(Kind kind, std::size_t size, std::mt19937& rng) {
    auto any = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    std::string text;
    switch (kind) {
        case Kind::RandomBytes:
            while (text.size() < size) text += static_cast<char>(any(256));
            break;
        case Kind::LeadHeavy:
            // Long runs of lead-valued bytes, whose pairing depends on where the run began.
            while (text.size() < size) {
                const std::uint32_t r = any(10);
                if (r < 6)
                    text += static_cast<char>(r < 3 ? 0x81 + any(3) : 0x81 + any(0x1F));
                else if (r < 7)
                    text += static_cast<char>(0xE0 + any(0x1D));
                else if (r < 9)
                    text += static_cast<char>(0x40 + any(0xBD));
                else
                    text += static_cast<char>(any(256));
            }
            break;
        case Kind::MostlyAscii: {
            const auto words = oracle::WordCodeSet();
            static const char kSpecial[] = {'\x80', '\xA0', '\xFD', '\xFE', '\xFF', '\x7F'};
            while (text.size() < size) {
                const std::uint32_t r = any(100);
                if (r < 90) {
                    text += static_cast<char>(r < 5 ? '\n' : 0x20 + any(0x5F));
                } else if (r < 96) {
                    const std::uint32_t code = words[any(static_cast<std::uint32_t>(words.size()))];
                    text += static_cast<char>(code >> 8);
                    text += static_cast<char>(code);
                } else if (r < 98) {
                    text += static_cast<char>(0x88 + any(0x18));  // a kanji
                    text += static_cast<char>(0x40 + any(0xBD));
                } else {
                    text += kSpecial[any(sizeof kSpecial)];
                }
            }
            break;
        }
        case Kind::Stretches: {
            // Stretches of pairs alone, of ASCII alone and of real text, long enough that whole
            // blocks of each kind occur at every offset; the pairs have every lead byte and
            // every trail byte, ASCII-valued and lead-valued ones too.
            const std::string& prose = RealText();
            while (text.size() < size) {
                const std::uint32_t length = 1 + any(300);
                switch (any(3)) {
                    case 0:
                        for (std::uint32_t k = 0; k < length; ++k) {
                            const std::uint32_t lead =
                                any(5) < 3 ? 0x81 + any(3) : 0x84 + any(0x1C);
                            text += static_cast<char>(any(6) == 0 ? 0xE0 + any(0x1D) : lead);
                            text += static_cast<char>(0x40 + any(0xBD));
                        }
                        break;
                    case 1:
                        for (std::uint32_t k = 0; k < length; ++k)
                            text += static_cast<char>(any(10) == 0 ? '\n' : 0x20 + any(0x60));
                        break;
                    default: {
                        const std::size_t at = any(static_cast<std::uint32_t>(prose.size()));
                        text += prose.substr(at, length);
                        break;
                    }
                }
            }
            break;
        }
        case Kind::Real: {
            const std::string& prose = RealText();
            // From anywhere, the middle of a character too.
            std::size_t at = any(static_cast<std::uint32_t>(prose.size()));
            while (text.size() < size) {
                text += prose[at];
                at = (at + 1) % prose.size();
            }
            break;
        }
    }
    text.resize(size);
    return text;
}

std::vector<std::size_t> RandomCuts(std::size_t size, std::mt19937& rng) {
    std::vector<std::size_t> cuts;
    const std::uint32_t step = 1 + rng() % 100;
    for (std::size_t at = rng() % step; at < size; at += 1 + rng() % step) cuts.push_back(at);
    return cuts;
}

// Arbitrary partners with the plain column intact: enciphering still finds every character,
// so nothing is dropped, but what comes out is anything, lead bytes and zero bytes included.
void FillArbitraryPartners(CCodeTable& table, std::mt19937& rng) {
    table.Reset();
    for (auto& pair : table.m_bytePairs) pair.cipher = static_cast<std::uint8_t>(rng());
    for (auto& pair : table.m_wordPairs) pair.cipher = rng() % 3 == 0 ? rng() : rng() & 0xFFFF;
}

class ConvertKernelTest : public ::testing::TestWithParam<ConvertKernel> {
protected:
    void SetUp() override {
        if (!IsSupported(GetParam()))
            GTEST_SKIP() << "this processor lacks " << ConvertKernelName(GetParam());
    }

    // The kernel under test and the portable loop agree on the text, whole and in pieces.
    void ExpectSameAsPortable(const CCodeTable& table, ConvertDirection direction,
                              const std::vector<std::string>& texts, std::mt19937& rng) {
        const TextConverter kernel(table, direction, GetParam());
        const TextConverter portable(table, direction, ConvertKernel::Portable);
        ASSERT_EQ(kernel.kernel(), GetParam());
        for (const std::string& text : texts) {
            const std::vector<std::size_t> whole;
            const std::vector<std::size_t> cuts = RandomCuts(text.size(), rng);
            for (const auto* pieces : {&whole, &cuts}) {
                const auto expected = Stream(portable, text, *pieces);
                const auto actual = Stream(kernel, text, *pieces);
                ASSERT_TRUE(actual == expected)
                    << "text " << Hex(text) << "\nportable " << Hex(Joined(expected))
                    << "\nkernel   " << Hex(Joined(actual)) << "\nin " << pieces->size() + 1
                    << " pieces";
            }
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Vector, ConvertKernelTest,
                         ::testing::Values(ConvertKernel::Avx2, ConvertKernel::Avx512Vbmi),
                         [](const auto& info) {
                             return std::string(ConvertKernelName(info.param));
                         });

TEST_P(ConvertKernelTest, MatchesThePortableLoopOnRandomInputs) {
    std::mt19937 rng(1903);
    ASSERT_FALSE(RealText().empty()) << "iconv has no CP932";
    CCodeTable table;
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> texts;
        for (Kind kind :
             {Kind::RandomBytes, Kind::LeadHeavy, Kind::MostlyAscii, Kind::Real, Kind::Stretches}) {
            for (std::size_t size :
                 {std::size_t{0}, std::size_t{1}, rng() % 70, rng() % 300, 600 + rng() % 3000}) {
                texts.push_back(MakeText(kind, size, rng));
            }
        }
        // Long enough for a kernel that works through runs of blocks to reach several.
        if (round % 4 == 0) texts.push_back(MakeText(Kind::Stretches, 9000 + rng() % 9000, rng));
        if (round % 3 == 2)
            FillArbitraryPartners(table, rng);
        else
            test::FillRandomPermutation(table, rng);
        for (const auto direction : {ConvertDirection::ToCipher, ConvertDirection::ToPlain}) {
            // Arbitrary partners drop characters on the way back; that is the next test's.
            if (round % 3 == 2 && direction == ConvertDirection::ToPlain) continue;
            ExpectSameAsPortable(table, direction, texts, rng);
            if (HasFailure()) return;
        }
    }
}

// A run of lead-valued bytes pairs up from its first byte, wherever it begins and however
// far it reaches into the blocks that follow.
TEST_P(ConvertKernelTest, RunsOfLeadValuedBytesPairFromTheirFirst) {
    std::mt19937 rng(7);
    CCodeTable table;
    test::FillRandomPermutation(table, rng);
    std::vector<std::string> texts;
    for (std::size_t offset = 0; offset < 70; ++offset) {
        for (std::size_t run = 1; run < 140; ++run) {
            // 0x82 0x82 is no code of the code set, 0x82 0xA0 is: which byte leads shows.
            texts.push_back(std::string(offset, 'a') + std::string(run, '\x82') + "\xA0\x82\xA0 z" +
                            std::string(offset % 7, '\x83'));
        }
    }
    ExpectSameAsPortable(table, ConvertDirection::ToCipher, texts, rng);
}

// A lead byte that ends a piece waits for its trail byte unless the piece is the last one,
// wherever it falls in a block; bytes that are neither characters nor lead bytes stand alone.
TEST_P(ConvertKernelTest, LeadByteAtThePieceEndAndBytesThatAreNoCharacter) {
    std::mt19937 rng(11);
    CCodeTable table;
    test::FillRandomPermutation(table, rng);
    const TextConverter kernel(table, ConvertDirection::ToCipher, GetParam());
    const TextConverter portable(table, ConvertDirection::ToCipher, ConvertKernel::Portable);
    for (std::size_t size :
         {1, 2, 31, 32, 33, 34, 62, 63, 64, 65, 66, 95, 96, 97, 127, 128, 129, 200}) {
        for (const char* tail : {"\x82", "\xFC", "\x80", "\xA0", "\xFD", "\xFE", "\xFF", "\x82\x80",
                                 "\x82\xA0", "\x81\x7F"}) {
            const std::string end(tail);
            if (end.size() > size) continue;
            const std::string text = MakeText(Kind::MostlyAscii, size - end.size(), rng) + end;
            for (bool final : {false, true}) {
                EXPECT_TRUE(ConvertOnce(kernel, text, final) == ConvertOnce(portable, text, final))
                    << "size " << size << ", ends in " << Hex(end) << ", final " << final;
            }
        }
    }
    // The same bytes on their own, everywhere in a block.
    std::string specials;
    while (specials.size() < 300) specials += "\x80\xA0\xFD\xFE\xFF\x82\xA0x\x7F"[rng() % 10];
    EXPECT_TRUE(ConvertOnce(kernel, specials, true) == ConvertOnce(portable, specials, true));
}

TEST(ConvertKernelChoice, ATableThatDropsCharactersTakesThePortableLoop) {
    std::mt19937 rng(5);
    CCodeTable table;
    test::FillRandomPermutation(table, rng);
    table.m_wordPairs[17].cipher = table.m_wordPairs[18].cipher;  // one code no entry holds
    for (const ConvertKernel kernel : SupportedConvertKernels()) {
        EXPECT_EQ(TextConverter(table, ConvertDirection::ToPlain, kernel).kernel(),
                  ConvertKernel::Portable);
        // Enciphering still finds every character.
        EXPECT_EQ(TextConverter(table, ConvertDirection::ToCipher, kernel).kernel(), kernel);
    }
    // And it drops what it should: the portable loop against the linear scan.
    const TextConverter converter(table, ConvertDirection::ToPlain);
    for (int i = 0; i < 200; ++i) {
        const std::string text = MakeText(static_cast<Kind>(i % 4), rng() % 400, rng);
        const std::string expected = oracle::LinearConvert(table, text, ConvertDirection::ToPlain);
        ASSERT_EQ(Hex(ConvertOnce(converter, text, true).out), Hex(expected));
    }
}

TEST(ConvertKernelChoice, ANameChoosesTheBestSupportedKernelUpToIt) {
    const auto supported = SupportedConvertKernels();
    ASSERT_FALSE(supported.empty());
    EXPECT_EQ(supported.front(), ConvertKernel::Portable);
    const ConvertKernel best = supported.back();
    EXPECT_EQ(ChooseConvertKernel(nullptr), best);
    EXPECT_EQ(ChooseConvertKernel("no such kernel"), best);
    EXPECT_EQ(ChooseConvertKernel("avx512"), best);
    EXPECT_EQ(ChooseConvertKernel("portable"), ConvertKernel::Portable);
    EXPECT_EQ(ChooseConvertKernel("avx2"),
              IsSupported(ConvertKernel::Avx2) ? ConvertKernel::Avx2 : ConvertKernel::Portable);
    // A kernel asked for by construction falls back the same way.
    std::mt19937 rng(3);
    CCodeTable table;
    test::FillRandomPermutation(table, rng);
    EXPECT_EQ(TextConverter(table, ConvertDirection::ToCipher, ConvertKernel::Avx512Vbmi).kernel(),
              best);
}

}  // namespace
}  // namespace kakuren
