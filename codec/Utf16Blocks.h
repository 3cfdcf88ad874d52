// UTF-16 text 32 units at a time with AVX-512 VBMI: each unit's page of 256 code points says
// how it converts, and the three pages that hold most of the code set (ASCII and Latin-1, the
// kana and CJK punctuation, the full-width forms) convert in registers. Internal to the codec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kakuren::utf16blocks {

struct Tables {
    // How the units of a page convert:
    static constexpr std::uint8_t kItself = 0;     // each is its own output
    static constexpr std::uint8_t kLookUp = 0xFE;  // each through its entry, one by one
    static constexpr std::uint8_t kStop = 0xFF;    // not all of them one unit for one
    // 1..kPages: through pages[kind - 1].
    static constexpr int kPages = 3;

    std::array<std::uint8_t, 256> kind;
    std::array<std::array<char16_t, 256>, kPages> pages;
    // Units that change on pages that are otherwise kItself, such as the one kanji of the
    // code set among the commonest kanji: each through its entry. Unused places repeat one.
    static constexpr int kExceptions = 8;
    std::array<char16_t, kExceptions> exceptions;
};

// Converts whole blocks of 32 units from the start of in while no unit of a block is on a
// kStop page; the low 16 bits of `entries`, by unit, are the output of each unit on a kLookUp
// page. Returns the units done, a multiple of 32. The processor must have AVX-512 VBMI.
std::size_t ConvertBlocks(const Tables& tables, const std::uint32_t* entries, const char16_t* in,
                          std::size_t size, char16_t* out);

}  // namespace kakuren::utf16blocks
