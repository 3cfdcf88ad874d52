/*
 * Builds the lookup maps from a code table, converts code page 932 bytes through them one
 * character at a time, and picks the kernel that handles whole buffers. A TextConverter fills its
 * ConvertMaps first, because dropsNothing decides whether a vector kernel may run at all, and then
 * stores the function pointer that Convert calls. ConvertText builds such a converter and passes
 * the whole string as final. ConvertCharacter goes around the pointer and calls the portable loop,
 * which works with any maps.
 */
#include "core/ConvertText.h"

#include <cstdlib>
#include <cstring>

#include "core/ConvertKernels.h"

namespace kakuren {

namespace {

// Checked at compile time over all 65536 codes: the three rows cover exactly what IsWordCode
// accepts. A change to the code set or to the row constants that breaks this stops the build,
// where the vector tables would otherwise miss members.
constexpr bool RowsHoldTheWordCodes() {
    for (std::uint32_t code = 0; code < 0x10000; ++code) {
        // Unsigned, so a high byte below 0x81 wraps to a huge row and one comparison tests both
        // ends. 0x829F gives row 1, offset 0; 0x82F1 gives offset 82, the last of 83. The next
        // line clamps the index to keep the array read in bounds.
        const unsigned row = (code >> 8) - ConvertMaps::kFirstWordLead;
        const unsigned offset = (code & 0xFF) - ConvertMaps::kRowFirstTrail[row < 3 ? row : 0];
        const bool inRow = row < ConvertMaps::kWordRows && offset < ConvertMaps::kRowLength[row];
        if (inRow != IsWordCode(code)) return false;
    }
    return true;
}
static_assert(RowsHoldTheWordCodes());

// If two lead bytes shared a PairIndex row, one would overwrite the other's pairs. Masking with
// 0x3F sends 0x81..0x9F to rows 1..31 and 0xE0..0xFC to rows 32..60, so none collide.
constexpr bool PairIndexTellsLeadBytesApart() {
    bool taken[ConvertMaps::kPairMapSize / 256] = {};
    for (int b = 0; b < 256; ++b) {
        const auto lead = static_cast<std::uint8_t>(b);
        if (!IsLeadByte(lead)) continue;
        const std::size_t row = ConvertMaps::PairIndex(lead, 0) >> 8;
        if (taken[row]) return false;
        taken[row] = true;
    }
    return true;
}
static_assert(PairIndexTellsLeadBytesApart());

}  // namespace

// pairMap starts uninitialised and only the rows of lead bytes are filled, so an index made from
// any other byte must not be read.
ConvertMaps::ConvertMaps(const CCodeTable& table, ConvertDirection direction)
    : pairMap(std::make_unique_for_overwrite<std::uint32_t[]>(kPairMapSize)),
      singles{},
      pairHigh{},
      pairLow{} {
    const bool toCipher = direction == ConvertDirection::ToCipher;

    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        byteMap[b] = IsLeadByte(byte) ? kLeadByte : byte;
    }
    // A byte in this range that the searched column lacks keeps this mark and vanishes from the
    // output. Bytes outside the range stay themselves.
    for (int b = 0x20; b <= 0x7F; ++b) byteMap[b] = kEmitNothing;
    // Filled from the highest position down, so that the lowest position has the last word.
    for (int k = CCodeTable::BYTE_PAIR_COUNT - 1; k >= 0; --k) {
        const ByteCodePair& pair = table.m_bytePairs[k];
        const std::uint8_t searched = toCipher ? pair.plain : pair.cipher;
        const std::uint8_t emitted = toCipher ? pair.cipher : pair.plain;
        // The range test keeps a table entry from replacing the kLeadByte mark or a byte that must
        // be copied.
        if (searched >= 0x20 && searched <= 0x7F) byteMap[searched] = emitted;
    }

    // Every pair is itself, then the members of the code set wait for their pairs: they lie
    // in the word rows only, and a test of every pair took much of a short run's start.
    for (int b = 0; b < 256; ++b) {
        const auto lead = static_cast<std::uint8_t>(b);
        if (!IsLeadByte(lead)) continue;
        std::uint32_t* const row = &pairMap[PairIndex(lead, 0)];
        for (std::uint32_t t = 0; t < 256; ++t) row[t] = std::uint32_t{lead} << 8 | t;
    }
    for (int row = 0; row < kWordRows; ++row) {
        const auto lead = static_cast<std::uint8_t>(kFirstWordLead + row);
        for (int t = 0; t < 256; ++t) {
            if (IsWordCode(std::uint32_t{lead} << 8 | static_cast<std::uint32_t>(t)))
                pairMap[PairIndex(lead, static_cast<std::uint8_t>(t))] = kDropPair;
        }
    }
    for (int k = CCodeTable::WORD_PAIR_COUNT - 1; k >= 0; --k) {
        const WordCodePair& pair = table.m_wordPairs[k];
        const std::uint32_t searched = toCipher ? pair.plain : pair.cipher;
        const std::uint32_t emitted = toCipher ? pair.cipher : pair.plain;
        // A searched value outside the code set is skipped, so its pair stays itself. The mask
        // keeps an emitted code below kDropPair, so it can't be mistaken for a dropped pair.
        if (IsWordCode(searched)) {
            pairMap[PairIndex(static_cast<std::uint8_t>(searched >> 8),
                              static_cast<std::uint8_t>(searched))] = emitted & 0xFFFF;
        }
    }
    const auto emittedFor = [&](int row, int trail) {
        return pairMap[PairIndex(static_cast<std::uint8_t>(kFirstWordLead + row),
                                 static_cast<std::uint8_t>(trail))];
    };

    dropsNothing = true;
    for (int b = 0x20; b <= 0x7F; ++b) dropsNothing &= byteMap[b] != kEmitNothing;
    for (int row = 0; row < kWordRows; ++row) {
        for (int trail = 0; trail < 256; ++trail)
            dropsNothing &= emittedFor(row, trail) != kDropPair;
    }
    // The vector tables stay zeroed here, so from this point on only the portable kernel may use
    // these maps.
    if (!dropsNothing) return;

    for (int b = 0; b < 0x80; ++b) singles[b] = static_cast<std::uint8_t>(byteMap[b]);
    for (int row = 0; row < kWordRows; ++row) {
        // The entries are packed from the row's first trail byte: 0x82A0 lands in row 1 at offset
        // 1. Entries past the row's length stay zero, and the AVX-512 kernel masks them out by its
        // offset test.
        for (int offset = 0; offset < kRowLength[row]; ++offset) {
            const std::uint32_t value = emittedFor(row, kRowFirstTrail[row] + offset);
            pairHigh[row][offset] = static_cast<std::uint8_t>(value >> 8);
            pairLow[row][offset] = static_cast<std::uint8_t>(value);
        }
    }
}

// Call only when dropsNothing holds: kDropPair cut to 16 bits would become two zero bytes instead
// of no output.
void ConvertMaps::PreparePairBytes() {
    pairBytes = std::make_unique_for_overwrite<std::uint16_t[]>(0x10000);
    for (int b = 0; b < 256; ++b) {
        const auto lead = static_cast<std::uint8_t>(b);
        if (!IsLeadByte(lead)) continue;
        for (int t = 0; t < 256; ++t) {
            const std::uint32_t value = pairMap[PairIndex(lead, static_cast<std::uint8_t>(t))];
            const std::uint8_t emitted[2] = {static_cast<std::uint8_t>(value >> 8),
                                             static_cast<std::uint8_t>(value)};
            // Copied as bytes, so the order in memory is lead then trail whatever the byte order
            // of the processor.
            std::memcpy(&pairBytes[lead << 8 | t], emitted, 2);
        }
    }
}

namespace {

// A byte that stands alone: out gets what the map makes of it, if anything. False for a lead
// byte, which takes the byte after it along.
inline bool TakeSingle(const ConvertMaps& maps, std::uint8_t b, std::uint8_t* out, std::size_t& o) {
    const std::int16_t action = maps.byteMap[b];
    if (action == ConvertMaps::kLeadByte) return false;
    if (action != ConvertMaps::kEmitNothing) out[o++] = static_cast<std::uint8_t>(action);
    return true;
}

}  // namespace

TextConverter::Result kernels::ConvertPortable(const ConvertMaps& maps, const std::uint8_t* source,
                                               std::size_t size, bool final, std::uint8_t* out) {
    // Kept in a register: a byte stored to out could otherwise be the pointer itself.
    const std::uint32_t* const pairMap = maps.pairMap.get();
    // Each step writes at most as many bytes as it takes, so o never passes p and size bytes of
    // output are enough. The loop tests p + 1 < size because size - 1 would wrap for an empty
    // source.
    std::size_t p = 0;
    std::size_t o = 0;
    // While a byte follows, for a lead byte to take along whatever it is.
    while (p + 1 < size) {
        const std::uint8_t b = source[p];
        if (TakeSingle(maps, b, out, o)) {
            ++p;
            continue;
        }
        // Kanji and kana alternate at random in text: one map for the pairs of every lead byte,
        // so that no branch and no choice tells them apart.
        const std::uint32_t value = pairMap[ConvertMaps::PairIndex(b, source[p + 1])];
        if (value != ConvertMaps::kDropPair) {
            out[o++] = static_cast<std::uint8_t>(value >> 8);
            out[o++] = static_cast<std::uint8_t>(value);
        }
        // A dropped pair still takes both bytes; otherwise the trail of 0x83 0x41 would be read
        // next as a single byte.
        p += 2;
    }
    // The last byte, on its own: a lead byte waits for its trail unless this is the end.
    if (p < size) {
        // TakeSingle writes nothing for a lead byte. Unless final, p then stays at size - 1, and
        // the caller must present that byte again ahead of the next piece.
        if (TakeSingle(maps, source[p], out, o)) {
            ++p;
        } else if (final) {
            out[o++] = source[p];
            ++p;
        }
    }
    return {p, o};
}

namespace {

// Each feature named in a kernel's target attribute has to be tested here, since running a missing
// instruction would fault.
bool Supports(ConvertKernel kernel) {
    switch (kernel) {
        case ConvertKernel::Portable:
            return true;
#if KAKUREN_X86_KERNELS
        case ConvertKernel::Avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
        case ConvertKernel::Avx512Vbmi:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2");
#endif
        default:
            return false;
    }
}

constexpr ConvertKernel kFastestFirst[] = {ConvertKernel::Avx512Vbmi, ConvertKernel::Avx2,
                                           ConvertKernel::Portable};

// The best supported kernel that is no faster than `limit`.
ConvertKernel BestUpTo(ConvertKernel limit) {
    for (const ConvertKernel kernel : kFastestFirst) {
        // Relies on the enumerators being declared from slowest to fastest. With limit Avx512Vbmi
        // on a processor that has only AVX2, the first candidate fails Supports and Avx2 is
        // returned.
        if (static_cast<int>(kernel) <= static_cast<int>(limit) && Supports(kernel)) return kernel;
    }
    return ConvertKernel::Portable;
}

}  // namespace

const char* ConvertKernelName(ConvertKernel kernel) {
    switch (kernel) {
        case ConvertKernel::Avx2:
            return "avx2";
        case ConvertKernel::Avx512Vbmi:
            return "avx512";
        case ConvertKernel::Portable:
        default:
            return "portable";
    }
}

std::vector<ConvertKernel> SupportedConvertKernels() {
    std::vector<ConvertKernel> kernels;
    for (const ConvertKernel kernel :
         {ConvertKernel::Portable, ConvertKernel::Avx2, ConvertKernel::Avx512Vbmi}) {
        if (Supports(kernel)) kernels.push_back(kernel);
    }
    return kernels;
}

ConvertKernel ChooseConvertKernel(const char* name) {
    ConvertKernel limit = ConvertKernel::Avx512Vbmi;
    for (const ConvertKernel kernel : kFastestFirst) {
        // The comparison is case-sensitive, and it matches names of unsupported kernels too;
        // BestUpTo then steps down from them.
        if (name != nullptr && std::strcmp(name, ConvertKernelName(kernel)) == 0) limit = kernel;
    }
    return BestUpTo(limit);
}

ConvertKernel DefaultConvertKernel() {
    // The environment is read once, at the first call; later changes to the variable have no
    // effect in this process.
    static const ConvertKernel kernel = ChooseConvertKernel(std::getenv("KAKUREN_KERNEL"));
    return kernel;
}

TextConverter::TextConverter(const CCodeTable& table, ConvertDirection direction)
    : TextConverter(table, direction, DefaultConvertKernel()) {}

// m_kernel's initialiser reads m_maps.dropsNothing, so m_maps must stay declared before m_kernel
// in the class.
TextConverter::TextConverter(const CCodeTable& table, ConvertDirection direction,
                             ConvertKernel kernel)
    : m_maps(table, direction),
      m_kernel(m_maps.dropsNothing ? BestUpTo(kernel) : ConvertKernel::Portable) {
    switch (m_kernel) {
#if KAKUREN_X86_KERNELS
        case ConvertKernel::Avx2:
            // Only the AVX2 kernel reads pairBytes, so the other kernels are spared the cost of
            // building its 128 KiB.
            m_maps.PreparePairBytes();
            m_convert = &kernels::ConvertAvx2;
            break;
        case ConvertKernel::Avx512Vbmi:
            m_convert = &kernels::ConvertAvx512Vbmi;
            break;
#endif
        default:
            m_kernel = ConvertKernel::Portable;
            m_convert = &kernels::ConvertPortable;
            break;
    }
}

std::size_t TextConverter::ConvertCharacter(std::uint16_t code, std::uint8_t* out) const {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(code >> 8),
                                   static_cast<std::uint8_t>(code)};
    const bool pair = code > 0xFF;
    // For 0x0041 this skips the zero high byte and passes one byte; for 0x82A0 it passes both.
    // Being final, a lone lead byte such as 0x0081 is copied instead of held back.
    return kernels::ConvertPortable(m_maps, bytes + !pair, 1 + pair, true, out).written;
}

std::string ConvertText(const CCodeTable& table, std::string_view source,
                        ConvertDirection direction) {
    const TextConverter converter(table, direction);
    // The source's size is the upper bound of the output; dropped characters leave a tail that the
    // resize below cuts off.
    std::string result(source.size(), '\0');
    const auto written =
        converter
            .Convert(reinterpret_cast<const std::uint8_t*>(source.data()), source.size(), true,
                     reinterpret_cast<std::uint8_t*>(result.data()))
            .written;
    result.resize(written);
    return result;
}

}  // namespace kakuren
