// One character at a time in UTF-8 and UTF-16, and code page 932 bytes decoded into either.
// Internal to the codec: the rest of the system goes through UnicodeConverter.h and
// TextFile.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/Cp932Tables.h"
#include "core/CodeSet.h"

namespace kakuren::units {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Step {
    enum class Kind { Ok, Invalid, Truncated };
    Kind kind;
    // Ok: the code units of the character. Invalid: those of the maximal subpart of an
    // ill-formed sequence (Unicode 15, 3.9), which stands for one U+FFFD. Truncated: the units
    // that are there, a valid beginning of a character cut off by the end of the input.
    std::size_t length;
    char32_t cp;
};

// One UTF-8 character at p (n >= 1 bytes available). Rejects overlong forms, surrogates and
// values above U+10FFFF.
inline Step Decode(const std::uint8_t* p, std::size_t n) {
    const std::uint8_t b0 = p[0];
    if (b0 < 0x80) return {Step::Kind::Ok, 1, b0};
    std::size_t need;
    char32_t cp;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {Step::Kind::Invalid, 1, 0};
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (i >= n) return {Step::Kind::Truncated, i, 0};
        const std::uint8_t b = p[i];
        if (b < lo || b > hi) return {Step::Kind::Invalid, i, 0};
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return {Step::Kind::Ok, need + 1, cp};
}

// One UTF-16 character at p (n >= 1 units available); a lone surrogate is ill-formed.
inline Step Decode(const char16_t* p, std::size_t n) {
    const char16_t u = p[0];
    if (u < 0xD800 || u > 0xDFFF) return {Step::Kind::Ok, 1, u};
    if (u >= 0xDC00) return {Step::Kind::Invalid, 1, 0};
    if (n < 2) return {Step::Kind::Truncated, 1, 0};
    const char16_t low = p[1];
    if (low < 0xDC00 || low > 0xDFFF) return {Step::Kind::Invalid, 1, 0};
    return {Step::Kind::Ok, 2, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00)};
}

inline std::uint8_t* Append(std::uint8_t* o, char32_t c) {
    if (c < 0x80) {
        *o++ = static_cast<std::uint8_t>(c);
    } else if (c < 0x800) {
        *o++ = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        *o++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = static_cast<std::uint8_t>(0xE0 | (c >> 12));
        *o++ = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    } else {
        *o++ = static_cast<std::uint8_t>(0xF0 | (c >> 18));
        *o++ = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    }
    return o;
}

inline char16_t* Append(char16_t* o, char32_t c) {
    if (c < 0x10000) {
        *o++ = static_cast<char16_t>(c);
    } else {
        *o++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        *o++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    return o;
}

// Upper bound of the code units that DecodeCp932 makes of n bytes: every byte becomes at most
// one character of the BMP (U+FFFD included), three UTF-8 bytes or one UTF-16 unit.
template <typename Unit>
constexpr std::size_t MaxDecoded(std::size_t n) {
    return sizeof(Unit) == 1 ? 3 * n : n;
}

// CP932 bytes to text at o, which must have room for MaxDecoded(n) units. Returns the bytes
// decoded: all of them when endOfRun, else a lead byte that ends p is left for the bytes that
// follow it. Bytes that are not CP932 at all (which text enciphered with a valid key never
// holds, but any bytes may be given) are decoded one U+FFFD per undecodable byte:
// - a byte that is neither a character nor a lead byte (0x80, 0xA0, 0xFD..0xFF);
// - a lead byte followed by a valid trail byte whose pair CP932 leaves unassigned: both bytes
//   (ConvertText takes such a pair as one unit too);
// - a lead byte followed by a byte that is no trail byte, or by nothing: the lead byte alone;
//   the byte after it is decoded afresh.
// 0x81 0x7F and 0x83 0x7F are characters here: U+F8F0 and U+F8F1 (see Cp932Tables.h).
template <typename Unit>
std::size_t DecodeCp932(const Cp932Tables& t, const std::uint8_t* p, std::size_t n, bool endOfRun,
                        Unit*& o) {
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        const std::uint16_t c = t.decodeByte[b];
        if (c < 0x80) {
            *o++ = static_cast<Unit>(c);
            ++i;
        } else if (c == Cp932Tables::kLeadByte) {
            if (i + 1 < n) {
                const std::uint8_t trail = p[i + 1];
                const std::uint16_t d = t.decodePair[(b << 8) | trail];
                if (d != Cp932Tables::kUndecodable) {
                    o = Append(o, d);
                    i += 2;
                    continue;
                }
                if (IsTrailByte(trail)) {
                    o = Append(o, kReplacement);
                    o = Append(o, kReplacement);
                    i += 2;
                    continue;
                }
            } else if (!endOfRun) {
                break;
            }
            o = Append(o, kReplacement);
            ++i;
        } else {
            o = Append(o, c == Cp932Tables::kUndecodable ? kReplacement : c);
            ++i;
        }
    }
    return i;
}

}  // namespace kakuren::units
