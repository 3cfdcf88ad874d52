// Where the draws of key generation come from.
#pragma once

#include <cstdint>
#include <vector>

namespace kakuren {

// Draws integers spread evenly over 0..0x7FFF.
class RandomSource15 {
public:
    virtual ~RandomSource15() = default;
    virtual std::uint16_t Draw() = 0;
};

// The operating system's cryptographic random source, read in blocks. A key must not be
// derivable from the time it was made, so nothing here is seeded from a clock.
class SystemRandomSource final : public RandomSource15 {
public:
    std::uint16_t Draw() override;

private:
    void Refill();

    std::vector<std::uint16_t> m_buffer;
    std::size_t m_next = 0;
};

}  // namespace kakuren
