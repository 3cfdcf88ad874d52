// Unicode text in blocks with AVX-512 VBMI: each character's page of 256 code points says how it
// converts, and the three pages that hold most of the code set (ASCII and Latin-1, the kana and
// CJK punctuation, the full-width forms) convert in registers. UTF-16 goes 32 units at a time;
// UTF-8 64 bytes at a time, decoded and encoded again in registers, which takes VBMI2 as well.
// Internal to the codec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kakuren::blocks {

struct Tables {
    // How the characters of a page convert:
    static constexpr std::uint8_t kItself = 0;     // each is its own output
    static constexpr std::uint8_t kLookUp = 0xFE;  // each through its entry, one by one
    static constexpr std::uint8_t kStop = 0xFF;    // not all of them one character for one
    // 1..kPages: through pages[kind - 1].
    static constexpr int kPages = 3;

    std::array<std::uint8_t, 256> kind;
    std::array<std::array<char16_t, 256>, kPages> pages;
    // Characters that change on pages that are otherwise kItself, such as the one kanji of the
    // code set among the commonest kanji: each through its entry. Unused places repeat one.
    static constexpr int kExceptions = 8;
    std::array<char16_t, kExceptions> exceptions;
};

// Converts whole blocks of 32 units from the start of in while no unit of a block is on a
// kStop page; the low 16 bits of `entries`, by unit, are the output of each unit on a kLookUp
// page. Returns the units done, a multiple of 32. The processor must have AVX-512 VBMI.
std::size_t ConvertUtf16(const Tables& tables, const std::uint32_t* entries, const char16_t* in,
                         std::size_t size, char16_t* out);

// Whether the processor has what ConvertUtf8 needs besides AVX-512 VBMI.
bool HasUtf8Blocks();

// Converts blocks of up to 64 bytes from the start of in, which begins a character, while each
// character of a block is ASCII or three bytes long, well formed, no surrogate nor overlong
// form, and on no kStop page; a block ends before a character that the end of the 64 bytes
// cuts off or that is none of these. `entries` by code point are UTF-8 entries as the
// converter keeps them (UnicodeConverter.h), read for characters on kLookUp pages. Returns the
// bytes done, whole characters; `out` is moved past what was written, which may be up to 192
// bytes past where it stood for each 64 bytes taken, and nothing beyond.
std::size_t ConvertUtf8(const Tables& tables, const std::uint32_t* entries, const std::uint8_t* in,
                        std::size_t size, std::uint8_t*& out);

}  // namespace kakuren::blocks
