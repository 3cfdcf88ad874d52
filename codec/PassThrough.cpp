#include "codec/PassThrough.h"

#include <array>
#include <memory>

#include "codec/Cp932Tables.h"
#include "core/CodeSet.h"

namespace kakuren {

namespace {

using Bitset = std::array<std::uint64_t, 0x10000 / 64>;

// A character is enciphered exactly when the codec gives it a CP932 code that is a member of
// the code set; the code set comes from its positions, as the key's columns list it.
std::unique_ptr<const Bitset> Build() {
    std::array<bool, 0x10000> inCodeSet{};
    for (int k = 0; k < BYTE_CODE_COUNT; ++k) inCodeSet[BytePlainAt(k)] = true;
    for (int k = 0; k < WORD_CODE_COUNT; ++k) inCodeSet[WordPlainAt(k)] = true;

    const Cp932Tables& t = GetCp932Tables();
    auto bits = std::make_unique<Bitset>();
    for (std::uint32_t u = 0; u < 0x10000; ++u) {
        const std::uint16_t code = t.encode[u];
        const bool passes = code == Cp932Tables::kKept || !inCodeSet[code];
        if (passes) (*bits)[u >> 6] |= std::uint64_t{1} << (u & 63);
    }
    return bits;
}

}  // namespace

const std::uint64_t* passthrough::Bits() {
    static const std::unique_ptr<const Bitset> bits = Build();
    return bits->data();
}

bool IsBlankOrControl(char16_t u) {
    if (u <= 0x20 || (u >= 0x7F && u <= 0xA0)) return true;
    switch (u) {
        case 0x00AD:  // soft hyphen
        case 0x1680:
        case 0x180E:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x2060:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return u >= 0x2000 && u <= 0x200F;  // spaces, zero widths, direction marks
    }
}

std::vector<PassThroughRun> PassThroughRuns(std::u16string_view text, Blanks blanks) {
    std::vector<PassThroughRun> runs;
    const bool skip = blanks == Blanks::Skip;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const auto marked = [&](std::size_t k) {
            return PassesThrough(text[k]) && !(skip && IsBlankOrControl(text[k]));
        };
        if (!marked(i)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < n && marked(i)) ++i;
        runs.push_back({start, i - start});
    }
    return runs;
}

}  // namespace kakuren
