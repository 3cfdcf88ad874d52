// Bytes that must not outlive their use (a phrase, a seed): a buffer of fixed capacity that
// never moves its contents, and that is wiped before its memory goes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kakuren {

// Zeros memory in a way the compiler may not leave out.
void WipeMemory(void* data, std::size_t size);

class SecretBuffer {
public:
    explicit SecretBuffer(std::size_t capacity)
        : m_data(std::make_unique<std::uint8_t[]>(capacity == 0 ? 1 : capacity)),
          m_capacity(capacity) {}
    ~SecretBuffer() { WipeMemory(m_data.get(), m_capacity); }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;

    std::uint8_t* data() { return m_data.get(); }
    const std::uint8_t* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    // The caller has written this many bytes at data(); no more than the capacity.
    void Resize(std::size_t size) { m_size = size < m_capacity ? size : m_capacity; }
    // Appends what fits; false when some did not.
    bool Append(std::string_view bytes);
    std::string_view view() const { return {reinterpret_cast<const char*>(m_data.get()), m_size}; }

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

}  // namespace kakuren
