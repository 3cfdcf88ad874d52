// The text pipeline as its separate steps, the one copy that tests, fuzzers and benchmarks
// hold the one-pass converters to: the codec splits the text into runs, each run of code page
// 932 bytes goes through the cipher on its own, and the runs are decoded again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "tests/support/CodecSteps.h"
#include "tests/support/LinearConvert.h"

namespace kakuren::reference {

// UTF-8 text; convertBytes(std::string) -> std::string converts one run of bytes.
template <typename ConvertBytes>
std::string ConvertInRuns(std::string_view utf8, ConvertBytes convertBytes) {
    EncodedText encoded = EncodeText(utf8);
    for (EncodedText::Run& run : encoded.runs)
        if (!run.bytes.empty()) run.bytes = convertBytes(run.bytes);
    return DecodeText(encoded);
}

// Through the linear scan, which trusts nothing of the fast lookup maps.
inline std::string Convert(const CCodeTable& table, std::string_view utf8,
                           ConvertDirection direction) {
    return ConvertInRuns(utf8, [&](const std::string& bytes) {
        return oracle::LinearConvert(table, bytes, direction);
    });
}

// Through a converter built already (a fuzzer's keys are built once).
inline std::string Convert(const TextConverter& converter, std::string_view utf8) {
    return ConvertInRuns(utf8, [&](const std::string& bytes) {
        std::string out(bytes.size(), '\0');
        const auto r =
            converter.Convert(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                              true, reinterpret_cast<std::uint8_t*>(out.data()));
        out.resize(r.written);
        return out;
    });
}

inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline std::string Utf8Of(char32_t c) {
    std::string out;
    AppendUtf8(out, c);
    return out;
}

// UTF-16 as UTF-8; a lone surrogate is ill-formed and becomes U+FFFD.
inline std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Well-formed UTF-8 as UTF-16.
inline std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (text[i + k] & 0x3F);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return out;
}

// UTF-16 text, as the window holds it.
inline std::u16string Convert(const CCodeTable& table, std::u16string_view utf16,
                              ConvertDirection direction) {
    return Utf16FromUtf8(Convert(table, Utf8FromUtf16(utf16), direction));
}

}  // namespace kakuren::reference
