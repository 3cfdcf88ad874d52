#include "codec/TextFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "codec/CodeUnits.h"
#include "codec/TextCodec.h"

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
        if (step.kind != units::Step::Kind::Ok) return false;
        o = units::Append(o, step.cp);
        i += step.length;
    }
    text.resize(static_cast<std::size_t>(o - begin));
    return true;
}

// Every byte a part of a character that the codec decodes; false at the first that is not.
bool DecodeCp932(const std::uint8_t* p, std::size_t n, std::u16string& text) {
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
        if (i + 1 == n) return false;
        const std::uint16_t pair = t.decodePair[(p[i] << 8) | p[i + 1]];
        if (pair == Cp932Tables::kUndecodable) return false;
        text[o++] = static_cast<char16_t>(pair);
        i += 2;
    }
    text.resize(o);
    return true;
}

}  // namespace

DecodedTextFile DecodeTextFile(std::string_view bytes) {
    DecodedTextFile result;
    if (bytes.find('\0') != std::string_view::npos) return result;
    const bool bom = bytes.starts_with(kBom);
    const std::string_view body = bom ? bytes.substr(kBom.size()) : bytes;
    const auto* p = reinterpret_cast<const std::uint8_t*>(body.data());
    if (DecodeUtf8(p, body.size(), result.text)) {
        result.isText = true;
        result.encoding = bom ? TextFileEncoding::Utf8WithBom : TextFileEncoding::Utf8;
        return result;
    }
    if (DecodeCp932(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                    result.text)) {
        result.isText = true;
        result.encoding = TextFileEncoding::Cp932;
        return result;
    }
    result.text.clear();
    return result;
}

EncodedTextFile EncodeTextFile(std::u16string_view text, TextFileEncoding encoding) {
    EncodedTextFile result;
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    if (encoding != TextFileEncoding::Cp932) {
        const std::size_t bom = encoding == TextFileEncoding::Utf8WithBom ? kBom.size() : 0;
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
    result.bytes.resize(2 * n);
    std::size_t o = 0;
    for (std::size_t i = 0; i < n;) {
        const units::Step step = units::Decode(p + i, n - i);
        const char32_t c = step.kind == units::Step::Kind::Ok ? step.cp : units::kReplacement;
        const std::uint16_t code = c < 0x10000 ? t.encode[c] : Cp932Tables::kKept;
        if (code == Cp932Tables::kKept) {
            result.complete = false;
            result.offset = i;
            result.character = c;
            result.bytes.clear();
            return result;
        }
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
    const bool shows = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) &&
                       !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFD && c <= 0x10FFFF;
    if (!shows) return number;
    std::uint8_t utf8[4];
    const std::uint8_t* end = units::Append(utf8, c);
    return "「" + std::string(reinterpret_cast<const char*>(utf8), end - utf8) + "」(" + number +
           ")";
}

}  // namespace kakuren
