#include "core/ConvertText.h"

#include <cstdlib>
#include <cstring>

#include "core/ConvertKernels.h"

namespace kakuren {

namespace {

constexpr bool RowsHoldTheWordCodes() {
    for (std::uint32_t code = 0; code < 0x10000; ++code) {
        const unsigned row = (code >> 8) - ConvertMaps::kFirstWordLead;
        const unsigned offset = (code & 0xFF) - ConvertMaps::kRowFirstTrail[row < 3 ? row : 0];
        const bool inRow = row < ConvertMaps::kWordRows && offset < ConvertMaps::kRowLength[row];
        if (inRow != IsWordCode(code)) return false;
    }
    return true;
}
static_assert(RowsHoldTheWordCodes());

}  // namespace

ConvertMaps::ConvertMaps(const CCodeTable& table, ConvertDirection direction)
    : singles{}, pairHigh{}, pairLow{} {
    const bool toCipher = direction == ConvertDirection::ToCipher;

    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        byteMap[b] = IsLeadByte(byte) ? kLeadByte : byte;
    }
    for (int b = 0x20; b <= 0x7F; ++b) byteMap[b] = kEmitNothing;
    // Filled from the highest position down, so that the lowest position has the last word.
    for (int k = CCodeTable::BYTE_PAIR_COUNT - 1; k >= 0; --k) {
        const ByteCodePair& pair = table.m_bytePairs[k];
        const std::uint8_t searched = toCipher ? pair.plain : pair.cipher;
        const std::uint8_t emitted = toCipher ? pair.cipher : pair.plain;
        if (searched >= 0x20 && searched <= 0x7F) byteMap[searched] = emitted;
    }

    for (int i = 0; i < kWordRows * 256; ++i) {
        const std::uint32_t code = (kFirstWordLead << 8) + i;
        wordMap[i] = IsWordCode(code) ? kNoEntry : static_cast<std::int32_t>(code);
    }
    for (int k = CCodeTable::WORD_PAIR_COUNT - 1; k >= 0; --k) {
        const WordCodePair& pair = table.m_wordPairs[k];
        const std::uint32_t searched = toCipher ? pair.plain : pair.cipher;
        const std::uint32_t emitted = toCipher ? pair.cipher : pair.plain;
        if (IsWordCode(searched)) {
            wordMap[searched - (kFirstWordLead << 8)] = static_cast<std::int32_t>(emitted & 0xFFFF);
        }
    }

    dropsNothing = true;
    for (int b = 0x20; b <= 0x7F; ++b) dropsNothing &= byteMap[b] != kEmitNothing;
    for (const std::int32_t value : wordMap) dropsNothing &= value != kNoEntry;
    if (!dropsNothing) return;

    for (int b = 0; b < 0x80; ++b) singles[b] = static_cast<std::uint8_t>(byteMap[b]);
    for (int row = 0; row < kWordRows; ++row) {
        for (int offset = 0; offset < kRowLength[row]; ++offset) {
            const std::int32_t value = wordMap[row * 256 + kRowFirstTrail[row] + offset];
            pairHigh[row][offset] = static_cast<std::uint8_t>(value >> 8);
            pairLow[row][offset] = static_cast<std::uint8_t>(value);
        }
    }
}

void ConvertMaps::PreparePairsByLoad() {
    pairsByLoad = std::make_unique_for_overwrite<std::uint16_t[]>(0x10000);
    for (int i = 0; i < kWordRows * 256; ++i) {
        const std::uint8_t loaded[2] = {static_cast<std::uint8_t>(kFirstWordLead + (i >> 8)),
                                        static_cast<std::uint8_t>(i)};
        const std::uint8_t emitted[2] = {static_cast<std::uint8_t>(wordMap[i] >> 8),
                                         static_cast<std::uint8_t>(wordMap[i])};
        std::uint16_t word;
        std::memcpy(&word, loaded, 2);
        std::memcpy(&pairsByLoad[word], emitted, 2);
    }
}

TextConverter::Result kernels::ConvertPortable(const ConvertMaps& maps, const std::uint8_t* source,
                                               std::size_t size, bool final, std::uint8_t* out) {
    std::size_t p = 0;
    std::size_t o = 0;
    while (p < size) {
        const std::uint8_t b = source[p];
        const std::int16_t action = maps.byteMap[b];
        if (action >= 0) {
            out[o++] = static_cast<std::uint8_t>(action);
            ++p;
        } else if (action == ConvertMaps::kEmitNothing) {
            ++p;
        } else if (p + 1 < size) {
            // A lead byte always takes the byte after it along, whatever that byte is.
            const std::uint8_t t = source[p + 1];
            // Kanji and kana alternate at random in text: no branch between the rows.
            const unsigned row = b - unsigned{ConvertMaps::kFirstWordLead};
            const bool inRows = row < ConvertMaps::kWordRows;
            const std::int32_t looked = maps.wordMap[(inRows ? row : 0) * 256 + t];
            const std::int32_t value = inRows ? looked : (b << 8) | t;
            if (value != ConvertMaps::kNoEntry) {
                out[o++] = static_cast<std::uint8_t>(value >> 8);
                out[o++] = static_cast<std::uint8_t>(value);
            }
            p += 2;
        } else {
            if (final) {
                out[o++] = b;
                ++p;
            }
            break;
        }
    }
    return {p, o};
}

namespace {

bool Supports(ConvertKernel kernel) {
    switch (kernel) {
        case ConvertKernel::Portable:
            return true;
#if KAKUREN_X86_KERNELS
        case ConvertKernel::Avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2");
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
        if (name != nullptr && std::strcmp(name, ConvertKernelName(kernel)) == 0) limit = kernel;
    }
    return BestUpTo(limit);
}

ConvertKernel DefaultConvertKernel() {
    static const ConvertKernel kernel = ChooseConvertKernel(std::getenv("KAKUREN_KERNEL"));
    return kernel;
}

TextConverter::TextConverter(const CCodeTable& table, ConvertDirection direction)
    : TextConverter(table, direction, DefaultConvertKernel()) {}

TextConverter::TextConverter(const CCodeTable& table, ConvertDirection direction,
                             ConvertKernel kernel)
    : m_maps(table, direction),
      m_kernel(m_maps.dropsNothing ? BestUpTo(kernel) : ConvertKernel::Portable) {
    switch (m_kernel) {
#if KAKUREN_X86_KERNELS
        case ConvertKernel::Avx2:
            m_maps.PreparePairsByLoad();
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
    return kernels::ConvertPortable(m_maps, bytes + !pair, 1 + pair, true, out).written;
}

std::string ConvertText(const CCodeTable& table, std::string_view source,
                        ConvertDirection direction) {
    const TextConverter converter(table, direction);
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
