// Plain text to cipher text and back, on code page 932 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/CodeTable.h"

namespace kakuren {

enum class ConvertDirection { ToCipher, ToPlain };

// Every character of the code set replaced by its partner, every other byte copied.
std::string ConvertText(const CCodeTable& table, std::string_view source,
                        ConvertDirection direction);

// The lookup maps of one table in one direction, for converting a stream piece by piece.
// The maps keep the table's first-match rule: where a column holds a value twice, the
// lower position wins.
class TextConverter {
public:
    TextConverter(const CCodeTable& table, ConvertDirection direction);

    // Converts source into out, which must have room for source.size() bytes (a conversion
    // never grows). Returns {bytes consumed, bytes written}. Unless final, a lead byte that
    // ends source is left unconsumed, for the next call to pair it with its trail byte.
    struct Result {
        std::size_t consumed;
        std::size_t written;
    };
    Result Convert(const std::uint8_t* source, std::size_t size, bool final,
                   std::uint8_t* out) const;

private:
    static constexpr std::int16_t kEmitNothing = -1;
    static constexpr std::int16_t kLeadByte = -2;
    static constexpr std::int32_t kNoEntry = -1;

    std::array<std::int16_t, 256> m_byteMap;
    std::unique_ptr<std::int32_t[]> m_codeMap;  // 65,536 entries, indexed by the code
};

}  // namespace kakuren
