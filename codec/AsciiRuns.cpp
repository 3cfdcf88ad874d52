// Built for the baseline processor; the functions for wider vectors are marked with the
// instructions they use and run only when the converter's kernel says the processor has them.
#include "codec/AsciiRuns.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kakuren::ascii {

#if defined(__x86_64__)

namespace {

#define KAKUREN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// The helpers below carry this too, since AVX2 intrinsics compile only in functions built for that
// target.
#define KAKUREN_AVX2 __attribute__((target("avx2")))

// The table's halves fill two registers, and the permutation picks one of their 128 bytes by the
// low seven bits of each input byte: 0x41 is entry 65, the second byte of high. Bit 7 would be
// ignored, so a block that has it set anywhere must end the loop before the lookup.
KAKUREN_AVX512 std::size_t Run512(const Table& table, const std::uint8_t* in, std::size_t size,
                                  std::uint8_t* out) {
    const __m512i low = _mm512_loadu_si512(table.data());
    const __m512i high = _mm512_loadu_si512(table.data() + 64);
    std::size_t i = 0;
    // The subtraction cannot wrap, as i grows only by blocks that fit. With size 150 the loop ends
    // at i = 128 and leaves 22 bytes to the caller.
    for (; size - i >= 64; i += 64) {
        const __m512i v = _mm512_loadu_si512(in + i);
        if (_mm512_movepi8_mask(v) != 0) break;
        _mm512_storeu_si512(out + i, _mm512_permutex2var_epi8(low, v, high));
    }
    return i;
}

KAKUREN_AVX512 std::size_t Run512(const Table& table, const char16_t* in, std::size_t size,
                                  char16_t* out) {
    const __m512i low = _mm512_loadu_si512(table.data());
    const __m512i high = _mm512_loadu_si512(table.data() + 64);
    const __m512i limit = _mm512_set1_epi16(0x80);
    // 0x5 is 0101 in binary: the mask selects the even bytes, the low halves of the little-endian
    // units. Unmasked, the zero high bytes would look up entry 0 and put table[0] into the result.
    const __mmask64 lowBytes = 0x5555555555555555;
    std::size_t i = 0;
    for (; size - i >= 32; i += 32) {
        const __m512i v = _mm512_loadu_si512(in + i);
        // Compared as unsigned: in a signed comparison units from 0x8000 up would be negative and
        // pass for ASCII.
        if (_mm512_cmpge_epu16_mask(v, limit) != 0) break;
        // Each unit's low byte through the table, its high byte left zero.
        _mm512_storeu_si512(out + i, _mm512_maskz_permutex2var_epi8(lowBytes, low, v, high));
    }
    return i;
}

// 32 ASCII bytes through the table, sixteen entries to a register.
KAKUREN_AVX2 inline __m256i Look256(const __m256i (&tables)[8], __m256i v) {
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(v, lowNibble);
    // AVX2 has no shift for single bytes, so 16-bit units are shifted and the mask drops the bits
    // that came from the neighbouring byte.
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibble);
    __m256i result = _mm256_shuffle_epi8(tables[0], low);
#pragma GCC unroll 8
    // Every table is looked up by the low nibble, and the high nibble decides which result stays:
    // 0x4B takes entry 11 of tables[4], which is entry 75 of the whole. High nibble 0 keeps the
    // starting value from tables[0].
    for (int h = 1; h < 8; ++h) {
        result =
            _mm256_blendv_epi8(result, _mm256_shuffle_epi8(tables[h], low),
                               _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(h))));
    }
    return result;
}

KAKUREN_AVX2 inline void LoadTables(const Table& table, __m256i (&tables)[8]) {
    for (int h = 0; h < 8; ++h) {
        // The byte shuffle works within each 128-bit half of the register, so both halves need the
        // same sixteen entries.
        tables[h] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data() + 16 * h)));
    }
}

KAKUREN_AVX2 std::size_t Run256(const Table& table, const std::uint8_t* in, std::size_t size,
                                std::uint8_t* out) {
    __m256i tables[8];
    LoadTables(table, tables);
    std::size_t i = 0;
    for (; size - i >= 32; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        // A byte with bit 7 set would match none of the high nibbles 1 to 7 in Look256 and come
        // out wrong, so its block is left unconverted.
        if (_mm256_movemask_epi8(v) != 0) break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Look256(tables, v));
    }
    return i;
}

KAKUREN_AVX2 std::size_t Run256(const Table& table, const char16_t* in, std::size_t size,
                                char16_t* out) {
    __m256i tables[8];
    LoadTables(table, tables);
    // Bits 7 to 15: a unit is ASCII exactly when none of them is set.
    const __m256i nonAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    std::size_t i = 0;
    for (; size - i >= 16; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        if (!_mm256_testz_si256(v, nonAscii)) break;
        // Each unit's low byte through the table, its high byte cleared.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_and_si256(Look256(tables, v), lowBytes));
    }
    return i;
}

// Unit selects the byte or the UTF-16 overload. For any other kernel 0 tells the caller that the
// whole text is still to be converted.
template <typename Unit>
std::size_t RunWith(ConvertKernel kernel, const Table& table, const Unit* in, std::size_t size,
                    Unit* out) {
    switch (kernel) {
        case ConvertKernel::Avx512Vbmi:
            return Run512(table, in, size, out);
        case ConvertKernel::Avx2:
            return Run256(table, in, size, out);
        default:
            return 0;
    }
}

}  // namespace

std::size_t ConvertRun(ConvertKernel kernel, const Table& table, const std::uint8_t* in,
                       std::size_t size, std::uint8_t* out) {
    return RunWith(kernel, table, in, size, out);
}

std::size_t ConvertRun(ConvertKernel kernel, const Table& table, const char16_t* in,
                       std::size_t size, char16_t* out) {
    return RunWith(kernel, table, in, size, out);
}

#else

// On other processors no kernel has a block loop here, so the whole text is left to the caller.
std::size_t ConvertRun(ConvertKernel, const Table&, const std::uint8_t*, std::size_t,
                       std::uint8_t*) {
    return 0;
}

std::size_t ConvertRun(ConvertKernel, const Table&, const char16_t*, std::size_t, char16_t*) {
    return 0;
}

#endif

}  // namespace kakuren::ascii
