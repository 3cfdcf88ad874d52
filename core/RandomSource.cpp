#include "core/RandomSource.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kakuren {

namespace {
constexpr std::size_t kBlockDraws = 8192;
}

std::uint16_t SystemRandomSource::Draw() {
    if (m_next == m_buffer.size()) Refill();
    return m_buffer[m_next++] & 0x7FFF;
}

void SystemRandomSource::Refill() {
    m_buffer.resize(kBlockDraws);
    auto* bytes = reinterpret_cast<char*>(m_buffer.data());
    std::size_t wanted = m_buffer.size() * sizeof(std::uint16_t);
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = getrandom(bytes + got, wanted - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Without a random source no key can be made safely; never fall back to a clock.
            throw std::runtime_error(std::string("getrandom: ") + std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    m_next = 0;
}

}  // namespace kakuren
