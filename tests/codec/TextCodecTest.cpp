// The text codec: its rules as tables of cases, its tables against iconv on every character,
// round trips of Japanese prose, and the cipher through the codec with generated keys.
#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codec/UnicodeConverter.h"
#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "keyfile/KeyFile.h"
#include "tests/support/CodePageOracle.h"
#include "tests/support/CodecSteps.h"
#include "tests/support/FeedInPieces.h"
#include "tests/support/Recode.h"
#include "tests/support/ReferencePipeline.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

using test::Hex;

// U+FFFD in UTF-8, written as bytes so that it can be told at sight from a character the editor
// failed to show.
const std::string kFFFD = "\xEF\xBF\xBD";

// ---------------------------------------------------------------------------------------------
// Helpers

// Runs written as a list: each entry is {true, bytes} or {false, kept}.
struct RunSpec {
    // True when the text is CP932 bytes to be converted, false when it is UTF-8 that the codec
    // sets aside unchanged.
    bool isBytes;
    std::string text;
};

// Flattens the codec's runs into the list form of the cases, keeping their order. Make goes the
// other way.
std::vector<RunSpec> Runs(const EncodedText& text) {
    std::vector<RunSpec> runs;
    for (const auto& run : text.runs) {
        // Compares two flags, so it fails both when a run has neither string and when it has both.
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(run.bytes.empty(), run.kept.empty()) << "exactly one string of a run is set";
        runs.push_back(run.bytes.empty() ? RunSpec{false, run.kept} : RunSpec{true, run.bytes});
    }
    return runs;
}

// Builds encoded text directly, without EncodeText, so that the decode cases can hold byte
// sequences that come from no character, such as a lone lead byte.
EncodedText Make(const std::vector<RunSpec>& runs) {
    EncodedText text;
    for (const auto& r : runs) {
        EncodedText::Run run;
        (r.isBytes ? run.bytes : run.kept) = r.text;
        text.runs.push_back(run);
    }
    return text;
}

// The tests compare lists of runs through this string, since RunSpec has no comparison of its own.
// Hex keeps bytes that are not valid UTF-8 readable in a failure, and the word in front tells a
// kept run from a byte run with the same content.
std::string Show(const std::vector<RunSpec>& runs) {
    std::string out;
    for (const auto& r : runs) out += (r.isBytes ? "bytes[" : "kept[") + Hex(r.text) + "] ";
    return out;
}

using reference::Utf8Of;

using oracle::Cp932Form;

// The whole-text pipeline that the window and the command line use.
std::string CipherThroughCodec(const CCodeTable& table, const std::string& text,
                               ConvertDirection direction) {
    // The converter is made anew on each call, so it is built from the table as it stands then.
    // This matters to tests that edit a key by hand first.
    return ConvertUnicodeText(TextConverter(table, direction), text);
}

// An iconv descriptor for the tests' own questions, independent of the codec's tables.
class IconvProbe {
public:
    // The arguments come in the order of iconv_open, target first. Failure is reported as the
    // value -1 and not as null. Throwing from the constructor also means that the destructor does
    // not run, so iconv_close never sees the invalid descriptor.
    IconvProbe(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    }
    ~IconvProbe() { iconv_close(m_cd); }

    // Converts in; returns errno (0: success) and the output.
    int Convert(const std::string& in, std::string& out) {
        // Puts the descriptor back into its initial state. One probe answers many questions in a
        // row, and a conversion that failed halfway must not colour the next.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // iconv wants a pointer to non-const characters, but it moves the pointer and does not
        // write to the input.
        char* ip = const_cast<char*>(in.data());
        std::size_t il = in.size();
        // Ample for the one character that each caller asks about, which takes four bytes in
        // UTF-32. Input that needed more than 64 bytes would come back as the error E2BIG.
        char buf[64];
        char* op = buf;
        std::size_t ol = sizeof buf;
        const std::size_t r = iconv(m_cd, &ip, &il, &op, &ol);
        // errno is read at once, before another call can change it. It means something only when
        // iconv returned -1; any other result is a count of irreversible conversions and is a
        // success.
        const int error = r == static_cast<std::size_t>(-1) ? errno : 0;
        // ol is the room left, so the difference is what was written. On an error this is the part
        // converted before it.
        out.assign(buf, sizeof buf - ol);
        return error;
    }

private:
    iconv_t m_cd;
};

// Lowest byte first, to match the name UTF-32LE given to iconv: U+301C becomes 1C 30 00 00. That
// name also means no byte order mark is expected or written.
std::string Utf32(char32_t c) {
    return std::string{static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16),
                       static_cast<char>(c >> 24)};
}

// Undoes Utf32. The string must hold at least four bytes, so the callers check for a size of 4
// first. The bytes are read as unsigned, because a plain char of 0x80 or more may be negative and
// would fill the upper bits with ones.
char32_t FromUtf32(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    return char32_t{p[0]} | char32_t{p[1]} << 8 | char32_t{p[2]} << 16 | char32_t{p[3]} << 24;
}

// ---------------------------------------------------------------------------------------------
// The rules as tables of cases

struct EncodeCase {
    const char* name;
    std::string utf8;
    std::vector<RunSpec> runs;
};

// The runs must match in number and limits as well as in content: neighbours of the same kind
// share one run. So "¥—〜‾" gives three, the kept ¥, the two twins together as 81 5C 81 60, and the
// kept ‾.
TEST(TextCodec, EncodeCases) {
    // The number of U+FFFD depends on how far a sequence could still have been valid. E3 81 is a
    // proper beginning of a three-byte character and counts once. C0 can begin nothing, so C0 AF
    // counts twice, and A0 may not follow ED, so ED A0 80 counts three times. Literals are split
    // after an escape such as \xFF where a hexadecimal digit follows, since the escape would take
    // the b in as well. The length given with "\t\0" keeps the NUL in the string.
    const std::vector<EncodeCase> cases = {
        {"empty", "", {}},
        {"ASCII", "Hello, world!", {{true, "Hello, world!"}}},
        {"backslash and tilde are ASCII", "\\~", {{true, "\\~"}}},
        {"hiragana", "あいう", {{true, "\x82\xA0\x82\xA2\x82\xA4"}}},
        {"katakana", "ア\u30F6", {{true, "\x83\x41\x83\x96"}}},
        {"kanji", "漢字", {{true, "\x8A\xBF\x8E\x9A"}}},
        {"full-width space and digits", "\u3000０Ａ", {{true, "\x81\x40\x82\x4F\x82\x60"}}},
        {"half-width katakana", "ｱｲﾟ", {{true, "\xB1\xB2\xDF"}}},
        {"line breaks", "a\r\nb\nc\rd", {{true, "a\r\nb\nc\rd"}}},
        {"tab and NUL", std::string("\t\0", 2), {{true, std::string("\t\0", 2)}}},
        {"0x7F", "\x7F", {{true, "\x7F"}}},
        {"U+F8F0 is 0x81 0x7F", "\uF8F0", {{true, "\x81\x7F"}}},
        {"U+F8F1 is 0x83 0x7F", "\uF8F1", {{true, "\x83\x7F"}}},
        {"both amid text",
         "あ\uF8F0a\uF8F1",
         {{true,
           "\x82\xA0\x81\x7F"
           "a\x83\x7F"}}},
        {"user-defined area", "\uE000\uE757", {{true, "\xF0\x40\xF9\xFC"}}},
        // The CP932 characters that the one-way characters look like are two-way themselves.
        {"wave dash of CP932", "\uFF5E", {{true, "\x81\x60"}}},
        {"full-width reverse solidus", "\uFF3C", {{true, "\x81\x5F"}}},
        {"horizontal bar", "\u2015", {{true, "\x81\x5C"}}},
        {"parallel to", "\u2225", {{true, "\x81\x61"}}},
        {"full-width hyphen-minus", "\uFF0D", {{true, "\x81\x7C"}}},
        {"full-width cent, pound, not", "\uFFE0\uFFE1\uFFE2", {{true, "\x81\x91\x81\x92\x81\xCA"}}},
        {"NEC row 13 twin goes to row 1", "\u2252", {{true, "\x81\xE0"}}},
        // Six one-way characters are twins, encoded as their CP932 forms.
        {"U+00A2 cent", "\u00A2", {{true, "\x81\x91"}}},
        {"U+00A3 pound", "\u00A3", {{true, "\x81\x92"}}},
        {"U+2014 em dash", "\u2014", {{true, "\x81\x5C"}}},
        {"U+2016 double vertical line", "\u2016", {{true, "\x81\x61"}}},
        {"U+2212 minus", "\u2212", {{true, "\x81\x7C"}}},
        {"U+301C wave dash", "\u301C", {{true, "\x81\x60"}}},
        // The other three are kept.
        {"U+00A5 yen", "\u00A5", {{false, "\u00A5"}}},
        {"U+00AC not", "\u00AC", {{false, "\u00AC"}}},
        {"U+203E overline", "\u203E", {{false, "\u203E"}}},
        {"yen amid text", "a¥b", {{true, "a"}, {false, "¥"}, {true, "b"}}},
        {"one-way run", "¥—〜‾", {{false, "¥"}, {true, "\x81\x5C\x81\x60"}, {false, "‾"}}},
        // Characters that CP932 lacks are kept.
        {"emoji", "😀", {{false, "😀"}}},
        {"emoji amid kana", "あ😀い", {{true, "\x82\xA0"}, {false, "😀"}, {true, "\x82\xA2"}}},
        {"accented letters", "café Ä", {{true, "caf"}, {false, "é"}, {true, " "}, {false, "Ä"}}},
        {"combining mark", "か\u3099", {{true, "\x82\xA9"}, {false, "\u3099"}}},
        {"byte order mark", "\uFEFFa", {{false, "\uFEFF"}, {true, "a"}}},
        {"replacement character", "\uFFFD", {{false, kFFFD}}},
        {"private use next to ours", "\uF8EF\uF8F2", {{false, "\uF8EF\uF8F2"}}},
        {"above the BMP", "\U00020B9F", {{false, "\U00020B9F"}}},
        // Invalid UTF-8 is kept aside as U+FFFD, one for each maximal subpart.
        {"stray byte",
         "a\xFF"
         "b",
         {{true, "a"}, {false, kFFFD}, {true, "b"}}},
        {"lone continuation", "\x80", {{false, kFFFD}}},
        {"cut-off at the end", "a\xE3\x81", {{true, "a"}, {false, kFFFD}}},
        {"cut-off by ASCII",
         "\xE3\x81"
         "A",
         {{false, kFFFD}, {true, "A"}}},
        {"overlong", "\xC0\xAF", {{false, kFFFD + kFFFD}}},
        {"surrogate", "\xED\xA0\x80", {{false, kFFFD + kFFFD + kFFFD}}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {{false, kFFFD + kFFFD + kFFFD + kFFFD}}},
    };
    for (const auto& c : cases) {
        const auto got = Runs(EncodeText(c.utf8));
        // EXPECT lets the remaining cases run, and the name tells which one failed.
        EXPECT_EQ(Show(got), Show(c.runs)) << c.name;
    }
}

struct DecodeCase {
    const char* name;
    std::vector<RunSpec> runs;
    std::string utf8;
};

// Decoding takes the runs in order, turning byte runs into characters and passing kept runs on as
// they are. Bytes that stand for no character must not stop it or vanish; they come out as U+FFFD.
TEST(TextCodec, DecodeCases) {
    // The lead byte cases fix how much is lost. In 81 82 A0 the 81 takes the 82 as its second byte
    // and gives U+2260, which leaves A0 alone and undecodable. In 81 20 the space cannot be a
    // second byte, so only 81 is replaced and the space survives; a line break is saved the same
    // way. In 81 AD both bytes have the right form but no character, and each is replaced.
    const std::vector<DecodeCase> cases = {
        {"empty", {}, ""},
        {"ASCII, backslash and tilde", {{true, "a\\~"}}, "a\\~"},
        {"kana and kanji", {{true, "\x82\xA0\x83\x41\x8A\xBF"}}, "あア漢"},
        {"half-width katakana", {{true, "\xB1\xDF"}}, "ｱﾟ"},
        {"line breaks", {{true, "\r\n\n"}}, "\r\n\n"},
        {"0x7F", {{true, "\x7F"}}, "\x7F"},
        {"0x81 0x7F", {{true, "\x81\x7F"}}, "\uF8F0"},
        {"0x83 0x7F", {{true, "\x83\x7F"}}, "\uF8F1"},
        {"wave dash of CP932", {{true, "\x81\x60"}}, "\uFF5E"},
        {"user-defined area", {{true, "\xF0\x40"}}, "\uE000"},
        {"IBM extension twin", {{true, "\xED\x40"}}, "\u7E8A"},
        {"kept runs pass", {{true, "a"}, {false, "😀¥"}, {true, "b"}}, "a😀¥b"},
        // Not CP932 at all: one U+FFFD for each undecodable byte.
        {"0x80", {{true, "\x80"}}, kFFFD},
        {"0xA0", {{true, "\xA0"}}, kFFFD},
        {"0xFD 0xFE 0xFF", {{true, "\xFD\xFE\xFF"}}, kFFFD + kFFFD + kFFFD},
        {"lead byte at the end", {{true, "a\x81"}}, "a" + kFFFD},
        {"lead byte before a space", {{true, "\x81 a"}}, kFFFD + " a"},
        {"lead byte before a line break", {{true, "\x82\n"}}, kFFFD + "\n"},
        {"a lead byte takes the next byte along", {{true, "\x81\x82\xA0"}}, "\u2260" + kFFFD},
        {"unassigned pair", {{true, "\x81\xAD"}}, kFFFD + kFFFD},
        {"unassigned row",
         {{true,
           "\x85\x40"
           "a"}},
         kFFFD + kFFFD + "a"},
        {"0xFC 0xFC", {{true, "\xFC\xFC"}}, kFFFD + kFFFD},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(DecodeText(Make(c.runs))), Hex(c.utf8)) << c.name;
}

// First the codec's list of twins is held to the oracle's, entry by entry and in the same order,
// then the behaviour that follows from it is checked on each twin and on the three one-way
// characters that have none.
TEST(TextCodec, TwinsComeBackInTheirCp932FormsAndTheOtherOneWayCharactersAsTheyCame) {
    const Cp932Tables& t = GetCp932Tables();
    // Must stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(kCp932Twins.size(), oracle::kTwins.size());
    for (std::size_t k = 0; k < kCp932Twins.size(); ++k) {
        EXPECT_EQ(Utf8Of(kCp932Twins[k].typed), oracle::kTwins[k].typed) << k;
        EXPECT_EQ(Utf8Of(kCp932Twins[k].cp932), oracle::kTwins[k].cp932) << k;
    }
    for (const Cp932Twin& twin : kCp932Twins) {
        // Without this check the comparison below would also pass if both characters were marked
        // as kept.
        EXPECT_NE(t.encode[twin.cp932], Cp932Tables::kKept);
        EXPECT_EQ(t.encode[twin.typed], t.encode[twin.cp932])
            << std::hex << static_cast<unsigned>(twin.typed);
        // The x and y around the twin show that the change of form touches nothing beside it.
        // U+2212, for example, goes in as a minus and comes out as U+FF0D.
        EXPECT_EQ(DecodeText(EncodeText("x" + Utf8Of(twin.typed) + "y")),
                  "x" + Utf8Of(twin.cp932) + "y");
    }
    // These have a look-alike in CP932 too, but the table marks them as kept, so they travel
    // outside the bytes and return exactly as typed.
    for (const char32_t c : {U'\u00A5', U'\u203E', U'\u00AC'}) {
        EXPECT_EQ(t.encode[c], Cp932Tables::kKept) << std::hex << static_cast<unsigned>(c);
        const std::string text = "x" + Utf8Of(c) + "y";
        EXPECT_EQ(DecodeText(EncodeText(text)), text);
    }
}

// Covers the BMP without the surrogates, which well-formed UTF-8 cannot carry, and a few
// characters above it, the first and the last code point among them.
TEST(TextCodec, EveryCharacterComesBackExceptTheTwinsInTheirCp932Forms) {
    std::vector<char32_t> characters;
    for (char32_t c = 0; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF) characters.push_back(c);
    for (const char32_t c : {U'\U00010000', U'\U0001F600', U'\U00020B9F', U'\U0010FFFF'})
        characters.push_back(c);
    for (const char32_t c : characters) {
        const std::string text = Utf8Of(c);
        // Cp932Form supplies the expected text, in which a twin stands in its CP932 form. Stops at
        // the first failure, as a fault in the tables could otherwise report thousands of lines.
        ASSERT_EQ(Hex(DecodeText(EncodeText(text))), Hex(Cp932Form(text)))
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(TextCodec, PrivateUseCharactersOfTheFormatAreFixed) {
    // Part of the format: cipher text already written depends on these two values.
    EXPECT_EQ(kUnshownSymbolChar, U'\uF8F0');
    EXPECT_EQ(kUnshownKatakanaChar, U'\uF8F1');
    const Cp932Tables& t = GetCp932Tables();
    // The index is the lead byte times 256 plus the second byte, so 81 7F is entry 0x817F. Both
    // directions are pinned, since text must come back to the very bytes it was made from.
    EXPECT_EQ(t.decodePair[0x817F], 0xF8F0);
    EXPECT_EQ(t.decodePair[0x837F], 0xF8F1);
    EXPECT_EQ(t.encode[0xF8F0], 0x817F);
    EXPECT_EQ(t.encode[0xF8F1], 0x837F);
    // Outside CP932's own user-defined range U+E000..U+E757, which is in use.
    EXPECT_EQ(t.encode[0xE757], 0xF9FC);
    EXPECT_EQ(t.encode[0xE758], Cp932Tables::kKept);
}

// ---------------------------------------------------------------------------------------------
// The tables agree with iconv on every character

TEST(Cp932Tables, EachPageCountsItsCharactersThatAKeyConverts) {
    // convertedOnPage holds, for each block of 256 code points, how many of them a key converts.
    // The counts are worked out again here from the encode table, so a change to the code set or
    // to the twins must reach both.
    const Cp932Tables& t = GetCp932Tables();
    std::array<int, 0x100> counted{};
    for (char32_t c = 0; c < 0x10000; ++c) {
        // The marker for kept characters is sorted out before the code is looked up in the code
        // set. Twins count on the page of the typed character: U+2212 adds to page 0x22, although
        // it shares the code 0x817C with U+FF0D on page 0xFF.
        if (t.encode[c] != Cp932Tables::kKept && IsCodeSetCode(t.encode[c])) ++counted[c >> 8];
    }
    for (int page = 0; page < 0x100; ++page)
        EXPECT_EQ(t.convertedOnPage[page], counted[page]) << "page " << std::hex << page;
    // A page of kanji has none, but for the one of the symbols, 仝.
    EXPECT_EQ(t.convertedOnPage[0x4E], 1);
    // The neighbouring page of kanji, where the count must be zero, is the contrast to the single
    // 仝 above.
    EXPECT_EQ(t.convertedOnPage[0x4F], 0);
}

// The expected entry is built for each code point in three steps: what iconv encodes and also
// decodes back to the same character, then the codec's own two additions, then the twins. The
// steps must stay in this order, as the later ones overwrite the kept mark that the first one
// leaves.
TEST(Cp932Tables, EncodeAgreesWithIconvOnEveryCodePoint) {
    const Cp932Tables& t = GetCp932Tables();
    IconvProbe encoder("CP932", "UTF-32LE");
    IconvProbe decoder("UTF-32LE", "CP932");
    // Collects the characters that iconv can encode but that do not come back as themselves.
    std::set<char32_t> oneWay;
    long encoded = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        std::string bytes;
        const int error = encoder.Convert(Utf32(c), bytes);
        std::uint16_t expected = Cp932Tables::kKept;
        // Success with no output is not taken for an encoding, so such a character stays marked as
        // kept.
        if (error == 0 && !bytes.empty()) {
            std::string back;
            // Encoding alone is not enough. U+2212 becomes 81 7C, but 81 7C decodes to U+FF0D, so
            // U+2212 goes into the one-way set and keeps the expected mark for now.
            if (decoder.Convert(bytes, back) == 0 && back == Utf32(c)) {
                const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
                ASSERT_LE(bytes.size(), 2u);
                // A single byte is its own code, and a pair is joined with the lead byte on top:
                // 82 A0 becomes 0x82A0.
                expected = bytes.size() == 1 ? b[0] : static_cast<std::uint16_t>(b[0] << 8 | b[1]);
            } else {
                oneWay.insert(c);
            }
        }
        // These two must still be unknown to iconv at this point. If it gave them a meaning of its
        // own, the codec's addition would clash with it.
        if (c == kUnshownSymbolChar || c == kUnshownKatakanaChar) {
            // iconv knows them not: the codec's own addition.
            ASSERT_EQ(expected, Cp932Tables::kKept);
            expected = c == kUnshownSymbolChar ? UNSHOWN_SYMBOL_CODE : UNSHOWN_KATAKANA_CODE;
        }
        for (const Cp932Twin& twin : kCp932Twins) {
            if (c != twin.typed) continue;
            // The deliberate exception: the code that iconv gives the CP932 form, which is
            // also where iconv itself sends the twin.
            std::string formBytes;
            // The code is asked for through the CP932 form and not copied from the codec, so the
            // twin's entry is checked against iconv as well.
            ASSERT_EQ(encoder.Convert(Utf32(twin.cp932), formBytes), 0);
            ASSERT_EQ(formBytes, bytes) << "U+" << std::hex << static_cast<unsigned>(c);
            // The line below reads two bytes, so exactly two must be there.
            ASSERT_EQ(formBytes.size(), 2u);
            const auto* b = reinterpret_cast<const unsigned char*>(formBytes.data());
            expected = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
        }
        // The table covers the BMP only. Characters above it count as kept, and the condition also
        // keeps the index inside the table.
        const std::uint16_t got = c < 0x10000 ? t.encode[c] : Cp932Tables::kKept;
        ASSERT_EQ(got, expected) << "U+" << std::hex << static_cast<unsigned>(c);
        if (got != Cp932Tables::kKept) ++encoded;
    }
    // The nine are the six twins and the three that are kept: U+00A5, U+00AC and U+203E. An iconv
    // that treats another character as one-way would show here, and not as a puzzling mismatch in
    // the table.
    EXPECT_EQ(oneWay,
              (std::set<char32_t>{0xA2, 0xA3, 0xA5, 0xAC, 0x2014, 0x2016, 0x203E, 0x2212, 0x301C}));
    // Guards against a pass by default, in which iconv encoded next to nothing and the table
    // agreed.
    EXPECT_GT(encoded, 9000);
}

// A single byte has three possible answers, and iconv's result is mapped onto them: B1 is the
// character ｱ, 81 is a lead byte that waits for a second one, and A0 is undecodable.
TEST(Cp932Tables, SingleBytesAgreeWithIconv) {
    const Cp932Tables& t = GetCp932Tables();
    IconvProbe decoder("UTF-32LE", "CP932");
    for (int b = 0; b < 0x100; ++b) {
        std::string out;
        const int error = decoder.Convert(std::string(1, static_cast<char>(b)), out);
        std::uint16_t expected;
        // Four bytes of UTF-32 are exactly one character.
        if (error == 0 && out.size() == 4)
            expected = static_cast<std::uint16_t>(FromUtf32(out));
        else if (error == EINVAL)  // the input ends inside a character: a lead byte
            expected = Cp932Tables::kLeadByte;
        else
            expected = Cp932Tables::kUndecodable;
        EXPECT_EQ(t.decodeByte[b], expected) << std::hex << b;
        // Holds the oracle's idea of a lead byte to the table, and so to iconv. The check of the
        // double-byte codes below depends on it.
        EXPECT_EQ(t.decodeByte[b] == Cp932Tables::kLeadByte,
                  oracle::IsLead(static_cast<std::uint8_t>(b)))
            << std::hex << b;
        if (b < 0x80) {
            EXPECT_EQ(t.decodeByte[b], b) << "ASCII is itself";
        }
    }
}

// Walks all 65536 indexes of the pair table, including those whose upper byte is no lead byte.
// Those entries must say undecodable.
TEST(Cp932Tables, DoubleByteCodesAgreeWithIconv) {
    const Cp932Tables& t = GetCp932Tables();
    IconvProbe decoder("UTF-32LE", "CP932");
    int characters = 0;
    for (int code = 0; code < 0x10000; ++code) {
        const std::uint8_t lead = static_cast<std::uint8_t>(code >> 8);
        std::uint16_t expected = Cp932Tables::kUndecodable;
        if (oracle::IsLead(lead)) {
            std::string out;
            // The cast drops the upper half of the code and leaves the second byte.
            const std::string in{static_cast<char>(lead), static_cast<char>(code)};
            // Exactly one character must come out. Two bytes that iconv reads as anything else
            // leave the entry at undecodable.
            if (decoder.Convert(in, out) == 0 && out.size() == 4)
                expected = static_cast<std::uint16_t>(FromUtf32(out));
        }
        if (code == UNSHOWN_SYMBOL_CODE || code == UNSHOWN_KATAKANA_CODE) {
            // The codec may claim these two codes only because iconv has nothing for them.
            ASSERT_EQ(expected, Cp932Tables::kUndecodable) << "iconv shows no character here";
            expected = static_cast<std::uint16_t>(
                code == UNSHOWN_SYMBOL_CODE ? kUnshownSymbolChar : kUnshownKatakanaChar);
        }
        ASSERT_EQ(t.decodePair[code], expected) << std::hex << code;
        if (expected != Cp932Tables::kUndecodable) ++characters;
    }
    // A floor and not an exact count; it catches a run in which both sides found almost no
    // characters.
    EXPECT_GT(characters, 9000);
}

TEST(Cp932Tables, EveryCodeOfTheCodeSetComesBackThroughText) {
    // Cipher text is made of these codes; it must survive a pane: bytes -> text -> bytes.
    const Cp932Tables& t = GetCp932Tables();
    // It is not enough that a code has a character. The character must also lead back to the same
    // code, or cipher text copied out of a pane would come back as other bytes.
    for (const std::uint32_t code : oracle::WordCodeSet()) {
        const std::uint16_t c = t.decodePair[code];
        // Stops before the marker for undecodable is used as an index as if it were a character.
        ASSERT_NE(c, Cp932Tables::kUndecodable) << std::hex << code;
        EXPECT_EQ(t.encode[c], code) << std::hex << code;
    }
    // The single-byte codes take the same way through the table for single bytes.
    for (const std::uint32_t b : oracle::ByteCodeSet())
        EXPECT_EQ(t.encode[t.decodeByte[b]], b) << std::hex << b;
}

// ---------------------------------------------------------------------------------------------
// Round trips of Japanese prose

const std::vector<std::string>& Prose() {
    // Only characters that CP932 carries, and no typed twins, may stand in these texts:
    // JapaneseProseRoundTrips needs each to be a single run and to come back unchanged. Put
    // foreign characters into the text of ProseWithForeignCharactersRoundTrips or into CipherTexts
    // instead.
    static const std::vector<std::string> texts = {
        "吾輩は猫である。名前はまだ無い。\r\n"
        "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
        "ニャーニャー泣いていた事だけは記憶している。\r\n",

        "拝啓　春暖の候、皆様にはますますご清祥のこととお慶び申し上げます。\n"
        "さて、来る４月１５日（土）午後２時より、駅前の「さくら会館」にて"
        "第３回ＫＡＫＵＲＥＮ利用者の集いを開きます。\n"
        "ご多用中とは存じますが、ぜひご出席くださいますようお願い申し上げます。\n敬具\n",

        "【お知らせ】本日のメニュー：カレーライス ￥６８０、ｶﾚｰﾗｲｽ(大盛り)＋１００円。\n"
        "※売り切れの際はご容赦ください♪　問い合わせ→内線#1234\n",

        "東京都千代田区丸の内１－２－３　〒100-0005\tTel. 03-1234-5678\n"
        "「ヴァイオリン」と「バイオリン」、どちらが正しい？――どちらも正しい。\n"
        "～以上～　※　①②③　ⅠⅡⅢ　㈱　№　℡\n",

        "春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、"
        "紫だちたる雲のほそくたなびきたる。\n"
        "夏は夜。月のころはさらなり、闇もなほ、蛍の多く飛びちがひたる。\n",
    };
    return texts;
}

TEST(TextCodec, JapaneseProseRoundTrips) {
    for (const auto& text : Prose()) {
        const EncodedText encoded = EncodeText(text);
        // One run means that nothing was kept aside. It must hold before runs[0] is used below.
        ASSERT_EQ(encoded.runs.size(), 1u) << text;
        ASSERT_FALSE(encoded.runs[0].bytes.empty());
        EXPECT_EQ(DecodeText(encoded), text);
        // The bytes are what iconv makes of the whole text.
        EXPECT_EQ(Hex(encoded.runs[0].bytes), Hex(test::ToCp932(text)));
    }
}

TEST(TextCodec, ProseWithForeignCharactersRoundTrips) {
    // Mixes the three fates of a character: é, ¥ and 😋 are kept, the typed signs on the second
    // line are twins that come back in CP932 form, and the two private-use characters and DEL are
    // carried as bytes.
    const std::string text =
        "カフェ・ド・フロール（Café de Flore）で¥500のクロワッサン😋。\n"
        "価格は−５％〜１０％の幅で変動—詳しくは¢と£で。‖\uF8F0\uF8F1\x7F\n";
    const EncodedText encoded = EncodeText(text);
    // Three kept characters part the bytes into four stretches, seven runs in all. The twins on
    // the second line add none, because they are encoded with their neighbours.
    EXPECT_GT(encoded.runs.size(), 5u);
    EXPECT_EQ(DecodeText(encoded),
              "カフェ・ド・フロール（Café de Flore）で¥500のクロワッサン😋。\n"
              "価格は－５％～１０％の幅で変動―詳しくは￠と￡で。∥\uF8F0\uF8F1\x7F\n");
}

// ---------------------------------------------------------------------------------------------
// The cipher through the codec, with generated keys

std::string EveryCharacterOfTheCodeSet() {
    const Cp932Tables& t = GetCp932Tables();
    std::string text;
    // A single-byte code is written as the code point of the same number, which is right for
    // ASCII. The double-byte codes below have to go through the decode table.
    for (const std::uint32_t b : oracle::ByteCodeSet()) text += Utf8Of(b);
    for (const std::uint32_t code : oracle::WordCodeSet()) text += Utf8Of(t.decodePair[code]);
    return text;
}

std::vector<std::string> CipherTexts() {
    // A copy, so the additions below do not change the list that Prose shares with other tests.
    std::vector<std::string> texts = Prose();
    texts.push_back(EveryCharacterOfTheCodeSet());
    texts.push_back(
        "Mixed: ¥100—“quotes” café 😀 \uF8F0\uF8F1 ｱｲｳ\r\n\x7F\t〜∥−¬ "
        "ぁあぃいゃゎゐゑをんァヴヵヶ、。〓\n");
    // The empty text takes the same path as the others. Tests that expect a difference between
    // text and cipher text must leave it out.
    texts.push_back("");
    return texts;
}

class CipherThroughCodecTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so each starts with eight newly generated keys. No
    // random source is passed in, which is why a failure of the round trip prints the key.
    void SetUp() override {
        for (auto& table : m_tables) table.GenerateKey();
    }
    static std::string KeyText(const CCodeTable& table) {
        // Has to stay one expression: the string copies KEY_FILE_SIZE bytes while the result of
        // EncodeKey is still alive.
        return Hex(
            std::string(reinterpret_cast<const char*>(EncodeKey(table).data()), KEY_FILE_SIZE));
    }

    CCodeTable m_tables[8];
};

TEST_F(CipherThroughCodecTest, ToPlainOfToCipherGivesTheTextBack) {
    for (const auto& table : m_tables) {
        for (const auto& text : CipherTexts()) {
            const std::string cipher = CipherThroughCodec(table, text, ConvertDirection::ToCipher);
            // An empty text enciphers to an empty text, so the difference is expected only when
            // there is something to convert.
            if (!text.empty()) {
                EXPECT_NE(cipher, text);
            }
            // Compared with the CP932 form and not with the text itself, because a typed twin is
            // enciphered as its CP932 form and its original spelling cannot be recovered.
            EXPECT_EQ(CipherThroughCodec(table, cipher, ConvertDirection::ToPlain), Cp932Form(text))
                << "key: " << KeyText(table);
        }
    }
}

TEST_F(CipherThroughCodecTest, KeptCharactersStandUnchangedInCipherText) {
    // Four kana with three kept characters between them, which gives seven runs with the kept ones
    // at indexes 1, 3 and 5.
    const std::string text = "あ😀い¥う‾え";
    for (const auto& table : m_tables) {
        const std::string cipher = CipherThroughCodec(table, text, ConvertDirection::ToCipher);
        const auto runs = Runs(EncodeText(cipher));
        // Kana turn into other characters that CP932 carries, so the layout of the plain text must
        // be found again in the cipher text. The indexes below depend on it.
        ASSERT_EQ(runs.size(), 7u);
        EXPECT_EQ(runs[1].text, "😀");
        EXPECT_EQ(runs[3].text, "¥");
        EXPECT_EQ(runs[5].text, "‾");
    }
}

TEST_F(CipherThroughCodecTest, TwinsAreEncipheredLikeTheirCp932Forms) {
    for (const auto& table : m_tables) {
        for (const Cp932Twin& twin : kCp932Twins) {
            const std::string typed = CipherThroughCodec(table, "<" + Utf8Of(twin.typed) + ">",
                                                         ConvertDirection::ToCipher);
            // Both forms encode to the same bytes before the key is applied, so no trace of the
            // typed form can be left in the cipher text.
            EXPECT_EQ(typed, CipherThroughCodec(table, "<" + Utf8Of(twin.cp932) + ">",
                                                ConvertDirection::ToCipher));
            // A key without fixed points leaves neither form in the cipher text.
            EXPECT_EQ(typed.find(Utf8Of(twin.typed)), std::string::npos);
            // The brackets cannot hide a miss here, as they are neither form themselves.
            EXPECT_EQ(typed.find(Utf8Of(twin.cp932)), std::string::npos);
        }
    }
}

// Kept characters divide a text into runs, but the cipher must not depend on where the divisions
// fall. This holds as long as a run ends at the end of a character: a lead byte cut off from its
// second byte would be converted differently on its own.
TEST_F(CipherThroughCodecTest, RunByRunIsTheSameAsTheWhole) {
    for (const auto& table : m_tables) {
        for (const auto direction : {ConvertDirection::ToCipher, ConvertDirection::ToPlain}) {
            for (const auto& text : CipherTexts()) {
                const EncodedText encoded = EncodeText(text);
                std::string whole;
                std::string runByRun;
                // Kept runs have no bytes and add nothing to either side.
                for (const auto& run : encoded.runs) {
                    whole += run.bytes;
                    runByRun += ConvertText(table, run.bytes, direction);
                }
                EXPECT_EQ(Hex(runByRun), Hex(ConvertText(table, whole, direction)));
            }
        }
    }
}

TEST_F(CipherThroughCodecTest, CipherTextSurvivesAPane) {
    // Cipher bytes -> text -> bytes gives the same bytes, so the text can be copied anywhere.
    for (const auto& table : m_tables) {
        for (const auto& text : CipherTexts()) {
            // Not const, because the byte runs are enciphered in place while the kept runs stay
            // where they are.
            EncodedText encoded = EncodeText(text);
            for (auto& run : encoded.runs)
                if (!run.bytes.empty())
                    run.bytes = ConvertText(table, run.bytes, ConvertDirection::ToCipher);
            // The list of runs is compared and not just the joined bytes, so a cipher character
            // that the codec set aside, or a kept one that it encoded, would show as a different
            // layout.
            const auto again = Runs(EncodeText(DecodeText(encoded)));
            EXPECT_EQ(Show(again), Show(Runs(encoded)));
        }
    }
}

TEST(CipherThroughCodec, ForeignKeyUsingTheUnshownCodesSurvives) {
    // A key from elsewhere may give 0x817F and 0x837F to characters of the code set. The cipher
    // text then holds them, and they must pass through text unchanged.
    CCodeTable table;
    table.GenerateKey();
    // Swap the partners of あ (position 1) and of the symbol 0x817F (position 232), so that
    // あ enciphers into 0x81 0x7F.
    std::swap(table.m_wordPairs[1].cipher, table.m_wordPairs[232].cipher);
    // Entry 232 held 0x837F in the generated key, so that is what あ has after the first swap. The
    // check pins the position: if the order of the pairs in the table changes, it fails here and
    // not in the text below.
    ASSERT_EQ(table.m_wordPairs[1].cipher, 0x837Fu);
    // The second swap fetches 0x817F from entry 146. Swapping only moves values about, so no
    // cipher code is lost or used twice.
    std::swap(table.m_wordPairs[1].cipher, table.m_wordPairs[146].cipher);
    ASSERT_EQ(table.m_wordPairs[1].cipher, 0x817Fu);
    const std::string cipher = CipherThroughCodec(table, "あいう", ConvertDirection::ToCipher);
    // U+F8F0 takes three bytes in UTF-8, so these three are the first character.
    EXPECT_EQ(cipher.substr(0, 3), "\uF8F0");
    const auto runs = Runs(EncodeText(cipher));
    // A single run shows that U+F8F0 was encoded with its neighbours and not set aside.
    ASSERT_EQ(runs.size(), 1u);
    // In CP932 the same character is two bytes, and they are the ones the key gave to あ.
    EXPECT_EQ(runs[0].text.substr(0, 2), "\x81\x7F");
}

// ---------------------------------------------------------------------------------------------
// The one-pass pipeline against the steps one by one, on random text and random keys

// Characters of each kind that the pipeline treats apart: those that code page 932 carries,
// and those it keeps aside.
const std::vector<char32_t> kCarried = {
    U'a',      U'Z',      U'~',      U'\\',     U' ',      U'\t',     U'\r',     U'\n',
    U'\0',     U'\x7F',   U'あ',     U'ん',     U'ァ',     U'ヶ',     U'、',     U'〓',
    U'漢',     U'字',     U'ｱ',      U'ﾟ',      U'\u3000', U'０',     U'\u301C', U'\u2212',
    U'\u2016', U'\u00A2', U'\u00A3', U'\u2014', U'\uFF5E', U'\uF8F0', U'\uF8F1', U'\uE000'};
// The one-way characters without a twin, an accented letter, a combining mark, the byte order
// mark, the replacement character itself, and two above the BMP, which take two units in UTF-16.
const std::vector<char32_t> kKeptAside = {U'\u00A5', U'\u203E',     U'\u00AC',
                                          U'é',      U'\u3099',     U'\uFEFF',
                                          U'\uFFFD', U'\U0001F600', U'\U00020B9F'};

// One character in `oneIn` is kept aside, or ill-formed when `invalid` and a coin says so: long
// runs of carried characters are decoded in several blocks.
template <typename String>
String RandomText(std::mt19937& random, std::size_t length, unsigned oneIn, bool invalid) {
    // The list covers an impossible byte, a lone continuation, cut-off sequences of two and three
    // bytes, an overlong form, a surrogate and a value above U+10FFFF.
    static const std::vector<std::string> illFormed8 = {
        "\xFF", "\x80", "\xE3\x81", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF0\x9F\x98"};
    // Half a surrogate pair each. When chance puts the first directly before the second they join
    // into U+1F600, and the pipeline and the reference must both read them as that one character.
    static const std::vector<std::u16string> illFormed16 = {u"\xD83D", u"\xDE00"};
    String text;
    for (std::size_t i = 0; i < length; ++i) {
        std::string c;
        // With oneIn at 6 every sixth character or so is special and the runs stay short. At 5000
        // a text of 30000 characters has about six, so runs of thousands of characters occur.
        const bool special = random() % oneIn == 0;
        if (special && invalid && random() % 2 == 0) {
            // The branch is chosen at compile time from the size of a unit, because each list fits
            // only one kind of string. sizeof does not evaluate text[0], so an empty text is no
            // problem.
            if constexpr (sizeof(text[0]) == 1)
                text += illFormed8[random() % illFormed8.size()];
            else
                text += illFormed16[random() % illFormed16.size()];
            // An ill-formed piece counts as one of the `length` items, whatever its size. The
            // result can therefore have more units than `length`.
            continue;
        }
        c = Utf8Of(special ? kKeptAside[random() % kKeptAside.size()]
                           : kCarried[random() % kCarried.size()]);
        if constexpr (sizeof(text[0]) == 1)
            text += c;
        else
            text += reference::Utf16FromUtf8(c);
    }
    return text;
}

// Generated keys, permutations with fixed points, and damaged tables whose cipher values are
// anything at all (zero, lead bytes, codes outside the code set): such a table makes converted
// bytes that pair up across the places where the pipeline stops to decode.
void RandomKey(CCodeTable& table, std::mt19937& random, int kind) {
    if (kind == 0) {
        // Seeded from the caller's generator, so the whole sequence of keys repeats from one run
        // to the next.
        test::Mt15Source source(random());
        table.GenerateKey(source);
    } else if (kind == 1) {
        test::FillRandomPermutation(table, random);
    } else {
        // Half the values damaged, many of them to a lead byte as the last byte emitted.
        test::FillRandomPermutation(table, random);
        // Gives 0x81 to 0x9F: the remainder is at most 0x1E.
        const auto leadByte = [&] { return 0x81 + random() % 0x1F; };
        for (auto& pair : table.m_bytePairs) {
            // Half the pairs stay as they are, about a quarter get a lead byte and a quarter any
            // byte at all.
            if (random() % 2 == 0)
                pair.cipher = static_cast<std::uint8_t>(random() % 2 ? leadByte() : random());
        }
        for (auto& pair : table.m_wordPairs) {
            // A lead byte here is a whole value such as 0x0093, whose low byte is the lead byte.
            // The mask keeps the other random values within 16 bits.
            if (random() % 2 == 0) pair.cipher = random() % 2 ? leadByte() : random() & 0xFFFF;
        }
    }
}

// Stands in for a printout of both strings, which may be 30000 characters long; the tests compare
// with ASSERT_TRUE and == for the same reason. When one string is the beginning of the other, the
// place is the end of the shorter: "ab" against "abc" gives "at unit 2 of 2 and 3".
template <typename String>
std::string FirstDifference(const String& got, const String& expected) {
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    // Running off the end of one string only is still a difference, so both ends must have been
    // reached.
    if (at == got.size() && at == expected.size()) return "none";
    return "at unit " + std::to_string(at) + " of " + std::to_string(got.size()) + " and " +
           std::to_string(expected.size());
}

TEST(UnicodeConverter, WholeTextIsTheStepsOneByOne) {
    std::mt19937 random(20240611);
    // The kind of key changes with round % 3 and the long texts come in the first three of every
    // nine rounds, so each kind meets both lengths: of 90 rounds 30 are long, ten for each kind.
    for (int round = 0; round < 90; ++round) {
        CCodeTable table;
        RandomKey(table, random, round % 3);
        // Some texts long enough to be decoded in several blocks.
        const std::size_t length = round % 9 < 3 ? 30000 : random() % 200;
        for (const auto direction : {ConvertDirection::ToCipher, ConvertDirection::ToPlain}) {
            const TextConverter converter(table, direction);
            // Long texts get few special characters, so that the runs between them are long enough
            // to need several blocks. Short ones get many, to test the changes between runs.
            const unsigned oneIn = length > 1000 ? 5000 : 6;
            const std::string utf8 = RandomText<std::string>(random, length, oneIn, true);
            const std::string utf8Got = ConvertUnicodeText(converter, utf8);
            // The reference does each step on the whole text in turn, so it has no block limits
            // that could go wrong. The one-pass result must match it even for damaged keys.
            const std::string utf8Expected = reference::Convert(table, utf8, direction);
            ASSERT_TRUE(utf8Got == utf8Expected)
                << "round " << round << ": " << FirstDifference(utf8Got, utf8Expected);

            // A new text and not the UTF-8 one recoded, because ill-formed input differs between
            // the two encodings.
            const std::u16string utf16 = RandomText<std::u16string>(random, length, oneIn, true);
            const std::u16string utf16Got = ConvertUnicodeText(converter, utf16);
            ASSERT_TRUE(utf16Got == reference::Convert(table, utf16, direction))
                << "round " << round << ": "
                << FirstDifference(utf16Got, reference::Convert(table, utf16, direction));
            // The entry that writes into the caller's buffer, as the window's QString.
            std::u16string buffer(Utf16Converter::MaxOutput(utf16.size()), u'\0');
            // The buffer has the largest possible size beforehand, and the call returns how many
            // units it wrote. Without the resize the unused zeros at the end would spoil the
            // comparison.
            buffer.resize(ConvertUnicodeText(converter, utf16, buffer.data()));
            ASSERT_TRUE(buffer == utf16Got) << "round " << round;
        }
    }
}

TEST(UnicodeConverter, LoneSurrogatesPassAsReplacementCharacters) {
    CCodeTable table;
    table.GenerateKey();
    const TextConverter converter(table, ConvertDirection::ToCipher);
    // Seven units: a, a lone first half, b, a lone second half, a proper pair and another lone
    // half at the end. The literal is divided before the b, which the escape would otherwise take
    // for one more digit.
    const std::u16string text =
        u"a\xD83D"
        u"b\xDE00\U0001F600\xD800";
    const std::u16string got = ConvertUnicodeText(converter, text);
    // Each unit comes out as one unit, so the positions below are the same as in the input.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[1], u'\uFFFD');
    EXPECT_EQ(got[3], u'\uFFFD');
    // The proper pair next to a lone half must stay whole and unchanged.
    EXPECT_EQ(got.substr(4, 2), u"\U0001F600");
    EXPECT_EQ(got[6], u'\uFFFD');
}

// ---------------------------------------------------------------------------------------------
// The streaming converter of the command line: piece by piece as the whole

std::string StreamInPieces(const TextConverter& converter, const std::string& text,
                           const std::vector<std::size_t>& cuts, bool* invalid = nullptr,
                           std::size_t* invalidAt = nullptr) {
    // One converter serves all the pieces, as its state must carry over from one to the next: a
    // converted byte may have to wait for the character that follows it in the next piece.
    Utf8Converter stream(converter);
    std::string out;
    std::size_t done = 0;  // offset in text of the first byte not yet consumed
    bool stopped = false;
    test::FeedInPieces(text, cuts, [&](const std::string& piece, bool final) {
        // The size is worked out from the piece alone, so MaxOutput must leave room for anything
        // still held back from earlier pieces.
        std::vector<std::uint8_t> buffer(Utf8Converter::MaxOutput(piece.size()));
        const auto r = stream.Convert(reinterpret_cast<const std::uint8_t*>(piece.data()),
                                      piece.size(), final, buffer.data());
        // Appended before the check for invalid input, so that what was converted ahead of the bad
        // sequence is part of the result.
        out.append(reinterpret_cast<const char*>(buffer.data()), r.written);
        if (r.invalid) {
            stopped = true;
            // consumed counts from the start of this piece, while the tests want the offset in the
            // whole text. The empty optional returned below ends the feeding.
            if (invalidAt) *invalidAt = done + r.consumed;
            return std::optional<std::size_t>();
        }
        // Only an unfinished character may be left over, and the longest is three bytes of a
        // four-byte one, such as F0 9F 98.
        EXPECT_LE(piece.size() - r.consumed, 3u);
        if (final) {
            // After the last piece nothing can follow, so nothing may be left waiting.
            EXPECT_EQ(r.consumed, piece.size());
        }
        // Advances by what was consumed and not by the size of the piece, since the bytes left
        // over are still to be read.
        done += r.consumed;
        return std::optional<std::size_t>(r.consumed);
    });
    if (invalid) *invalid = stopped;
    return out;
}

TEST(Utf8Converter, EveryTwoPieceSplitGivesTheWholeResult) {
    CCodeTable table;
    table.GenerateKey();
    const TextConverter converter(table, ConvertDirection::ToCipher);
    // Has characters of one, two, three and four bytes, kept ones and carried ones, so the cuts
    // fall at every position inside each length.
    const std::string text = "Aあ😀¥ｱ\uF8F0漢\r\n~é";
    const std::string whole = CipherThroughCodec(table, text, ConvertDirection::ToCipher);
    // Cuts at 0 and at the end are included, which makes one of the two pieces empty.
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(Hex(StreamInPieces(converter, text, {cut})), Hex(whole)) << "cut " << cut;
}

TEST(Utf8Converter, RandomPiecesGiveTheWholeResult) {
    CCodeTable table;
    table.GenerateKey();
    std::string text;
    // Joined into one text, so that a cut can fall near any of their characters.
    for (const auto& t : CipherTexts()) text += t;
    std::mt19937 random(7);
    for (const auto direction : {ConvertDirection::ToCipher, ConvertDirection::ToPlain}) {
        const TextConverter converter(table, direction);
        const std::string whole = CipherThroughCodec(table, text, direction);
        for (int round = 0; round < 50; ++round) {
            std::vector<std::size_t> cuts;
            std::size_t at = 0;
            for (;;) {
                // A step of 0 repeats a cut and gives an empty piece, which must change nothing.
                // Small steps also leave pieces shorter than a character, so one character may
                // arrive in three or four parts.
                at += std::uniform_int_distribution<std::size_t>(0, 40)(random);
                if (at >= text.size()) break;
                cuts.push_back(at);
            }
            ASSERT_EQ(StreamInPieces(converter, text, cuts), whole);
        }
    }
}

// An ill-formed sequence in UTF-8: where the converter stops, and what it measures there for the
// message.
struct IllFormedUtf8 {
    std::string text;
    // In bytes from the start of the text, at the first byte of the bad sequence: after あい, two
    // characters of three bytes, it is 6.
    std::size_t offset;
    // The bytes that were still a proper beginning, and at least one. E3 81 measures 2, while ED
    // A0 80 measures 1, because A0 may not follow ED.
    std::size_t length;
    bool cutOff;  // by the end of the input
};

// GoogleTest calls this to show the parameter of a failed test. The texts are not valid UTF-8, so
// they are shown as hex.
void PrintTo(const IllFormedUtf8& c, std::ostream* os) {
    *os << Hex(c.text);
}

class Utf8IllFormed : public ::testing::TestWithParam<IllFormedUtf8> {
protected:
    // GoogleTest makes a new fixture for each test and each parameter, so every one of them has a
    // key of its own.
    Utf8IllFormed() { m_table.GenerateKey(); }

    CCodeTable m_table;
};

TEST_P(Utf8IllFormed, IsFoundAtItsOffsetWhereverTheInputIsCut) {
    const IllFormedUtf8& c = GetParam();
    const TextConverter converter(m_table, ConvertDirection::ToCipher);
    // The cut may fall before, inside or after the bad sequence, and the offset found must be the
    // same each time. A beginning such as E3 81 is left unread at the end of a piece and can be
    // judged only with the next one.
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
        bool invalid = false;
        std::size_t at = 0;
        const std::string out = StreamInPieces(converter, c.text, {cut}, &invalid, &at);
        EXPECT_TRUE(invalid) << "cut " << cut;
        EXPECT_EQ(at, c.offset) << "cut " << cut;
        // Everything before the bad sequence must have been converted and written, and nothing of
        // the sequence itself.
        EXPECT_EQ(out, CipherThroughCodec(m_table, c.text.substr(0, c.offset),
                                          ConvertDirection::ToCipher));
    }
}

TEST_P(Utf8IllFormed, IsMeasuredForTheMessage) {
    const IllFormedUtf8& c = GetParam();
    const TextConverter converter(m_table, ConvertDirection::ToCipher);
    Utf8Converter stream(converter);
    std::vector<std::uint8_t> out(Utf8Converter::MaxOutput(c.text.size()));
    // The text goes in as one final piece, so consumed is the offset itself. The final flag is
    // what makes E3 81 at the end an error; without it the converter would wait for more.
    const auto r = stream.Convert(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                  c.text.size(), true, out.data());
    EXPECT_TRUE(r.invalid);
    EXPECT_EQ(r.consumed, c.offset);
    EXPECT_EQ(r.invalidLength, c.length);
    // Tells input that ended too early from a wrong byte: E3 81 at the end is cut off, the same
    // two bytes before an A are not.
    EXPECT_EQ(r.cutOff, c.cutOff);
}

INSTANTIATE_TEST_SUITE_P(Utf8Converter, Utf8IllFormed,
                         ::testing::Values(IllFormedUtf8{"\xFF", 0, 1, false},
                                           IllFormedUtf8{"abc\x80", 3, 1, false},
                                           IllFormedUtf8{"あい\xE3\x81"
                                                         "A",
                                                         6, 2, false},
                                           IllFormedUtf8{"あ\xED\xA0\x80", 3, 1, false},
                                           IllFormedUtf8{"abc\xE3\x81", 3, 2, true},
                                           IllFormedUtf8{"😀\xF0\x9F\x98", 4, 3, true}));

// Damaged keys can produce bytes that pair up across the end of a piece. The output must still be
// that of the whole text, so the converter has to carry such a byte over.
TEST(Utf8Converter, RandomPiecesWithAnyKeyGiveTheSteps) {
    std::mt19937 random(99);
    for (int round = 0; round < 30; ++round) {
        CCodeTable table;
        RandomKey(table, random, round % 3);
        // The last argument asks for well-formed text, because the stream stops at an ill-formed
        // sequence while the reference goes on with U+FFFD. The long texts come every fifth round,
        // which meets each of the three kinds of key twice in 30 rounds.
        const std::string text =
            RandomText<std::string>(random, round % 5 == 0 ? 30000 : 300, 6, false);
        for (const auto direction : {ConvertDirection::ToCipher, ConvertDirection::ToPlain}) {
            const TextConverter converter(table, direction);
            std::vector<std::size_t> cuts;
            // Cuts lie up to 9000 bytes apart, so a piece can be a single byte or thousands. The
            // step is at least 1, so no cut repeats here. A short text may get one cut or none
            // beyond the first.
            for (std::size_t at = random() % 64; at < text.size(); at += 1 + random() % 9000)
                cuts.push_back(at);
            const std::string got = StreamInPieces(converter, text, cuts);
            const std::string expected = reference::Convert(table, text, direction);
            ASSERT_TRUE(got == expected)
                << "round " << round << ": " << FirstDifference(got, expected);
        }
    }
}

}  // namespace
}  // namespace kakuren
