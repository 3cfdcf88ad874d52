// UTF-8 text through a TextConverter, piece by piece, for streams of any length: each
// character that code page 932 carries is converted as its CP932 bytes, every other character
// passes through unchanged, exactly as EncodeText, ConvertText and DecodeText do to a whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/TextCodec.h"
#include "core/ConvertText.h"

namespace kakuren {

class Utf8Converter {
public:
    // Keeps a reference to the converter, which must outlive this object. Builds the CP932
    // tables on first use (see GetCp932Tables).
    explicit Utf8Converter(const TextConverter& converter);

    struct Result {
        std::size_t consumed;  // with invalid: the offset in source of the ill-formed sequence
        std::size_t written;
        bool invalid;  // source holds invalid UTF-8 at `consumed`
    };

    // Room that out must have for a source of the given size.
    static constexpr std::size_t MaxOutput(std::size_t size) { return 3 * size; }

    // Converts source into out. Unless final, a character cut off by the end of source is left
    // unconsumed (at most 3 bytes), for the next call to complete it; when final, it is invalid.
    // On invalid UTF-8 everything before the ill-formed sequence is converted and written.
    Result Convert(const std::uint8_t* source, std::size_t size, bool final, std::uint8_t* out);

private:
    const TextConverter& m_converter;
    const Cp932Tables& m_tables;
    std::vector<std::uint8_t> m_bytes;      // CP932 bytes waiting for conversion
    std::vector<std::uint8_t> m_converted;  // the same, converted
};

}  // namespace kakuren
