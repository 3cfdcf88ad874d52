// Plain text to cipher text and back, on code page 932 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CodeTable.h"
#include "core/ConvertMaps.h"

namespace kakuren {

// Every character of the code set replaced by its partner, every other byte copied.
std::string ConvertText(const CCodeTable& table, std::string_view source,
                        ConvertDirection direction);

// The loops that convert a buffer. The portable one runs everywhere and is what the others
// are held to; the vector ones take tables that drop no character, on processors that have
// their instructions.
enum class ConvertKernel { Portable, Avx2, Avx512Vbmi };

// "portable", "avx2", "avx512".
const char* ConvertKernelName(ConvertKernel kernel);
// The kernels that this processor runs, the portable one first.
std::vector<ConvertKernel> SupportedConvertKernels();
// The kernel that a name asks for: the fastest supported one no faster than the named one,
// so that a kernel the processor lacks gives way to the best it has below it. No name or an
// unknown one asks for the fastest.
ConvertKernel ChooseConvertKernel(const char* name);
// ChooseConvertKernel of the environment variable KAKUREN_KERNEL (portable, avx2, avx512),
// with which tests and benchmarks force a kernel.
ConvertKernel DefaultConvertKernel();

// The lookup maps of one table in one direction, for converting a stream piece by piece.
// The maps keep the table's first-match rule: where a column holds a value twice, the
// lower position wins.
class TextConverter {
public:
    TextConverter(const CCodeTable& table, ConvertDirection direction);
    // With the given kernel, where the processor supports it and the table drops nothing;
    // the portable loop otherwise.
    TextConverter(const CCodeTable& table, ConvertDirection direction, ConvertKernel kernel);

    // Converts source into out, which must have room for source.size() bytes (a conversion
    // never grows). Returns {bytes consumed, bytes written}. Unless final, a lead byte that
    // ends source is left unconsumed, for the next call to pair it with its trail byte.
    using Result = ConvertResult;
    Result Convert(const std::uint8_t* source, std::size_t size, bool final,
                   std::uint8_t* out) const {
        return m_convert(m_maps, source, size, final, out);
    }

    // One character, a single byte or lead byte * 256 + trail byte, converted on its own as
    // Convert converts it: writes 0 to 2 bytes to out and returns how many. Cheaper than
    // Convert for one character, which readies a kernel.
    std::size_t ConvertCharacter(std::uint16_t code, std::uint8_t* out) const;

    // The kernel that Convert runs.
    ConvertKernel kernel() const { return m_kernel; }

    using Kernel = Result (*)(const ConvertMaps& maps, const std::uint8_t* source, std::size_t size,
                              bool final, std::uint8_t* out);

private:
    ConvertMaps m_maps;
    ConvertKernel m_kernel;
    Kernel m_convert;
};

}  // namespace kakuren
