/*
 * Turns the bytes of a text file into UTF-16 and back, keeping enough of the file's form to write
 * it as it was. Reading tries UTF-16 by its mark, then strict UTF-8, then code page 932, and takes
 * the first that fits the whole file. Beside the text it notes how each line ended and which CP932
 * codes differ from the codec's own choice. Writing takes that form again, restores both, and in
 * CP932 gives up at the first character that has no code.
 */
#include "codec/TextFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "codec/CodeUnits.h"
#include "codec/Cp932Tables.h"

namespace kakuren {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Valid UTF-8 as UTF-16; false at the first ill-formed or cut-off sequence.
bool DecodeUtf8(const std::uint8_t* p, std::size_t n, std::u16string& text) {
    text.resize(n);  // a character never takes more UTF-16 units than UTF-8 bytes
    char16_t* const begin = text.data();
    char16_t* o = begin;
    for (std::size_t i = 0; i < n;) {
        const units::Step step = units::Decode(p + i, n - i);
        // text stays at its full provisional length here; DecodeTextFile decodes over it or clears
        // it.
        if (step.kind != units::Step::Kind::Ok) return false;
        o = units::Append(o, step.cp);
        i += step.length;
    }
    text.resize(static_cast<std::size_t>(o - begin));
    return true;
}

// Every byte a part of a character that the codec decodes; false at the first that is not.
// Where the file spells a character otherwise than the codec would, form notes it.
bool DecodeCp932(const std::uint8_t* p, std::size_t n, std::u16string& text, TextFileForm& form) {
    const Cp932Tables& t = GetCp932Tables();
    text.resize(n);
    std::size_t o = 0;
    for (std::size_t i = 0; i < n;) {
        const std::uint16_t single = t.decodeByte[p[i]];
        if (single == Cp932Tables::kUndecodable) return false;
        if (single != Cp932Tables::kLeadByte) {
            text[o++] = static_cast<char16_t>(single);
            ++i;
            continue;
        }
        // A lead byte at the very end has no partner, so the file is not CP932.
        if (i + 1 == n) return false;
        const std::uint16_t code = static_cast<std::uint16_t>((p[i] << 8) | p[i + 1]);
        const std::uint16_t pair = t.decodePair[code];
        if (pair == Cp932Tables::kUndecodable) return false;
        text[o++] = static_cast<char16_t>(pair);
        // Some characters have more than one code. If the file holds 0xFA4A for U+2160 and the
        // table encodes that as 0x8754, the entry (U+2160, 0xFA4A) is noted, so that
        // EncodeTextFile writes 0xFA4A again. A character gets one entry, from its first such
        // code.
        if (t.encode[pair] != code) {
            const auto known = [pair](const auto& s) { return s.first == pair; };
            if (std::find_if(form.spellings.begin(), form.spellings.end(), known) ==
                form.spellings.end())
                form.spellings.emplace_back(static_cast<char16_t>(pair), code);
        }
        i += 2;
    }
    text.resize(o);
    return true;
}

// UTF-16 after its byte order mark, unit by unit; false for an odd length or a U+0000.
bool DecodeUtf16(std::string_view body, bool bigEndian, std::u16string& text) {
    if (body.size() % 2 != 0) return false;
    text.resize(body.size() / 2);
    const auto* p = reinterpret_cast<const std::uint8_t*>(body.data());
    for (std::size_t k = 0; k < text.size(); ++k) {
        const unsigned first = p[2 * k];
        const unsigned second = p[2 * k + 1];
        // The bytes 0x42 0x30 give U+3042 in little-endian order and U+4230 in big-endian.
        // Surrogates are not checked for pairing.
        text[k] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
        if (text[k] == 0) return false;
    }
    return true;
}

std::vector<LineEnd> LineEnds(std::u16string_view text) {
    std::vector<LineEnd> ends;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ends.push_back(LineEnd::Lf);
        } else if (text[i] == u'\r') {
            // Looking ahead makes CR LF one break, not two: "a\r\nb\rc\n" gives CrLf, Cr, Lf.
            // WithLineEnds relies on one entry for each break.
            const bool pair = i + 1 < text.size() && text[i + 1] == u'\n';
            ends.push_back(pair ? LineEnd::CrLf : LineEnd::Cr);
            i += pair ? 1 : 0;
        }
    }
    return ends;
}

// A text whose lines end in '\n' alone, its breaks ended as the file's were.
std::u16string WithLineEnds(std::u16string_view text, const std::vector<LineEnd>& ends) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t line = 0;
    for (const char16_t c : text) {
        if (c != u'\n') {
            out += c;
            continue;
        }
        // Breaks are matched by number, and those beyond the list take its last entry: with {CrLf,
        // Lf}, a third break ends in LF. ends must not be empty if the text has a break, which
        // EncodeTextFile's test for reEnd ensures.
        const LineEnd end = line < ends.size() ? ends[line] : ends.back();
        ++line;
        // CrLf passes both tests, Cr only the first and Lf only the second.
        if (end != LineEnd::Lf) out += u'\r';
        if (end != LineEnd::Cr) out += u'\n';
    }
    return out;
}

}  // namespace

DecodedTextFile DecodeTextFile(std::string_view bytes) {
    DecodedTextFile result;
    const bool le = bytes.starts_with("\xFF\xFE");
    // A UTF-16 mark settles the matter: if the rest does not decode, no other encoding is tried.
    // This has to come before the search for zero bytes, which UTF-16 holds in every ASCII
    // character.
    if (le || bytes.starts_with("\xFE\xFF")) {
        if (DecodeUtf16(bytes.substr(2), !le, result.text)) {
            result.isText = true;
            result.encoding = le ? TextFileEncoding::Utf16Le : TextFileEncoding::Utf16Be;
            result.form.lineEnds = LineEnds(result.text);
        } else {
            result.text.clear();
        }
        return result;
    }
    if (bytes.find('\0') != std::string_view::npos) return result;
    const bool bom = bytes.starts_with(kBom);
    const std::string_view body = bom ? bytes.substr(kBom.size()) : bytes;
    const auto* p = reinterpret_cast<const std::uint8_t*>(body.data());
    // UTF-8 goes first because its rules are the stricter: 0x82 0xA0, a CP932 hiragana, fails here
    // since 0x82 cannot begin a character, while many UTF-8 texts would also pass as CP932. Plain
    // ASCII and an empty file therefore count as UTF-8.
    if (DecodeUtf8(p, body.size(), result.text)) {
        result.isText = true;
        result.encoding = bom ? TextFileEncoding::Utf8WithBom : TextFileEncoding::Utf8;
        result.form.lineEnds = LineEnds(result.text);
        return result;
    }
    // Starts again from all the bytes, since without valid UTF-8 after it the mark is no mark.
    if (DecodeCp932(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), result.text,
                    result.form)) {
        result.isText = true;
        result.encoding = TextFileEncoding::Cp932;
        result.form.lineEnds = LineEnds(result.text);
        return result;
    }
    // The failed attempt may have left characters and spellings behind.
    result.text.clear();
    result.form = {};
    return result;
}

EncodedTextFile EncodeTextFile(std::u16string_view original, TextFileEncoding encoding,
                               const TextFileForm& form) {
    EncodedTextFile result;
    std::u16string ended;
    // Line ends are restored only in a text without any CR; one that has a CR is written with the
    // breaks it holds. A file of LF alone needs no second copy.
    const bool reEnd = original.find(u'\r') == std::u16string_view::npos &&
                       std::any_of(form.lineEnds.begin(), form.lineEnds.end(),
                                   [](LineEnd end) { return end != LineEnd::Lf; });
    if (reEnd) ended = WithLineEnds(original, form.lineEnds);
    const std::u16string_view text = reEnd ? std::u16string_view(ended) : original;
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    if (encoding == TextFileEncoding::Utf16Le || encoding == TextFileEncoding::Utf16Be) {
        const bool big = encoding == TextFileEncoding::Utf16Be;
        result.bytes.resize(2 * (n + 1));
        // Unit 0 is the byte order mark, so p is read one behind k. Units are copied singly, which
        // lets a lone surrogate through unchanged.
        for (std::size_t k = 0; k <= n; ++k) {
            const char16_t unit = k == 0 ? u'\xFEFF' : p[k - 1];
            result.bytes[2 * k] = static_cast<char>(big ? unit >> 8 : unit & 0xFF);
            result.bytes[2 * k + 1] = static_cast<char>(big ? unit & 0xFF : unit >> 8);
        }
        return result;
    }
    if (encoding != TextFileEncoding::Cp932) {
        // A text that begins with U+FEFF would lose it to the reader, which drops a mark.
        const bool mark = encoding == TextFileEncoding::Utf8WithBom || (n > 0 && p[0] == 0xFEFF);
        const std::size_t bom = mark ? kBom.size() : 0;
        // A surrogate pair takes four bytes for its two units, so it stays within this bound too.
        result.bytes.resize(bom + 3 * n);  // three bytes for one unit at most
        std::memcpy(result.bytes.data(), kBom.data(), bom);
        auto* const begin = reinterpret_cast<std::uint8_t*>(result.bytes.data());
        std::uint8_t* o = begin + bom;
        for (std::size_t i = 0; i < n;) {
            const units::Step step = units::Decode(p + i, n - i);
            o = units::Append(o,
                              step.kind == units::Step::Kind::Ok ? step.cp : units::kReplacement);
            i += step.length;
        }
        result.bytes.resize(static_cast<std::size_t>(o - begin));
        return result;
    }

    const Cp932Tables& t = GetCp932Tables();
    const std::unordered_map<char16_t, std::uint16_t> spelled(form.spellings.begin(),
                                                              form.spellings.end());
    result.bytes.resize(2 * n);
    std::size_t o = 0;
    for (std::size_t i = 0; i < n;) {
        const units::Step step = units::Decode(p + i, n - i);
        // An ill-formed unit counts as U+FFFD, which CP932 lacks, so it ends in the refusal below.
        const char32_t c = step.kind == units::Step::Kind::Ok ? step.cp : units::kReplacement;
        std::uint16_t code = c < 0x10000 ? t.encode[c] : Cp932Tables::kKept;
        // The file's own spelling wins over the table, even where the table says kKept.
        if (!spelled.empty() && c < 0x10000) {
            const auto it = spelled.find(static_cast<char16_t>(c));
            if (it != spelled.end()) code = it->second;
        }
        // EncodeText can keep such a character aside, but a file has no place for it. The bytes so
        // far are dropped, so that no cut-off file is returned.
        if (code == Cp932Tables::kKept) {
            result.complete = false;
            result.offset = i;
            result.character = c;
            result.bytes.clear();
            return result;
        }
        // 0x82A0 goes out as 0x82 0xA0, and 0x41 as one byte.
        if (code >= 0x100) result.bytes[o++] = static_cast<char>(code >> 8);
        result.bytes[o++] = static_cast<char>(code);
        i += step.length;
    }
    result.bytes.resize(o);
    return result;
}

std::string CharacterName(char32_t c) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
    // Controls, surrogates, U+FFFD and values beyond Unicode get the number alone, as in "U+0009".
    // The upper limit also keeps the character within the four bytes of utf8.
    const bool shows = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) &&
                       !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFD && c <= 0x10FFFF;
    if (!shows) return number;
    std::uint8_t utf8[4];
    const std::uint8_t* end = units::Append(utf8, c);
    return "「" + std::string(reinterpret_cast<const char*>(utf8), end - utf8) + "」(" + number +
           ")";
}

}  // namespace kakuren
