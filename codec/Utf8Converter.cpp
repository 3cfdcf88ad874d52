#include "codec/Utf8Converter.h"

#include <cstring>

#include "codec/Utf8.h"

namespace kakuren {

Utf8Converter::Utf8Converter(const TextConverter& converter)
    : m_converter(converter), m_tables(GetCp932Tables()) {}

Utf8Converter::Result Utf8Converter::Convert(const std::uint8_t* source, std::size_t size,
                                             bool final, std::uint8_t* out) {
    // A character never takes more CP932 bytes than UTF-8 bytes.
    if (m_bytes.size() < size) {
        m_bytes.resize(size);
        m_converted.resize(size);
    }
    const std::uint16_t* encode = m_tables.encode.data();
    std::uint8_t* const bytes = m_bytes.data();
    std::size_t pending = 0;  // CP932 bytes in m_bytes, all whole characters
    std::uint8_t* o = out;

    // Converts the pending bytes and appends them, decoded, to the output.
    const auto flush = [&] {
        if (pending == 0) return;
        const auto r = m_converter.Convert(bytes, pending, true, m_converted.data());
        o = utf8::DecodeCp932(m_tables, m_converted.data(), r.written, o);
        pending = 0;
    };

    std::size_t p = 0;
    while (p < size) {
        const std::uint8_t b = source[p];
        if (b < 0x80) {
            // ASCII: every one of these is a single CP932 byte (checked by the tables' test).
            const std::uint16_t code = encode[b];
            if (code < 0x100) {
                bytes[pending++] = static_cast<std::uint8_t>(code);
                ++p;
                continue;
            }
        }
        const utf8::Step step = utf8::Decode(source + p, size - p);
        if (step.kind == utf8::Step::Kind::Truncated && !final) break;
        if (step.kind != utf8::Step::Kind::Ok) {
            flush();
            return {p, static_cast<std::size_t>(o - out), true};
        }
        const std::uint16_t code = step.cp < 0x10000 ? encode[step.cp] : Cp932Tables::kKept;
        if (code == Cp932Tables::kKept) {
            flush();
            std::memcpy(o, source + p, step.length);
            o += step.length;
        } else if (code < 0x100) {
            bytes[pending++] = static_cast<std::uint8_t>(code);
        } else {
            bytes[pending++] = static_cast<std::uint8_t>(code >> 8);
            bytes[pending++] = static_cast<std::uint8_t>(code);
        }
        p += step.length;
    }
    flush();
    return {p, static_cast<std::size_t>(o - out), false};
}

}  // namespace kakuren
