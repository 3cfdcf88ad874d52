// A fresh key: each half a permutation of its code set without fixed points, drawn entry by
// entry in table order, each entry taking the first acceptable draw. Keys made from a phrase
// come from this same order of draws: changing it changes every one of them.
#include <vector>

#include "core/CodeTable.h"
#include "core/RandomSource.h"

namespace kakuren {

namespace {

// A draw spread evenly over 0..count-1, by rejection so that no value is favoured.
int DrawBelow(RandomSource15& random, int count) {
    const int limit = 0x8000 - 0x8000 % count;
    for (;;) {
        const int r = random.Draw();
        if (r < limit) return r % count;
    }
}

// One pass, in table order, over the entries that still hold 0. `candidate` turns a draw into
// a value of the code set, or 0 when the draw is out of range.
template <typename Pairs, typename Candidate>
void FillPass(Pairs& entries, RandomSource15& random, Candidate candidate) {
    using Value = decltype(entries[0].cipher);
    std::vector<bool> taken(0x10000);
    int open = 0;
    for (const auto& e : entries) {
        if (e.cipher != 0)
            taken[e.cipher] = true;
        else
            ++open;
    }
    const int count = static_cast<int>(entries.size());
    for (int k = 0; k < count; ++k) {
        auto& entry = entries[k];
        if (entry.cipher != 0) continue;
        if (open == 1 && !taken[entry.plain]) {
            // The one value left is this entry's own, so no draw could ever pass. Trade with
            // an earlier entry instead (not one of the pinned pair): both keep no fixed point,
            // since the value left was nobody's yet.
            int j;
            do {
                j = DrawBelow(random, k);
            } while (entries[j].cipher == UNSHOWN_SYMBOL_CODE ||
                     entries[j].cipher == UNSHOWN_KATAKANA_CODE);
            entry.cipher = entries[j].cipher;
            entries[j].cipher = static_cast<Value>(entry.plain);
            break;
        }
        for (;;) {
            const std::uint32_t value = candidate(random.Draw());
            if (value != 0 && value != entry.plain && !taken[value]) {
                entry.cipher = static_cast<Value>(value);
                taken[value] = true;
                break;
            }
        }
        --open;
    }
}

}  // namespace

void CCodeTable::GenerateKey() {
    SystemRandomSource random;
    GenerateKey(random);
}

void CCodeTable::GenerateKey(RandomSource15& random) {
    Reset();

    FillPass(m_bytePairs, random,
             [](std::uint16_t r) -> std::uint32_t { return r >= 0x20 && r <= 0x7F ? r : 0; });

    // The two codes that code page 932 cannot show are each other's partners, so that no
    // character of a text is ever enciphered into one of them.
    for (auto& pair : m_wordPairs) {
        if (pair.plain == UNSHOWN_SYMBOL_CODE) pair.cipher = UNSHOWN_KATAKANA_CODE;
        if (pair.plain == UNSHOWN_KATAKANA_CODE) pair.cipher = UNSHOWN_SYMBOL_CODE;
    }
    FillPass(m_wordPairs, random, [](std::uint16_t r) -> std::uint32_t {
        const std::uint32_t code = 0x8000u + r;
        return IsWordCode(code) ? code : 0;
    });
}

}  // namespace kakuren
