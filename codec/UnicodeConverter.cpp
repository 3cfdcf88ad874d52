#include "codec/UnicodeConverter.h"

#include <algorithm>

#include "codec/CodeUnits.h"

namespace kakuren {

template <typename Unit>
UnicodeConverter<Unit>::UnicodeConverter(const TextConverter& converter, OnInvalid onInvalid)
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
        std::uint8_t bytes[2];
        std::size_t size = 0;
        if (code >= 0x100) bytes[size++] = static_cast<std::uint8_t>(code >> 8);
        bytes[size++] = static_cast<std::uint8_t>(code);
        std::uint8_t converted[2];
        const std::size_t n = m_converter.Convert(bytes, size, true, converted).written;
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
Unit* UnicodeConverter<Unit>::Flush(Unit* o, bool endOfRun) {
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
typename UnicodeConverter<Unit>::Result UnicodeConverter<Unit>::Convert(const Unit* source,
                                                                        std::size_t size,
                                                                        bool final, Unit* out) {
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

template class UnicodeConverter<std::uint8_t>;
template class UnicodeConverter<char16_t>;

namespace {

template <typename Unit, typename String>
String ConvertWhole(const TextConverter& converter, const Unit* text, std::size_t size) {
    UnicodeConverter<Unit> pipeline(converter, OnInvalid::Replace);
    String result(UnicodeConverter<Unit>::MaxOutput(size), '\0');
    const auto r = pipeline.Convert(text, size, true, reinterpret_cast<Unit*>(result.data()));
    result.resize(r.written);
    return result;
}

}  // namespace

std::string ConvertUnicodeText(const TextConverter& converter, std::string_view utf8) {
    return ConvertWhole<std::uint8_t, std::string>(
        converter, reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
}

std::u16string ConvertUnicodeText(const TextConverter& converter, std::u16string_view utf16) {
    return ConvertWhole<char16_t, std::u16string>(converter, utf16.data(), utf16.size());
}

std::size_t ConvertUnicodeText(const TextConverter& converter, std::u16string_view utf16,
                               char16_t* out) {
    Utf16Converter pipeline(converter, OnInvalid::Replace);
    return pipeline.Convert(utf16.data(), utf16.size(), true, out).written;
}

}  // namespace kakuren
