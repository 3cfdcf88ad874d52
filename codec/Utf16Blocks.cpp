// Built for the baseline processor; the function is marked with the instructions it uses and
// runs only when the converter's kernel says the processor has them.
#include "codec/Utf16Blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace kakuren::utf16blocks {

namespace {

#define KAKUREN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2")))

// A page of 256 units in eight registers, looked up 64 at a time by vpermt2w and chosen by the
// two high bits of the low byte.
struct Page {
    __m512i part[8];
};

KAKUREN_AVX512 inline Page LoadPage(const std::array<char16_t, 256>& units) {
    Page page;
    for (int i = 0; i < 8; ++i) page.part[i] = _mm512_loadu_si512(units.data() + 32 * i);
    return page;
}

KAKUREN_AVX512 inline __m512i LookUp(const Page& page, __m512i low, __mmask32 bit6,
                                     __mmask32 bit7) {
    const __m512i a = _mm512_permutex2var_epi16(page.part[0], low, page.part[1]);
    const __m512i b = _mm512_permutex2var_epi16(page.part[2], low, page.part[3]);
    const __m512i c = _mm512_permutex2var_epi16(page.part[4], low, page.part[5]);
    const __m512i d = _mm512_permutex2var_epi16(page.part[6], low, page.part[7]);
    return _mm512_mask_blend_epi16(bit7, _mm512_mask_blend_epi16(bit6, a, b),
                                   _mm512_mask_blend_epi16(bit6, c, d));
}

}  // namespace

KAKUREN_AVX512 std::size_t ConvertBlocks(const Tables& tables, const std::uint32_t* entries,
                                         const char16_t* in, std::size_t size, char16_t* out) {
    const __m512i kind0 = _mm512_loadu_si512(tables.kind.data());
    const __m512i kind1 = _mm512_loadu_si512(tables.kind.data() + 64);
    const __m512i kind2 = _mm512_loadu_si512(tables.kind.data() + 128);
    const __m512i kind3 = _mm512_loadu_si512(tables.kind.data() + 192);
    // Three pages by name, not in an array, so that they stay in registers.
    static_assert(Tables::kPages == 3);
    const Page page1 = LoadPage(tables.pages[0]);
    const Page page2 = LoadPage(tables.pages[1]);
    const Page page3 = LoadPage(tables.pages[2]);
    const __m512i lowByte = _mm512_set1_epi16(0xFF);
    const __m512i stop = _mm512_set1_epi16(Tables::kStop);
    const __m512i lookUp = _mm512_set1_epi16(Tables::kLookUp);
    const __m512i one = _mm512_set1_epi16(1);
    const __m512i two = _mm512_set1_epi16(2);
    const __m512i three = _mm512_set1_epi16(3);
    __m512i exceptions[Tables::kExceptions];
    for (int k = 0; k < Tables::kExceptions; ++k)
        exceptions[k] = _mm512_set1_epi16(static_cast<short>(tables.exceptions[k]));

    std::size_t i = 0;
    for (; size - i >= 32; i += 32) {
        const __m512i v = _mm512_loadu_si512(in + i);
        const __m512i page = _mm512_srli_epi16(v, 8);
        // The kind of each unit's page, in the low byte of its lane.
        const __mmask32 upper = _mm512_movepi16_mask(v);
        const __m512i kind = _mm512_and_si512(
            _mm512_mask_blend_epi16(upper, _mm512_permutex2var_epi8(kind0, page, kind1),
                                    _mm512_permutex2var_epi8(kind2, page, kind3)),
            lowByte);
        if (_mm512_cmpeq_epi16_mask(kind, stop) != 0) break;

        const __m512i low = _mm512_and_si512(v, lowByte);
        const __mmask32 bit6 = _mm512_test_epi16_mask(low, _mm512_set1_epi16(0x40));
        const __mmask32 bit7 = _mm512_test_epi16_mask(low, _mm512_set1_epi16(0x80));
        __m512i result = v;
        result = _mm512_mask_mov_epi16(result, _mm512_cmpeq_epi16_mask(kind, one),
                                       LookUp(page1, low, bit6, bit7));
        result = _mm512_mask_mov_epi16(result, _mm512_cmpeq_epi16_mask(kind, two),
                                       LookUp(page2, low, bit6, bit7));
        result = _mm512_mask_mov_epi16(result, _mm512_cmpeq_epi16_mask(kind, three),
                                       LookUp(page3, low, bit6, bit7));
        _mm512_storeu_si512(out + i, result);
        // Units of the other pages that hold characters of the code set, one by one.
        __mmask32 rest = _mm512_cmpeq_epi16_mask(kind, lookUp);
#pragma GCC unroll 8
        for (int k = 0; k < Tables::kExceptions; ++k)
            rest |= _mm512_cmpeq_epi16_mask(v, exceptions[k]);
        for (; rest != 0; rest &= rest - 1) {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(rest));
            out[i + at] = static_cast<char16_t>(entries[in[i + at]]);
        }
    }
    return i;
}

}  // namespace kakuren::utf16blocks

#else

namespace kakuren::utf16blocks {

std::size_t ConvertBlocks(const Tables&, const std::uint32_t*, const char16_t*, std::size_t,
                          char16_t*) {
    return 0;
}

}  // namespace kakuren::utf16blocks

#endif
