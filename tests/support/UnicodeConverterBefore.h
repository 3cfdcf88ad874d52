// The converter of Unicode text as it was before the ready entries per code point and the
// vector runs of ASCII: the yardstick that the one-pass converters are held to, call by call,
// and timed against. (Its table of whole characters is made with ConvertCharacter, which
// converts as Convert does.)
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/CodeUnits.h"
#include "codec/Cp932Tables.h"
#include "codec/UnicodeConverter.h"
#include "core/ConvertText.h"

namespace kakuren::reference {

template <typename Unit>
class UnicodeConverterBefore {
public:
    // Keeps a reference to the converter, which must outlive this object.
    explicit UnicodeConverterBefore(const TextConverter& converter,
                                    OnInvalid onInvalid = OnInvalid::Stop);

    struct Result {
        std::size_t consumed;  // with invalid: the offset in source of the ill-formed sequence
        std::size_t written;
        bool invalid;               // stopped at an ill-formed sequence at `consumed`
        std::size_t invalidLength;  // its code units (the maximal subpart of Unicode 3.9)
        bool cutOff;                // it begins a character that the end of the input cut off
    };

    // Room that out must have for a source of the given size.
    static constexpr std::size_t MaxOutput(std::size_t size) {
        return sizeof(Unit) == 1 ? 3 * size + 3 : 2 * size + 1;
    }
    // Units that a call that is not final may leave unconsumed.
    static constexpr std::size_t kMaxCarry = sizeof(Unit) == 1 ? 3 : 1;

    // Converts source into out. Unless final, a character cut off by the end of source is left
    // unconsumed, for the next call to complete it; when final, it is ill-formed. With Stop,
    // everything before an ill-formed sequence is converted and written, and the conversion
    // is over.
    Result Convert(const Unit* source, std::size_t size, bool final, Unit* out);

private:
    static constexpr std::size_t kBlock = 16 * 1024;

    // A character of the BMP the whole way through at once: what its code converts and decodes
    // into, when that stands on its own (always, with a valid key). kByBytes: its converted
    // bytes pair up with the next character's, so they take the way of the bytes; kKeptAside:
    // it passes through.
    struct Whole {
        static constexpr std::uint8_t kByBytes = 3;
        static constexpr std::uint8_t kKeptAside = 4;
        char16_t units[2];
        std::uint8_t count;  // 0..2 units, or one of the two above
    };

    Unit* Flush(Unit* o, bool endOfRun);

    const TextConverter& m_converter;
    const Cp932Tables& m_tables;
    OnInvalid m_onInvalid;
    std::size_t m_pending = 0;  // CP932 bytes in m_bytes, all whole characters
    std::size_t m_held = 0;     // 1 while m_converted[0] is a lead byte waiting for its partner
    std::unique_ptr<Whole[]> m_whole;  // by code point, 65,536 entries
    std::array<std::uint8_t, kBlock + 2> m_bytes;
    std::array<std::uint8_t, kBlock + 3> m_converted;
};

template <typename Unit>
UnicodeConverterBefore<Unit>::UnicodeConverterBefore(const TextConverter& converter,
                                                     OnInvalid onInvalid)
    : m_converter(converter),
      m_tables(GetCp932Tables()),
      m_onInvalid(onInvalid),
      m_whole(new Whole[0x10000]) {
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
        Whole& whole = m_whole[c];
        const std::uint16_t code = m_tables.encode[c];
        if (code == Cp932Tables::kKept) {
            whole.count = Whole::kKeptAside;
            continue;
        }
        std::uint8_t converted[2];
        const std::size_t n = m_converter.ConvertCharacter(code, converted);
        char16_t* o = whole.units;
        // Standing on its own: nothing is left for the bytes that follow it.
        if (units::DecodeCp932(m_tables, converted, n, false, o) == n)
            whole.count = static_cast<std::uint8_t>(o - whole.units);
        else
            whole.count = Whole::kByBytes;
    }
}

// Converts the pending bytes and appends them, decoded. A run of bytes goes on until a kept
// character or the end of the text, and is decoded as one: a lead byte that ends a block is
// held back for the byte that the next block begins with.
template <typename Unit>
inline Unit* UnicodeConverterBefore<Unit>::Flush(Unit* o, bool endOfRun) {
    if (m_pending == 0 && (m_held == 0 || !endOfRun)) return o;
    const auto r =
        m_converter.Convert(m_bytes.data(), m_pending, true, m_converted.data() + m_held);
    const std::size_t n = m_held + r.written;
    const std::size_t decoded = units::DecodeCp932(m_tables, m_converted.data(), n, endOfRun, o);
    m_held = n - decoded;
    if (m_held != 0) m_converted[0] = m_converted[n - 1];
    m_pending = 0;
    return o;
}

template <typename Unit>
typename UnicodeConverterBefore<Unit>::Result UnicodeConverterBefore<Unit>::Convert(
    const Unit* source, std::size_t size, bool final, Unit* out) {
    const std::uint16_t* encode = m_tables.encode.data();
    std::uint8_t* const bytes = m_bytes.data();
    Unit* o = out;
    std::size_t p = 0;
    const Whole* const wholes = m_whole.get();
    while (p < size) {
        // The common case on its own: characters of one unit that stand on their own, with
        // nothing waiting before them.
        if (m_pending == 0 && m_held == 0) {
            while (p < size) {
                const Unit u = source[p];
                if (u >= 0x80 && (sizeof(Unit) == 1 || (u >= 0xD800 && u <= 0xDFFF))) break;
                const Whole& whole = wholes[u];
                // Anything else (UTF-8 of more than a byte among them) the general way below.
                if (whole.count != 1 || (sizeof(Unit) == 1 && whole.units[0] >= 0x80)) break;
                *o++ = static_cast<Unit>(whole.units[0]);
                ++p;
            }
            if (p == size) break;
        }
        if (m_pending >= kBlock) o = Flush(o, false);
        const Unit u = source[p];
        char32_t cp = u;
        std::size_t length = 1;
        // ASCII, and in UTF-16 the rest of the BMP, are characters of one unit.
        if (u >= 0x80 && (sizeof(Unit) == 1 || (u >= 0xD800 && u <= 0xDFFF))) {
            const units::Step step = units::Decode(source + p, size - p);
            if (step.kind == units::Step::Kind::Truncated && !final) break;
            if (step.kind != units::Step::Kind::Ok) {
                o = Flush(o, true);
                if (m_onInvalid == OnInvalid::Stop) {
                    return {p, static_cast<std::size_t>(o - out), true, step.length,
                            step.kind == units::Step::Kind::Truncated};
                }
                o = units::Append(o, units::kReplacement);
                p += step.length;
                continue;
            }
            cp = step.cp;
            length = step.length;
        }
        if (cp < 0x10000 && m_pending == 0 && m_held == 0) {
            const Whole& whole = m_whole[cp];
            if (whole.count <= 2) {
                for (std::uint8_t k = 0; k < whole.count; ++k) o = units::Append(o, whole.units[k]);
                p += length;
                continue;
            }
        }
        const std::uint16_t code = cp < 0x10000 ? encode[cp] : Cp932Tables::kKept;
        if (code < 0x100) {
            bytes[m_pending++] = static_cast<std::uint8_t>(code);
        } else if (code != Cp932Tables::kKept) {
            bytes[m_pending++] = static_cast<std::uint8_t>(code >> 8);
            bytes[m_pending++] = static_cast<std::uint8_t>(code);
        } else {
            o = Flush(o, true);
            o = std::copy(source + p, source + p + length, o);
        }
        // Back to whole characters as soon as the bytes waiting stand on their own.
        if (m_pending != 0 && code != Cp932Tables::kKept && m_whole[cp].count <= 2)
            o = Flush(o, false);
        p += length;
    }
    o = Flush(o, final);
    return {p, static_cast<std::size_t>(o - out), false, 0, false};
}

}  // namespace kakuren::reference
