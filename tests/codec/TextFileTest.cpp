// Text files' bytes as text and back: which encoding a file is in, what is not text, what code
// page 932 cannot carry, and round trips of random text.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/TextFile.h"
#include "tests/support/CodecSteps.h"
#include "tests/support/ReferencePipeline.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

using test::Hex;
using Enc = TextFileEncoding;

std::string Utf8(std::u16string_view text) {
    return reference::Utf8FromUtf16(text);
}

// ---------------------------------------------------------------------------------------------
// Reading

struct DecodeCase {
    const char* name;
    std::string bytes;
    bool isText;
    Enc encoding;
    std::u16string text;
};

TEST(TextFile, Decode) {
    const std::vector<DecodeCase> cases = {
        {"no bytes are empty UTF-8 text", "", true, Enc::Utf8, u""},
        {"ASCII with CRLF kept", "a\r\nb\n\rc\r", true, Enc::Utf8, u"a\r\nb\n\rc\r"},
        {"UTF-8", "日本語の文\n𠀋", true, Enc::Utf8, u"日本語の文\n𠀋"},
        {"UTF-8 with its byte order mark dropped", "\xEF\xBB\xBFかな\r\n", true, Enc::Utf8WithBom,
         u"かな\r\n"},
        {"a byte order mark alone", "\xEF\xBB\xBF", true, Enc::Utf8WithBom, u""},
        {"only the first mark is the file's", "\xEF\xBB\xBF\xEF\xBB\xBF", true, Enc::Utf8WithBom,
         u"\uFEFF"},
        {"CP932", "\x93\xFA\x96\x7B\x8C\xEA\r\n\x82\xA9\x82\xC8", true, Enc::Cp932,
         u"日本語\r\nかな"},
        {"CP932 half-width katakana and a backslash", "\xB1\xB2\x5C", true, Enc::Cp932, u"ｱｲ\\"},
        {"CP932 codes that it cannot show, as the codec decodes them", "\x82\xA0\x81\x7F\x83\x7F",
         true, Enc::Cp932, u"あ\uF8F0\uF8F1"},
        {"an overlong UTF-8 form is CP932 half-width katakana", "\xC0\xAF", true, Enc::Cp932,
         u"ﾀｯ"},
        {"bytes that are both are taken as UTF-8", "\xC2\xB1", true, Enc::Utf8, u"±"},
        {"a NUL in ASCII", std::string("ab\0c", 4), false, Enc::Utf8, u""},
        {"a NUL in UTF-8 with a mark", std::string("\xEF\xBB\xBF\xE3\x81\x82\0", 7), false,
         Enc::Utf8, u""},
        {"a NUL in CP932", std::string("\x82\xA0\0", 3), false, Enc::Utf8, u""},
        {"0x80 is neither", "abc\x80", false, Enc::Utf8, u""},
        {"0xFF is neither", "\xFF", false, Enc::Utf8, u""},
        {"a lead byte cut off by the end", "\x82\xA0\x82", false, Enc::Utf8, u""},
        {"a lead byte before a byte that is no trail byte", "\x82\x20", false, Enc::Utf8, u""},
        {"a pair CP932 leaves unassigned", "\x85\x40", false, Enc::Utf8, u""},
        {"UTF-8 cut off, no CP932 either", "\xF0\x9F\x98", false, Enc::Utf8, u""},
        {"a mark before bytes that are neither", "\xEF\xBB\xBF\x80", false, Enc::Utf8, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedTextFile d = DecodeTextFile(c.bytes);
        ASSERT_EQ(d.isText, c.isText) << Hex(c.bytes);
        if (!c.isText) {
            EXPECT_TRUE(d.text.empty());
            continue;
        }
        EXPECT_EQ(d.encoding, c.encoding);
        EXPECT_EQ(Utf8(d.text), Utf8(c.text));
    }
}

// CP932 is taken exactly when the codec decodes every byte into a character: the codec's
// decoder, which gives U+FFFD for each byte that is not, is the oracle. The bytes are mostly
// whole characters, with now and then a byte drawn from all 255 that are not NUL.
TEST(TextFile, Cp932IsWhatTheCodecDecodes) {
    const Cp932Tables& t = GetCp932Tables();
    std::vector<std::string> characters;
    for (int b = 1; b < 0x100; ++b)
        if (t.decodeByte[b] < 0xFFFE) characters.push_back(std::string(1, static_cast<char>(b)));
    for (int code = 0x8100; code < 0x10000; ++code)
        if (t.decodePair[code] != Cp932Tables::kUndecodable)
            characters.push_back({static_cast<char>(code >> 8), static_cast<char>(code)});

    std::mt19937 rng(932);
    int cp932 = 0;
    int refused = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        std::string bytes;
        const int length = static_cast<int>(rng() % 12);
        for (int k = 0; k < length; ++k) {
            if (rng() % 4 == 0)
                bytes += static_cast<char>(1 + rng() % 255);
            else
                bytes += characters[rng() % characters.size()];
        }
        const DecodedTextFile d = DecodeTextFile(bytes);
        if (d.isText && d.encoding != Enc::Cp932) continue;  // valid UTF-8 goes first
        EncodedText run;
        run.runs.push_back({bytes, ""});
        const std::string decoded = DecodeText(run);
        const bool whole = decoded.find("\xEF\xBF\xBD") == std::string::npos;
        ASSERT_EQ(d.isText, whole) << Hex(bytes);
        if (whole) {
            EXPECT_EQ(Utf8(d.text), decoded) << Hex(bytes);
            ++cp932;
        } else {
            ++refused;
        }
    }
    // Both sides of the rule were tried, many times.
    EXPECT_GT(cp932, 500);
    EXPECT_GT(refused, 500);
}

// ---------------------------------------------------------------------------------------------
// Writing

struct EncodeCase {
    const char* name;
    std::u16string text;
    Enc encoding;
    std::string bytes;  // when complete
    bool complete;
    std::size_t offset;
    char32_t character;
};

TEST(TextFile, Encode) {
    const std::vector<EncodeCase> cases = {
        {"empty UTF-8", u"", Enc::Utf8, "", true, 0, 0},
        {"empty, with a mark", u"", Enc::Utf8WithBom, "\xEF\xBB\xBF", true, 0, 0},
        {"UTF-8 keeps line ends", u"日本\r\n語\r𠀋\n", Enc::Utf8,
         "\xE6\x97\xA5\xE6\x9C\xAC\r\n\xE8\xAA\x9E\r\xF0\xA0\x80\x8B\n", true, 0, 0},
        {"UTF-8 with a mark", u"あ", Enc::Utf8WithBom, "\xEF\xBB\xBF\xE3\x81\x82", true, 0, 0},
        {"lone surrogates become U+FFFD",
         u"a\xD800"
         u"b\xDC00",
         Enc::Utf8,
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD",
         true, 0, 0},
        {"CP932 keeps line ends", u"日本語\r\nｱ\n", Enc::Cp932,
         "\x93\xFA\x96\x7B\x8C\xEA\r\n\xB1\n", true, 0, 0},
        {"CP932: a typed wave dash takes the code of its CP932 form", u"\u301C\uFF5E", Enc::Cp932,
         "\x81\x60\x81\x60", true, 0, 0},
        {"CP932: the codes it cannot show", u"\uF8F0\uF8F1", Enc::Cp932, "\x81\x7F\x83\x7F", true,
         0, 0},
        {"CP932 cannot carry a character above the BMP", u"あい𠀋う", Enc::Cp932, "", false, 2,
         0x2000B},
        {"CP932 cannot carry the yen sign (it would read back as a backslash)", u"¥100", Enc::Cp932,
         "", false, 0, 0xA5},
        {"CP932 cannot carry U+FFFD, nor so a lone surrogate", u"ab\xDC00", Enc::Cp932, "", false,
         2, 0xFFFD},
        {"CP932: the first character that it cannot carry is named", u"한국", Enc::Cp932, "", false,
         0, U'한'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EncodedTextFile e = EncodeTextFile(c.text, c.encoding);
        ASSERT_EQ(e.complete, c.complete);
        if (c.complete) {
            EXPECT_EQ(Hex(e.bytes), Hex(c.bytes));
        } else {
            EXPECT_TRUE(e.bytes.empty()) << "nothing to write by mistake";
            EXPECT_EQ(e.offset, c.offset);
            EXPECT_EQ(e.character, c.character);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Round trips

// Random characters: all of Unicode but NUL and the surrogates, weighted towards Japanese.
char32_t RandomCharacter(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0:
            return 1 + rng() % 0x7F;
        case 1:
            return 0x3000 + rng() % 0x100;  // punctuation, hiragana, katakana
        case 2:
            return 0x4E00 + rng() % 0x5200;  // kanji
        default: {
            char32_t c;
            do c = 1 + rng() % 0x10FFFF;
            while (c >= 0xD800 && c <= 0xDFFF);
            return c;
        }
    }
}

// The names messages give the characters a save cannot carry.
TEST(TextFile, CharacterName) {
    const struct {
        char32_t c;
        const char* name;
    } cases[] = {
        {U'한', "「한」(U+D55C)"}, {0x2000B, "「\xF0\xA0\x80\x8B」(U+2000B)"},
        {U'A', "「A」(U+0041)"},   {0x0007, "U+0007"},
        {0x0085, "U+0085"},        {0xD800, "U+D800"},
        {0xFFFD, "U+FFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(CharacterName(c.c), c.name);
}

// A file opened and saved again gives its own bytes back, whether the pane was left alone or
// edited (which turns every line break into '\n'): each line keeps its end, a character that
// code page 932 spells twice keeps the file's spelling, UTF-16 keeps its order and mark.
TEST(TextFile, OpenThenSaveGivesTheSameBytes) {
    const struct {
        const char* name;
        std::string bytes;
        Enc encoding;
    } cases[] = {
        {"lone CRs", "a\rb\rc\r", Enc::Utf8},
        {"mixed line ends", "a\r\nb\nc\rd\r\n\r\n", Enc::Utf8},
        {"CR LF, Shift_JIS", "\x82\xa0\r\n\x8a\xbf\r\n", Enc::Cp932},
        // ED40 and FA5C both read as U+7E8A, 8790 and 81E0 as U+2252; the codec writes FA5C
        // and 81E0.
        {"the NEC-selected IBM row", "\x82\xa0\xed\x40\r\n\xed\x40", Enc::Cp932},
        {"NEC row 13", "\x82\xa0\x87\x90\x87\x9a\n", Enc::Cp932},
        {"the codec's own spelling", "\x82\xa0\xfa\x5c\x81\xe0", Enc::Cp932},
        {"UTF-16 LE", std::string("\xff\xfe\x42\x30\r\0\n\0\x22\x6f\n\0", 12), Enc::Utf16Le},
        {"UTF-16 BE, a pair", std::string("\xfe\xff\x30\x42\xd8\x3d\xde\x00\0\r", 10),
         Enc::Utf16Be},
        {"UTF-8 mark and U+FEFF",
         "\xef\xbb\xbf\xef\xbb\xbf"
         "A\n",
         Enc::Utf8WithBom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedTextFile d = DecodeTextFile(c.bytes);
        ASSERT_TRUE(d.isText);
        EXPECT_EQ(d.encoding, c.encoding);
        EXPECT_EQ(Hex(EncodeTextFile(d.text, d.encoding, d.form).bytes), Hex(c.bytes));
        std::u16string edited;
        for (std::size_t i = 0; i < d.text.size(); ++i) {
            if (d.text[i] == u'\r' && i + 1 < d.text.size() && d.text[i + 1] == u'\n') continue;
            edited += d.text[i] == u'\r' ? u'\n' : d.text[i];
        }
        EXPECT_EQ(Hex(EncodeTextFile(edited, d.encoding, d.form).bytes), Hex(c.bytes));
    }
}

// Lines added after the file's last break end as that break did; a text that begins with
// U+FEFF keeps it through a save without a mark.
TEST(TextFile, NewLinesEndAsTheLastAndALeadingFeffStays) {
    const DecodedTextFile d = DecodeTextFile("a\r\nb\r\n");
    EXPECT_EQ(EncodeTextFile(u"a\nb\nc\nd", d.encoding, d.form).bytes, "a\r\nb\r\nc\r\nd");
    const EncodedTextFile e = EncodeTextFile(u"\uFEFFA", Enc::Utf8);
    EXPECT_EQ(DecodeTextFile(e.bytes).text, u"\uFEFFA");
}

TEST(TextFile, Utf8RoundTrip) {
    std::mt19937 rng(8);
    for (int trial = 0; trial < 2000; ++trial) {
        std::string utf8;
        const int length = static_cast<int>(rng() % 40);
        for (int k = 0; k < length; ++k) reference::AppendUtf8(utf8, RandomCharacter(rng));
        const std::u16string text = reference::Utf16FromUtf8(utf8);
        for (const Enc encoding : {Enc::Utf8, Enc::Utf8WithBom}) {
            // A text that begins with U+FEFF reads back as a file with a mark, so write one.
            const Enc written =
                encoding == Enc::Utf8 && text.starts_with(u'\uFEFF') ? Enc::Utf8WithBom : encoding;
            const EncodedTextFile e = EncodeTextFile(text, written);
            ASSERT_TRUE(e.complete);
            const DecodedTextFile d = DecodeTextFile(e.bytes);
            ASSERT_TRUE(d.isText) << Hex(e.bytes);
            EXPECT_EQ(d.encoding, written);
            ASSERT_EQ(d.text, text) << Hex(e.bytes);
        }
    }
}

// Every character that CP932 carries both ways comes back. Each text begins with あ (0x82 0xA0),
// which no UTF-8 begins with, so that it cannot read as UTF-8 (see DecodeTextFile).
TEST(TextFile, Cp932RoundTrip) {
    const Cp932Tables& t = GetCp932Tables();
    std::vector<char16_t> carried;
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (t.encode[c] == Cp932Tables::kKept) continue;
        bool twin = false;
        for (const Cp932Twin& tw : kCp932Twins) twin = twin || tw.typed == c;
        if (!twin) carried.push_back(static_cast<char16_t>(c));
    }
    ASSERT_GT(carried.size(), 7000u);

    std::mt19937 rng(932);
    std::u16string all(u"あ");
    all.append(carried.begin(), carried.end());
    std::vector<std::u16string> texts = {all};
    for (int trial = 0; trial < 2000; ++trial) {
        std::u16string text(u"あ");
        const int length = static_cast<int>(rng() % 40);
        for (int k = 0; k < length; ++k) text += carried[rng() % carried.size()];
        texts.push_back(text);
    }
    for (const std::u16string& text : texts) {
        const EncodedTextFile e = EncodeTextFile(text, Enc::Cp932);
        ASSERT_TRUE(e.complete) << "U+" << std::hex << static_cast<unsigned>(e.character);
        const DecodedTextFile d = DecodeTextFile(e.bytes);
        ASSERT_TRUE(d.isText) << Hex(e.bytes);
        EXPECT_EQ(d.encoding, Enc::Cp932);
        ASSERT_EQ(d.text, text) << Hex(e.bytes);
    }
}

}  // namespace
}  // namespace kakuren
