// The kernel for AVX2: 64 bytes at a time. Single bytes go through the table in registers;
// the pairs of the three rows that hold codes of the code set are then written two at a time,
// in a loop over their positions whose only branch is its end.
// Built for the baseline processor; only these functions use the instructions, and only when
// the processor has them.
#include "core/ConvertKernels.h"

#if KAKUREN_X86_KERNELS

#include <immintrin.h>

#include <cstring>

namespace kakuren::kernels {

namespace {

#define KAKUREN_AVX2 __attribute__((target("avx2,bmi,bmi2")))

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

// 32 bytes with their single bytes below 0x80 through the table, where `singles` marks them.
KAKUREN_AVX2 inline __m256i ConvertSingles(const __m256i (&tables)[8], __m256i v,
                                           std::uint32_t singles) {
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(v, lowNibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibble);
    __m256i converted = v;
#pragma GCC unroll 8
    for (int h = 2; h < 8; ++h) {
        converted =
            _mm256_blendv_epi8(converted, _mm256_shuffle_epi8(tables[h], low),
                               _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(h))));
    }
    return _mm256_blendv_epi8(v, converted, BytesOfBits(singles));
}

KAKUREN_AVX2 inline std::uint32_t LeadValued(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(InRange(v, 0x81, 0x9F - 0x81), InRange(v, 0xE0, 0xFC - 0xE0))));
}

KAKUREN_AVX2 inline std::uint32_t InWordRows(__m256i v) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(InRange(v, ConvertMaps::kFirstWordLead, ConvertMaps::kWordRows - 1)));
}

}  // namespace

KAKUREN_AVX2 ConvertResult ConvertAvx2(const ConvertMaps& maps, const std::uint8_t* source,
                                       std::size_t size, bool final, std::uint8_t* out) {
    // The bytes 0x20..0x7F, sixteen to a table, by their high nibble; below 0x20 nothing is
    // converted.
    __m256i singles[8];
    for (int high = 0; high < 8; ++high) {
        singles[high] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(maps.singles.data() + 16 * high)));
    }

    const std::uint16_t* const pairBytes = maps.pairBytes.get();
    const auto convertPair = [pairBytes](const std::uint8_t* from, std::uint8_t* to) {
        std::uint16_t loaded;
        std::memcpy(&loaded, from, 2);
        // Little-endian: the lead byte is the low one.
        std::memcpy(to, &pairBytes[__builtin_bswap16(loaded)], 2);
    };
    // Read and written in place of a pair that crosses, when none does: a pair of the rows.
    const std::uint8_t noPair[2] = {ConvertMaps::kFirstWordLead, 0x40};
    std::uint8_t scratch[2];

    // 64 bytes at a fixed stride while a byte follows them, so that no load waits for the
    // block before; with no branch on what they hold but the loop over the pairs. A pair whose
    // lead ends a block is written after the next block's bytes are stored.
    std::uint64_t carryTrail = 0;  // this block begins with the trail of such a pair
    std::uint64_t carryRow = 0;    // and the pair is one of the rows
    std::size_t p = 0;
    while (size - p > 64) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + p + 32));
        const std::uint64_t leads =
            PairLeads((LeadValued(v0) | std::uint64_t{LeadValued(v1)} << 32) & ~carryTrail);
        const std::uint64_t ascii =
            ~(static_cast<std::uint32_t>(_mm256_movemask_epi8(v0)) |
              std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(v1))} << 32);
        const std::uint64_t singleBytes = ascii & ~(leads << 1 | carryTrail);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p),
                            ConvertSingles(singles, v0, static_cast<std::uint32_t>(singleBytes)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + p + 32),
            ConvertSingles(singles, v1, static_cast<std::uint32_t>(singleBytes >> 32)));

        // The pair that crossed from the block before, without a branch: where none did, a
        // pair of the rows is looked up and written aside.
        convertPair(carryRow ? source + p - 1 : noPair, carryRow ? out + p - 1 : scratch);

        std::uint64_t rows = leads & (InWordRows(v0) | std::uint64_t{InWordRows(v1)} << 32);
        carryRow = rows >> 63;
        carryTrail = leads >> 63;
        rows &= ~(1ULL << 63);
        const std::uint8_t* const at = source + p;
        std::uint8_t* const to = out + p;
        // Two pairs a time; with one left, it is written twice.
        while (rows != 0) {
            const unsigned i = static_cast<unsigned>(__builtin_ctzll(rows));
            rows &= rows - 1;
            const unsigned j = rows != 0 ? static_cast<unsigned>(__builtin_ctzll(rows)) : i;
            rows &= rows - 1;
            convertPair(at + i, to + i);
            convertPair(at + j, to + j);
        }
        p += 64;
    }
    // The last bytes from the start of a character: a pair that crosses is converted again.
    p -= carryTrail;
    const ConvertResult rest = ConvertPortable(maps, source + p, size - p, final, out + p);
    return {p + rest.consumed, p + rest.written};
}

}  // namespace kakuren::kernels

#endif
