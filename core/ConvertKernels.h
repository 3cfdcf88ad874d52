// The conversion kernels, one per instruction set; TextConverter picks one at run time.
// Internal to the core.
#pragma once

#include "core/ConvertMaps.h"

namespace kakuren::kernels {

ConvertResult ConvertPortable(const ConvertMaps& maps, const std::uint8_t* source, std::size_t size,
                              bool final, std::uint8_t* out);

#if defined(__x86_64__)
#define KAKUREN_X86_KERNELS 1
// Both need maps.dropsNothing.
ConvertResult ConvertAvx2(const ConvertMaps& maps, const std::uint8_t* source, std::size_t size,
                          bool final, std::uint8_t* out);
ConvertResult ConvertAvx512Vbmi(const ConvertMaps& maps, const std::uint8_t* source,
                                std::size_t size, bool final, std::uint8_t* out);
#endif

}  // namespace kakuren::kernels
