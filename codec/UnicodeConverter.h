// Unicode text through a TextConverter, in UTF-8 or UTF-16: each character that code page 932
// carries is converted as its CP932 bytes and decoded again, every other character passes
// through unchanged, exactly as EncodeText, ConvertText on each run of bytes and DecodeText
// do; but in one pass, piece by piece if need be, with one converter and no copies between.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codec/TextCodec.h"
#include "core/ConvertText.h"

namespace kakuren {

// What to do with an ill-formed sequence (invalid UTF-8, a lone surrogate): stop before it
// and say where it is, or let it pass as U+FFFD, as EncodeText does.
enum class OnInvalid { Stop, Replace };

// Unit is std::uint8_t for UTF-8 and char16_t for UTF-16.
template <typename Unit>
class UnicodeConverter {
public:
    // Keeps a reference to the converter, which must outlive this object.
    explicit UnicodeConverter(const TextConverter& converter,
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

extern template class UnicodeConverter<std::uint8_t>;
extern template class UnicodeConverter<char16_t>;

using Utf8Converter = UnicodeConverter<std::uint8_t>;
using Utf16Converter = UnicodeConverter<char16_t>;

// Whole texts, ill-formed sequences passing as U+FFFD.
std::string ConvertUnicodeText(const TextConverter& converter, std::string_view utf8);
std::u16string ConvertUnicodeText(const TextConverter& converter, std::u16string_view utf16);
// The same into out, which must have room for Utf16Converter::MaxOutput(utf16.size()) units
// (a caller's own string type, so that the text is not copied again); returns the units
// written.
std::size_t ConvertUnicodeText(const TextConverter& converter, std::u16string_view utf16,
                               char16_t* out);

}  // namespace kakuren
