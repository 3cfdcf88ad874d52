// Which characters a conversion leaves as they are, whatever the key: those outside the code
// set. The cipher works on the code page 932 bytes of the code set (core/CodeSet.h); kanji,
// full-width letters and digits, half-width katakana, the full-width space, control characters
// and everything CP932 cannot carry pass through. A key that pairs a character of the code set
// with itself leaves that one readable too, but that is the key's doing: these predicates are
// the part that holds for every key.
//
// Control characters (line breaks and tabs among them) pass through; the ordinary space and
// U+007F are members of the code set and do not. A pane marks neither blanks nor control
// characters: IsBlankOrControl tells them, PassThroughRuns leaves them out by default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kakuren {

namespace passthrough {
// One bit for each UTF-16 code unit, made on first use from the codec's own table of CP932
// codes and the code set.
const std::uint64_t* Bits();
}  // namespace passthrough

// A unit of UTF-16 text that every conversion copies as it is. Surrogates are units of
// characters above the BMP, all of which pass through. (A lone surrogate is no character; the
// conversion turns it into U+FFFD, but never enciphers it either.)
inline bool PassesThrough(char16_t unit) {
    static const std::uint64_t* const bits = passthrough::Bits();
    return ((bits[unit >> 6] >> (unit & 63)) & 1) != 0;
}

// C0 and C1 controls, U+007F, the space, and the other blanks and invisible separators of
// Unicode (the full-width space U+3000, U+00A0, U+2000..U+200B, U+2028, U+2029, U+FEFF, ...).
bool IsBlankOrControl(char16_t unit);

struct PassThroughRun {
    std::size_t start;   // in UTF-16 units
    std::size_t length;  // > 0
};

enum class Blanks { Skip, Include };

// The maximal runs of units that pass through, in order. With Blanks::Skip (what a pane marks)
// a blank or control character ends a run and belongs to none.
std::vector<PassThroughRun> PassThroughRuns(std::u16string_view text, Blanks blanks = Blanks::Skip);

}  // namespace kakuren
