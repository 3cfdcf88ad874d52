// Unicode text through a TextConverter, in UTF-8 or UTF-16: each character that code page 932
// carries is converted as its CP932 bytes and decoded again, every other character passes
// through unchanged: the code page 932 bytes of a run of such characters go through the cipher
// together, in one pass, piece by piece if need be, with one converter and no copies between.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "codec/Cp932Tables.h"
#include "codec/UnicodeBlocks.h"
#include "core/ConvertText.h"

namespace kakuren {

// What to do with an ill-formed sequence (invalid UTF-8, a lone surrogate): stop before it
// and say where it is, or let it pass as U+FFFD.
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

    // Forgets a text that was left unfinished, such as one whose stream failed half-way, so
    // that the next call begins a new text. A final call or a stop does as much by itself.
    void Restart() {
        m_pending = 0;
        m_held = 0;
    }

    const TextConverter& converter() const { return m_converter; }

private:
    static constexpr std::size_t kBlock = 16 * 1024;

    // What a character of the BMP becomes when no bytes wait before it, by code point, made a
    // page of 256 at a time when the text first reaches the page. The low three bytes hold its
    // output, ready to store at once (UTF-8: up to three bytes; UTF-16: one unit), the high
    // byte 1 more than how many units of it count (UTF-8: 0..3; UTF-16: 0..1), or one of these:
    // kWholeOther: it stands on its own, but its output does not fit (only a damaged key
    // makes such); kByBytes: its converted bytes pair up with the next character's, so they
    // take the way of the bytes (a damaged key too); 0: not made yet, which a table fresh from
    // calloc holds without being written. Characters that code page 932 lacks, kept aside, are
    // their own output.
    using Entry = std::uint32_t;
    static constexpr std::uint32_t kCountShift = 24;
    static constexpr std::uint32_t kWholeOther = 0xFE;
    static constexpr std::uint32_t kByBytes = 0xFF;
    static constexpr std::uint32_t kMaxCount = sizeof(Unit) == 1 ? 3 : 1;
    static constexpr std::uint32_t Count(Entry entry) { return (entry >> kCountShift) - 1; }

    // The entry of a character of the BMP, no surrogate, that is its own output: its units
    // spelled out, as a page of them is made at the start of most short runs.
    static constexpr Entry ItselfEntry(std::uint32_t c) {
        if constexpr (sizeof(Unit) == 2) return 2u << kCountShift | c;
        if (c < 0x80) return 2u << kCountShift | c;
        if (c < 0x800) return 3u << kCountShift | (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8;
        return 4u << kCountShift | (0xE0 | c >> 12) | (0x80 | (c >> 6 & 0x3F)) << 8 |
               (0x80 | (c & 0x3F)) << 16;
    }
    Entry At(char32_t c) {
        if (m_entries[c] == 0) BuildPage(c >> 8);
        return m_entries[c];
    }
    void BuildPage(std::uint32_t page);
    // The one character that an entry makes, or -1 when it makes none or more than one.
    static std::int32_t OutputOf(Entry entry);
    void PrepareBlocks();
    // Converts from p as long as nothing waits and each character has a ready entry; returns
    // where it stopped.
    std::size_t ConvertReady(const Unit* source, std::size_t size, std::size_t p, Unit*& out);
    Unit* Flush(Unit* o, bool endOfRun);

    const TextConverter& m_converter;
    const Cp932Tables& m_tables;
    OnInvalid m_onInvalid;
    std::size_t m_pending = 0;  // CP932 bytes in m_bytes, all whole characters
    std::size_t m_held = 0;     // 1 while m_converted[0] is a lead byte waiting for its partner
    struct Free {
        void operator()(Entry* entries) const { std::free(entries); }
    };
    std::unique_ptr<Entry[], Free> m_entries;  // by code point, 65,536 entries
    // ASCII through vector registers when every ASCII character becomes one.
    ConvertKernel m_asciiKernel = ConvertKernel::Portable;
    std::array<std::uint8_t, 128> m_ascii{};
    // Blocks with AVX-512 VBMI (UnicodeBlocks.h): UTF-16 from the start; UTF-8 once a text has
    // been long enough to pay for making every page, which a short run never needs.
    std::unique_ptr<blocks::Tables> m_blocks;
    bool m_blocksLater = false;
    std::size_t m_seen = 0;  // bytes converted while m_blocksLater
    static constexpr std::size_t kBlocksAfter = 4096;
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
