// Built for the baseline processor; each function is marked with the instructions it uses and
// runs only when the converter's kernel says the processor has them.
#include "codec/UnicodeBlocks.h"

#include "codec/CodeUnits.h"

#if defined(__x86_64__)

// GCC 12 takes the undefined lanes that the 512-bit intrinsics start from for uninitialised
// reads (its bug 105593, mended in GCC 13).
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace kakuren::blocks {

namespace {

#define KAKUREN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2")))
#define KAKUREN_AVX512_VBMI2 \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

// A page of 256 characters in eight registers, looked up 64 at a time by vpermt2w and chosen by
// the two high bits of the low byte.
struct Page {
    __m512i part[8];
};

// The tables in registers, loaded once a call.
struct Registers {
    __m512i kind[4];
    Page page[Tables::kPages];
    __m512i exceptions[Tables::kExceptions];
};

KAKUREN_AVX512 inline void Load(const Tables& tables, Registers& r) {
    for (int i = 0; i < 4; ++i) r.kind[i] = _mm512_loadu_si512(tables.kind.data() + 64 * i);
    for (int k = 0; k < Tables::kPages; ++k) {
        for (int i = 0; i < 8; ++i)
            r.page[k].part[i] = _mm512_loadu_si512(tables.pages[k].data() + 32 * i);
    }
    for (int k = 0; k < Tables::kExceptions; ++k)
        r.exceptions[k] = _mm512_set1_epi16(static_cast<short>(tables.exceptions[k]));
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

// 32 characters of the BMP, a 16-bit lane each: their output where their page is in registers
// or they are their own; which lanes are on kStop pages, and which need their entry.
struct Converted {
    __m512i result;
    __mmask32 stop;
    __mmask32 rest;
};

KAKUREN_AVX512 inline Converted ConvertLanes(const Registers& r, __m512i v) {
    const __m512i lowByte = _mm512_set1_epi16(0xFF);
    const __m512i page = _mm512_srli_epi16(v, 8);
    // The kind of each character's page, in the low byte of its lane.
    const __mmask32 upper = _mm512_movepi16_mask(v);
    const __m512i kind = _mm512_and_si512(
        _mm512_mask_blend_epi16(upper, _mm512_permutex2var_epi8(r.kind[0], page, r.kind[1]),
                                _mm512_permutex2var_epi8(r.kind[2], page, r.kind[3])),
        lowByte);
    Converted c;
    c.stop = _mm512_cmpeq_epi16_mask(kind, _mm512_set1_epi16(Tables::kStop));
    const __m512i low = _mm512_and_si512(v, lowByte);
    const __mmask32 bit6 = _mm512_test_epi16_mask(low, _mm512_set1_epi16(0x40));
    const __mmask32 bit7 = _mm512_test_epi16_mask(low, _mm512_set1_epi16(0x80));
    c.result = v;
    // Unrolled, so that the pages stay in registers rather than in the structure's memory.
#pragma GCC unroll 3
    for (int k = 0; k < Tables::kPages; ++k) {
        c.result =
            _mm512_mask_mov_epi16(c.result, _mm512_cmpeq_epi16_mask(kind, _mm512_set1_epi16(k + 1)),
                                  LookUp(r.page[k], low, bit6, bit7));
    }
    c.rest = _mm512_cmpeq_epi16_mask(kind, _mm512_set1_epi16(Tables::kLookUp));
#pragma GCC unroll 8
    for (int k = 0; k < Tables::kExceptions; ++k)
        c.rest |= _mm512_cmpeq_epi16_mask(v, r.exceptions[k]);
    return c;
}

// The one character that a UTF-8 entry of a page that is not kStop holds: its bytes lowest
// first, their count plus one in the high byte.
char16_t CharacterOf(std::uint32_t entry) {
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(entry),
                                   static_cast<std::uint8_t>(entry >> 8),
                                   static_cast<std::uint8_t>(entry >> 16)};
    return static_cast<char16_t>(units::Decode(bytes, (entry >> 24) - 1).cp);
}

// Sixteen characters, a 32-bit lane each, as UTF-8 at o; lanes past `count` write nothing.
// Returns the bytes written.
KAKUREN_AVX512_VBMI2 inline unsigned Encode(__m512i c, unsigned count, std::uint8_t* o) {
    const __m512i low6 = _mm512_set1_epi32(0x3F);
    const __m512i mark = _mm512_set1_epi32(0x80);
    const __mmask16 two = _mm512_cmpge_epu32_mask(c, _mm512_set1_epi32(0x80));
    const __mmask16 three = _mm512_cmpge_epu32_mask(c, _mm512_set1_epi32(0x800));
    const __m512i last = _mm512_or_si512(mark, _mm512_and_si512(c, low6));
    const __m512i asTwo =
        _mm512_or_si512(_mm512_or_si512(_mm512_set1_epi32(0xC0), _mm512_srli_epi32(c, 6)),
                        _mm512_slli_epi32(last, 8));
    const __m512i asThree = _mm512_or_si512(
        _mm512_or_si512(
            _mm512_or_si512(_mm512_set1_epi32(0xE0), _mm512_srli_epi32(c, 12)),
            _mm512_slli_epi32(
                _mm512_or_si512(mark, _mm512_and_si512(_mm512_srli_epi32(c, 6), low6)), 8)),
        _mm512_slli_epi32(last, 16));
    const __m512i bytes =
        _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(c, two, asTwo), three, asThree);
    // Each lane's length in each of its bytes, against the byte's place in the lane.
    const __m512i one = _mm512_set1_epi32(1);
    __m512i length =
        _mm512_add_epi32(_mm512_maskz_mov_epi32(two, one), _mm512_maskz_mov_epi32(three, one));
    length = _mm512_maskz_add_epi32(static_cast<__mmask16>(_bzhi_u32(0xFFFF, count)), length, one);
    const __m512i spread = _mm512_mullo_epi32(length, _mm512_set1_epi32(0x01010101));
    const __mmask64 keep = _mm512_cmpgt_epu8_mask(spread, _mm512_set1_epi32(0x03020100));
    const unsigned written = static_cast<unsigned>(_mm_popcnt_u64(keep));
    _mm512_mask_storeu_epi8(o, _bzhi_u64(~0ull, written), _mm512_maskz_compress_epi8(keep, bytes));
    return written;
}

}  // namespace

KAKUREN_AVX512 std::size_t ConvertUtf16(const Tables& tables, const std::uint32_t* entries,
                                        const char16_t* in, std::size_t size, char16_t* out) {
    Registers r;
    Load(tables, r);
    std::size_t i = 0;
    for (; size - i >= 32; i += 32) {
        const Converted c = ConvertLanes(r, _mm512_loadu_si512(in + i));
        if (c.stop != 0) break;
        _mm512_storeu_si512(out + i, c.result);
        for (__mmask32 rest = c.rest; rest != 0; rest &= rest - 1) {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(rest));
            out[i + at] = static_cast<char16_t>(entries[in[i + at]]);
        }
    }
    return i;
}

bool HasUtf8Blocks() {
    return __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
}

KAKUREN_AVX512_VBMI2 std::size_t ConvertUtf8(const Tables& tables, const std::uint32_t* entries,
                                             const std::uint8_t* in, std::size_t size,
                                             std::uint8_t*& out) {
    Registers r;
    Load(tables, r);
    alignas(64) static constexpr std::uint8_t kPlaces[64] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    const __m512i places = _mm512_load_si512(kPlaces);
    std::uint8_t* o = out;
    std::size_t i = 0;
    while (size - i >= 64) {
        const __m512i v = _mm512_loadu_si512(in + i);
        const __mmask64 high = _mm512_movepi8_mask(v);
        const __mmask64 follows =
            _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(static_cast<char>(0xC0))),
                                   _mm512_set1_epi8(static_cast<char>(0x80)));
        const __mmask64 leads =
            _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(static_cast<char>(0xF0))),
                                   _mm512_set1_epi8(static_cast<char>(0xE0)));
        // Two-byte and four-byte characters, bytes of no character, and the leads of the
        // three-byte forms that may be overlong (E0) or surrogates (ED) go the general way.
        const __mmask64 other =
            (high & ~follows & ~leads) |
            _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0))) |
            _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(0xED)));
        const __mmask64 ends = other | (leads & (3ull << 62));
        const unsigned end = ends == 0 ? 64 : static_cast<unsigned>(__builtin_ctzll(ends));
        const __mmask64 block = _bzhi_u64(~0ull, end);
        const __mmask64 starts = leads & block;
        const __mmask64 tails = starts << 1 | starts << 2;
        // Each lead followed by exactly its two bytes, all within the block.
        if (end == 0 || (follows & block) != tails || (tails & ~block) != 0) break;

        const __mmask64 characters = (~high & block) | starts;
        const unsigned count = static_cast<unsigned>(_mm_popcnt_u64(characters));
        const __m512i at = _mm512_maskz_compress_epi8(characters, places);
        const __m512i b0 = _mm512_permutexvar_epi8(at, v);
        const __m512i b1 = _mm512_permutexvar_epi8(_mm512_add_epi8(at, _mm512_set1_epi8(1)), v);
        const __m512i b2 = _mm512_permutexvar_epi8(_mm512_add_epi8(at, _mm512_set1_epi8(2)), v);
        __m512i half[2] = {};
        bool stop = false;
        // Japanese text has about 21 characters a block: the second half is mostly empty.
        const int halves = count > 32 ? 2 : 1;
        for (int h = 0; h < halves; ++h) {
            const __m512i c0 = _mm512_cvtepu8_epi16(h == 0 ? _mm512_castsi512_si256(b0)
                                                           : _mm512_extracti64x4_epi64(b0, 1));
            const __m512i c1 = _mm512_cvtepu8_epi16(h == 0 ? _mm512_castsi512_si256(b1)
                                                           : _mm512_extracti64x4_epi64(b1, 1));
            const __m512i c2 = _mm512_cvtepu8_epi16(h == 0 ? _mm512_castsi512_si256(b2)
                                                           : _mm512_extracti64x4_epi64(b2, 1));
            const __m512i low6 = _mm512_set1_epi16(0x3F);
            __m512i cp =
                _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(c0, 12),
                                                _mm512_slli_epi16(_mm512_and_si512(c1, low6), 6)),
                                _mm512_and_si512(c2, low6));
            cp =
                _mm512_mask_mov_epi16(cp, _mm512_cmplt_epu16_mask(c0, _mm512_set1_epi16(0x80)), c0);
            const unsigned lanes = count > 32u * h ? count - 32u * h : 0;
            const auto valid = static_cast<__mmask32>(_bzhi_u32(~0u, lanes));
            const Converted c = ConvertLanes(r, cp);
            if ((c.stop & valid) != 0) {
                stop = true;
                break;
            }
            half[h] = c.result;
            if (const __mmask32 rest = c.rest & valid; rest != 0) {
                alignas(64) char16_t from[32], to[32];
                _mm512_store_si512(from, cp);
                _mm512_store_si512(to, c.result);
                for (__mmask32 left = rest; left != 0; left &= left - 1) {
                    const unsigned lane = static_cast<unsigned>(__builtin_ctz(left));
                    to[lane] = CharacterOf(entries[from[lane]]);
                }
                half[h] = _mm512_load_si512(to);
            }
        }
        if (stop) break;
        for (int q = 0; 16u * q < count; ++q) {
            const __m512i units = half[q / 2];
            const __m512i c = _mm512_cvtepu16_epi32(
                q % 2 == 0 ? _mm512_castsi512_si256(units) : _mm512_extracti64x4_epi64(units, 1));
            const unsigned lanes = count > 16u * q ? count - 16u * q : 0;
            o += Encode(c, lanes < 16 ? lanes : 16, o);
        }
        i += end;
    }
    out = o;
    return i;
}

}  // namespace kakuren::blocks

#else

namespace kakuren::blocks {

std::size_t ConvertUtf16(const Tables&, const std::uint32_t*, const char16_t*, std::size_t,
                         char16_t*) {
    return 0;
}

bool HasUtf8Blocks() {
    return false;
}

std::size_t ConvertUtf8(const Tables&, const std::uint32_t*, const std::uint8_t*, std::size_t,
                        std::uint8_t*&) {
    return 0;
}

}  // namespace kakuren::blocks

#endif
