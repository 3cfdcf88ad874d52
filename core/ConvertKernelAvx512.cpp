// The kernel for AVX-512 with VBMI: 64 bytes at a time, with no branch on what they hold.
// Built for the baseline processor; only these functions use the instructions, and only when
// the processor has them.
#include "core/ConvertKernels.h"

#if KAKUREN_X86_KERNELS

#include <immintrin.h>

namespace kakuren::kernels {

namespace {

#define KAKUREN_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2"), always_inline)) inline

constexpr int kRows = ConvertMaps::kWordRows;

// One row of pairs: its lead byte, where its trail bytes begin and end, and the high and low
// bytes of the codes emitted, 128 entries each in two registers for vpermt2b, whose index takes
// 7 bits.
struct Row {
    __m512i lead;
    __m512i firstTrail;
    __m512i lastOffset;
    __m512i high0;
    __m512i high1;
    __m512i low0;
    __m512i low1;
};

KAKUREN_AVX512 Row LoadRow(const ConvertMaps& maps, int row) {
    return {_mm512_set1_epi8(static_cast<char>(ConvertMaps::kFirstWordLead + row)),
            _mm512_set1_epi8(static_cast<char>(ConvertMaps::kRowFirstTrail[row])),
            _mm512_set1_epi8(static_cast<char>(ConvertMaps::kRowLength[row] - 1)),
            _mm512_loadu_si512(maps.pairHigh[row].data()),
            _mm512_loadu_si512(maps.pairHigh[row].data() + 64),
            _mm512_loadu_si512(maps.pairLow[row].data()),
            _mm512_loadu_si512(maps.pairLow[row].data() + 64)};
}

struct Tables {
    __m512i singles0;
    __m512i singles1;
    Row rows[kRows];
    // Byte 0 takes byte 63 of the first source, byte i byte i - 1 of the second.
    __m512i toTrail;
};

// What a block leaves to the next: the low bytes at its leads and which were looked up, for a
// pair whose lead ends the block, and whether the next block begins with that pair's trail.
struct Carry {
    __m512i lowAtLead;
    std::uint64_t looked;
    std::uint64_t trail;  // 1 or 0
};

// The pairs of one row among those that `leads` marks: their high bytes into result at the
// lead, their low bytes into lowAtLead.
KAKUREN_AVX512 void ApplyRow(const Row& row, __m512i v, __m512i next, __mmask64 leads,
                             __m512i& result, __m512i& lowAtLead, __mmask64& looked) {
    const __m512i offset = _mm512_sub_epi8(next, row.firstTrail);
    const __mmask64 member = _mm512_mask_cmple_epu8_mask(
        _mm512_mask_cmpeq_epi8_mask(leads, v, row.lead), offset, row.lastOffset);
    result = _mm512_mask_mov_epi8(result, member,
                                  _mm512_permutex2var_epi8(row.high0, offset, row.high1));
    lowAtLead = _mm512_mask_mov_epi8(lowAtLead, member,
                                     _mm512_permutex2var_epi8(row.low0, offset, row.low1));
    looked |= member;
}

// 64 bytes, v, and the 64 after its first, next, converted. `leads` marks the pairs that
// begin among them (one may end the block, its trail next[63]); the byte after each is its
// trail, and byte 0 too when carry.trail says so; every other byte is a single byte.
KAKUREN_AVX512 __m512i ConvertBlock(const Tables& t, __m512i v, __m512i next, std::uint64_t leads,
                                    Carry& carry) {
    const std::uint64_t trails = leads << 1 | carry.trail;
    const std::uint64_t ascii = ~_mm512_movepi8_mask(v);
    // Single bytes below 0x80 through the table; the rest, trail bytes among them, kept.
    __m512i result = _mm512_mask2_permutex2var_epi8(t.singles0, v, ascii & ~trails, t.singles1);
    if (leads == 0 && carry.looked >> 63 == 0) {
        // No pair at all, as in ASCII text.
        carry.looked = 0;
        carry.trail = 0;
        return result;
    }
    __m512i lowAtLead = _mm512_setzero_si512();
    __mmask64 looked = 0;
    ApplyRow(t.rows[0], v, next, leads, result, lowAtLead, looked);
    ApplyRow(t.rows[1], v, next, leads, result, lowAtLead, looked);
    ApplyRow(t.rows[2], v, next, leads, result, lowAtLead, looked);
    // The low bytes one place on, to the trails: byte 0 from the block before.
    const std::uint64_t lows = looked << 1 | carry.looked >> 63;
    result = _mm512_mask_mov_epi8(result, lows,
                                  _mm512_permutex2var_epi8(carry.lowAtLead, t.toTrail, lowAtLead));
    carry = {lowAtLead, looked, leads >> 63};
    return result;
}

KAKUREN_AVX512 std::uint64_t LeadValued(__m512i v) {
    const __m512i low = _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0x81)));
    const __m512i high = _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
    return _mm512_cmple_epu8_mask(low, _mm512_set1_epi8(0x9F - 0x81)) |
           _mm512_cmple_epu8_mask(high, _mm512_set1_epi8(0xFC - 0xE0));
}

}  // namespace

__attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2"))) ConvertResult ConvertAvx512Vbmi(
    const ConvertMaps& maps, const std::uint8_t* source, std::size_t size, bool final,
    std::uint8_t* out) {
    alignas(64) std::uint8_t toTrail[64];
    for (int i = 0; i < 64; ++i) toTrail[i] = static_cast<std::uint8_t>(i == 0 ? 63 : 63 + i);
    const Tables t = {_mm512_loadu_si512(maps.singles.data()),
                      _mm512_loadu_si512(maps.singles.data() + 64),
                      {LoadRow(maps, 0), LoadRow(maps, 1), LoadRow(maps, 2)},
                      _mm512_load_si512(toTrail)};

    // Whole blocks at a fixed stride while a byte follows them, so that loads and stores need
    // no mask (masked stores are slow on some processors), and no load waits for the block
    // before: only whether a pair crosses into the next block is carried.
    Carry carry = {_mm512_setzero_si512(), 0, 0};
    std::size_t p = 0;
    while (size - p > 64) {
        const __m512i v = _mm512_loadu_si512(source + p);
        const __m512i next = _mm512_loadu_si512(source + p + 1);
        const std::uint64_t leads = PairLeads(LeadValued(v) & ~carry.trail);
        _mm512_storeu_si512(out + p, ConvertBlock(t, v, next, leads, carry));
        p += 64;
    }

    // The last block, up to 64 bytes, through masks.
    const std::size_t left = size - p;
    if (left == 0) return {p, p};
    const __m512i v = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ULL, left), source + p);
    std::uint64_t leads = PairLeads(LeadValued(v) & ~carry.trail);
    std::size_t take = left;
    const std::uint64_t last = 1ULL << (left - 1);
    if (leads & last) {
        // A lone lead byte at the end: copied if final, else left for the next call.
        leads &= ~last;
        if (!final) take = left - 1;
    }
    const __m512i next = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ULL, left - 1), source + p + 1);
    _mm512_mask_storeu_epi8(out + p, _bzhi_u64(~0ULL, take),
                            ConvertBlock(t, v, next, leads, carry));
    p += take;
    return {p, p};
}

}  // namespace kakuren::kernels

#endif
