#include "core/ConvertText.h"

namespace kakuren {

TextConverter::TextConverter(const CCodeTable& table, ConvertDirection direction)
    : m_codeMap(new std::int32_t[0x10000]) {
    const bool toCipher = direction == ConvertDirection::ToCipher;

    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        m_byteMap[b] = IsLeadByte(byte) ? kLeadByte : byte;
    }
    for (int b = 0x20; b <= 0x7F; ++b) m_byteMap[b] = kEmitNothing;
    // Filled from the highest position down, so that the lowest position has the last word.
    for (int k = CCodeTable::BYTE_PAIR_COUNT - 1; k >= 0; --k) {
        const ByteCodePair& pair = table.m_bytePairs[k];
        const std::uint8_t searched = toCipher ? pair.plain : pair.cipher;
        const std::uint8_t emitted = toCipher ? pair.cipher : pair.plain;
        if (searched >= 0x20 && searched <= 0x7F) m_byteMap[searched] = emitted;
    }

    for (std::uint32_t code = 0; code < 0x10000; ++code)
        m_codeMap[code] = IsWordCode(code) ? kNoEntry : static_cast<std::int32_t>(code);
    for (int k = CCodeTable::WORD_PAIR_COUNT - 1; k >= 0; --k) {
        const WordCodePair& pair = table.m_wordPairs[k];
        const std::uint32_t searched = toCipher ? pair.plain : pair.cipher;
        const std::uint32_t emitted = toCipher ? pair.cipher : pair.plain;
        if (IsWordCode(searched)) m_codeMap[searched] = static_cast<std::int32_t>(emitted & 0xFFFF);
    }
}

TextConverter::Result TextConverter::Convert(const std::uint8_t* source, std::size_t size,
                                             bool final, std::uint8_t* out) const {
    std::size_t p = 0;
    std::size_t o = 0;
    while (p < size) {
        const std::uint8_t b = source[p];
        const std::int16_t action = m_byteMap[b];
        if (action >= 0) {
            out[o++] = static_cast<std::uint8_t>(action);
            ++p;
        } else if (action == kEmitNothing) {
            ++p;
        } else if (p + 1 < size) {
            // A lead byte always takes the byte after it along, whatever that byte is.
            const std::int32_t value = m_codeMap[(b << 8) | source[p + 1]];
            if (value != kNoEntry) {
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
