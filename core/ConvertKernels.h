// The conversion kernels, one per instruction set; TextConverter picks one at run time.
// Internal to the core.
#pragma once

#include "core/ConvertText.h"

namespace kakuren::kernels {

TextConverter::Result ConvertPortable(const ConvertMaps& maps, const std::uint8_t* source,
                                      std::size_t size, bool final, std::uint8_t* out);

#if defined(__x86_64__)
#define KAKUREN_X86_KERNELS 1
// Both need maps.dropsNothing.
TextConverter::Result ConvertAvx2(const ConvertMaps& maps, const std::uint8_t* source,
                                  std::size_t size, bool final, std::uint8_t* out);
TextConverter::Result ConvertAvx512Vbmi(const ConvertMaps& maps, const std::uint8_t* source,
                                        std::size_t size, bool final, std::uint8_t* out);
#endif

}  // namespace kakuren::kernels
