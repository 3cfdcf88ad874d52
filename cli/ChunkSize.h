// How much input kakuren-cli reads and converts at a time. The tests read it too, to put
// characters across the boundaries of chunks.
#pragma once

#include <cstddef>

namespace kakuren::cli {

inline constexpr std::size_t kChunkSize = 64 * 1024;

}  // namespace kakuren::cli
