/*
 * Wipes secret bytes and appends to a fixed buffer by clamped copying, never by growing it.
 */
#include "core/SecretBuffer.h"

#include <string.h>

#include <cstring>

namespace kakuren {

void WipeMemory(void* data, std::size_t size) {
    if (data != nullptr && size > 0) ::explicit_bzero(data, size);
}

bool SecretBuffer::Append(std::string_view bytes) {
    // Cannot wrap, since Resize and Append both keep m_size within m_capacity. With 30 of 33 bytes
    // used, appending 5 copies 3 and returns false.
    const std::size_t room = m_capacity - m_size;
    const std::size_t taken = bytes.size() < room ? bytes.size() : room;
    if (taken > 0) std::memcpy(m_data.get() + m_size, bytes.data(), taken);
    m_size += taken;
    return taken == bytes.size();
}

}  // namespace kakuren
