// Runs of ASCII in UTF-8 or UTF-16 through a table of 128 bytes, a block of vector registers at
// a time. Internal to the codec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/ConvertText.h"

namespace kakuren::ascii {

// What each ASCII character becomes; every entry below 0x80.
using Table = std::array<std::uint8_t, 128>;

// Converts whole blocks from the start of in while every unit of a block is ASCII, with the
// instructions of `kernel`; returns the units done, a multiple of the block (0 when the first
// block holds anything else, when fewer units than a block are left, or for the portable
// kernel). The processor must support the kernel.
std::size_t ConvertRun(ConvertKernel kernel, const Table& table, const std::uint8_t* in,
                       std::size_t size, std::uint8_t* out);
std::size_t ConvertRun(ConvertKernel kernel, const Table& table, const char16_t* in,
                       std::size_t size, char16_t* out);

}  // namespace kakuren::ascii
