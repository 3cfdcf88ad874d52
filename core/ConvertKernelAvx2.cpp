// The kernel for AVX2: 64 bytes at a time. A block of ASCII goes through the table in
// registers; a block of pairs alone, most of Japanese text, through a map of every pair, one
// pair after another with no position to find; in any other block the single bytes go through
// the table in registers, and the positions of its pairs of the three rows that hold codes of
// the code set are listed, to be written after many blocks, so that the loop over them ends,
// and is mispredicted, once for all of them rather than once a block.
// Built for the baseline processor; only these functions use the instructions, and only when
// the processor has them.
#include "core/ConvertKernels.h"

#if KAKUREN_X86_KERNELS

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace kakuren::kernels {

namespace {

#define KAKUREN_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

// 0xFF in each byte that lies in first..first + span.
KAKUREN_AVX2 inline __m256i InRange(__m256i v, std::uint8_t first, std::uint8_t span) {
    const __m256i offset = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(first)));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(static_cast<char>(span))),
                             offset);
}

// 0xFF in byte i where bit i is set.
KAKUREN_AVX2 inline __m256i BytesOfBits(std::uint32_t bits) {
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// The table of the bytes 0x20..0x7F, sixteen to a register by their high nibble.
struct AsciiTables {
    __m256i t2, t3, t4, t5, t6, t7;
};

KAKUREN_AVX2 inline __m256i SinglesRow(const ConvertMaps& maps, int high) {
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(maps.singles.data() + 16 * high)));
}

// Of a and b, b where the top bit of mask's byte is set. What vpblendvb does; but written
// with the intrinsic, GCC compares such a mask with zero first when it is not a comparison's
// result and serves several blends, one instruction more for each.
KAKUREN_AVX2 inline __m256i BlendByTopBit(__m256i a, __m256i b, __m256i mask) {
    __m256i blended;
    __asm__("vpblendvb %3, %2, %1, %0" : "=x"(blended) : "x"(a), "x"(b), "x"(mask));
    return blended;
}

// 32 bytes below 0x80 through the table; 0x00..0x1F are their own. A tree of blends on the
// bits of the high nibble, each shifted to the top of its byte: fewer instructions and
// constants than a comparison with each nibble. Bytes from 0x80 come out as anything.
KAKUREN_AVX2 inline __m256i ConvertAscii(const AsciiTables& t, __m256i v) {
    const __m256i bit4 = _mm256_slli_epi16(v, 3);
    const __m256i bit5 = _mm256_slli_epi16(v, 2);
    const __m256i bit6 = _mm256_add_epi8(v, v);
    const __m256i t23 =
        BlendByTopBit(_mm256_shuffle_epi8(t.t2, v), _mm256_shuffle_epi8(t.t3, v), bit4);
    const __m256i t45 =
        BlendByTopBit(_mm256_shuffle_epi8(t.t4, v), _mm256_shuffle_epi8(t.t5, v), bit4);
    const __m256i t67 =
        BlendByTopBit(_mm256_shuffle_epi8(t.t6, v), _mm256_shuffle_epi8(t.t7, v), bit4);
    return BlendByTopBit(BlendByTopBit(v, t23, bit5), BlendByTopBit(t45, t67, bit5), bit6);
}

// 32 bytes with their single bytes below 0x80 through the table, where `singles` marks them.
KAKUREN_AVX2 inline __m256i ConvertSingles(const AsciiTables& tables, __m256i v,
                                           std::uint32_t singles) {
    return _mm256_blendv_epi8(v, ConvertAscii(tables, v), BytesOfBits(singles));
}

KAKUREN_AVX2 inline std::uint32_t LeadValued(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(InRange(v, 0x81, 0x9F - 0x81), InRange(v, 0xE0, 0xFC - 0xE0))));
}

KAKUREN_AVX2 inline std::uint32_t InWordRows(__m256i v) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(InRange(v, ConvertMaps::kFirstWordLead, ConvertMaps::kWordRows - 1)));
}

// By a byte of a mask: the positions of its set bits, first to last.
struct BitPositions {
    std::uint8_t of[256][8];
};
constexpr BitPositions MakeBitPositions() {
    BitPositions table{};
    for (int bits = 0; bits < 256; ++bits) {
        int count = 0;
        for (int i = 0; i < 8; ++i) {
            if (bits >> i & 1) table.of[bits][count++] = static_cast<std::uint8_t>(i);
        }
    }
    return table;
}
alignas(64) constexpr BitPositions kBitPositions = MakeBitPositions();

// Appends `base` plus the position of each set bit of mask to list, without a branch on how
// many there are: eight entries are written for each byte of the mask, and count moves on by
// the bits it holds. The list needs room for 8 entries past its last.
KAKUREN_AVX2 inline void AppendPositions(std::uint64_t mask, std::size_t base, std::uint16_t* list,
                                         std::size_t& count) {
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const unsigned bits = static_cast<unsigned>(mask >> (8 * k)) & 0xFF;
        const __m128i positions = _mm_add_epi16(
            _mm_cvtepu8_epi16(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kBitPositions.of[bits]))),
            _mm_set1_epi16(static_cast<short>(base + 8 * k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list + count), positions);
        count += static_cast<std::size_t>(__builtin_popcount(bits));
    }
}

}  // namespace

KAKUREN_AVX2 ConvertResult ConvertAvx2(const ConvertMaps& maps, const std::uint8_t* source,
                                       std::size_t size, bool final, std::uint8_t* out) {
    const AsciiTables singles = {SinglesRow(maps, 2), SinglesRow(maps, 3), SinglesRow(maps, 4),
                                 SinglesRow(maps, 5), SinglesRow(maps, 6), SinglesRow(maps, 7)};

    const std::uint16_t* const pairBytes = maps.pairBytes.get();
    const auto convertPair = [pairBytes](const std::uint8_t* from, std::uint8_t* to) {
        std::uint16_t loaded;
        std::memcpy(&loaded, from, 2);
        // Little-endian: the lead byte is the low one.
        std::memcpy(to, &pairBytes[__builtin_bswap16(loaded)], 2);
    };

    // Blocks of 64 bytes at a fixed stride while a byte follows them, so that no load waits
    // for the block before, in runs of kRun blocks. A block's pairs are written after its
    // single bytes are stored, and a pair whose lead ends a block after the next block's are,
    // which cover its trail: the pairs listed are written at the end of the run, and a block
    // that begins with the trail of a pair lists that pair again.
    constexpr std::size_t kRun = 64;
    // Entries by position in the run + 1, the pair from before the run taking 0: at most 32
    // pairs begin in a block, and one crosses into it.
    std::uint16_t listed[kRun * 33 + 8];
    std::uint64_t carryTrail = 0;  // the block begins with the trail of such a pair
    std::size_t p = 0;
    while (size - p > 64) {
        const std::size_t runStart = p;
        std::size_t count = 0;
        for (std::size_t block = 0; block < kRun && size - p > 64; ++block, p += 64) {
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + p));
            const __m256i v1 =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + p + 32));
            const std::uint64_t high =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(v0)) |
                std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(v1))} << 32;
            std::uint8_t* const to = out + p;
            if ((high | carryTrail) == 0) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), ConvertAscii(singles, v0));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), ConvertAscii(singles, v1));
                continue;
            }
            const std::uint64_t leads =
                PairLeads((LeadValued(v0) | std::uint64_t{LeadValued(v1)} << 32) & ~carryTrail);
            const std::uint64_t trails = leads << 1 | carryTrail;
            // The pair from the block before, which this block may store over, and which that
            // block listed only if it was of the three rows.
            const std::size_t entry = p - runStart + 1;
            listed[count] = static_cast<std::uint16_t>(entry - 1);
            count += carryTrail;
            if ((leads | trails) == ~std::uint64_t{0}) {
                // Pairs only, one after another from the first that begins here, the map
                // copying a kanji with the same work as it converts a kana. Nothing of this
                // block is stored over them.
                const std::uint8_t* const at = source + p + carryTrail;
                std::uint8_t* const into = to + carryTrail;
#pragma GCC unroll 32
                for (std::size_t k = 0; k < 32; ++k) convertPair(at + 2 * k, into + 2 * k);
            } else {
                const std::uint64_t singleBytes = ~high & ~trails;
                _mm256_storeu_si256(
                    reinterpret_cast<__m256i*>(to),
                    ConvertSingles(singles, v0, static_cast<std::uint32_t>(singleBytes)));
                _mm256_storeu_si256(
                    reinterpret_cast<__m256i*>(to + 32),
                    ConvertSingles(singles, v1, static_cast<std::uint32_t>(singleBytes >> 32)));
                AppendPositions(leads & (InWordRows(v0) | std::uint64_t{InWordRows(v1)} << 32),
                                entry, listed, count);
            }
            carryTrail = leads >> 63;
        }
        // Four a time, the last pair standing in for the entries past it.
        if (count != 0) {
            std::fill_n(listed + count, 3, listed[count - 1]);
            const std::uint8_t* const from = source + runStart;
            std::uint8_t* const to = out + runStart;
            for (std::size_t k = 0; k < count; k += 4) {
#pragma GCC unroll 4
                for (std::size_t j = k; j < k + 4; ++j) {
                    const int at = listed[j] - 1;
                    convertPair(from + at, to + at);
                }
            }
        }
    }
    // The last bytes from the start of a character: a pair that crosses is converted again.
    p -= carryTrail;
    const ConvertResult rest = ConvertPortable(maps, source + p, size - p, final, out + p);
    return {p + rest.consumed, p + rest.written};
}

}  // namespace kakuren::kernels

#endif
