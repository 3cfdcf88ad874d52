#include "KeyFile.h"

#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace kakuren {

namespace {

std::uint32_t LoadLE32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

KeyFileStatus Failure(KeyFileStatus::Code code, int osError = 0) {
    KeyFileStatus status;
    status.code = code;
    status.osError = osError;
    return status;
}

std::size_t OffsetOf(int entry) {
    return entry < CCodeTable::BYTE_PAIR_COUNT
               ? static_cast<std::size_t>(entry)
               : WORD_OFFSET + 4 * static_cast<std::size_t>(entry - CCodeTable::BYTE_PAIR_COUNT);
}

KeyFileStatus BadEntry(KeyFileStatus::Code code, int entry, std::uint32_t value, int other = -1) {
    KeyFileStatus status = Failure(code);
    status.entry = entry;
    status.offset = OffsetOf(entry);
    status.value = value;
    status.otherEntry = other;
    return status;
}

}  // namespace

KeyBytes EncodeKey(const CCodeTable& table) {
    KeyBytes bytes{};
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) bytes[k] = table.m_bytePairs[k].cipher;
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) {
        const std::uint32_t v = table.m_wordPairs[k].cipher;
        std::uint8_t* p = &bytes[WORD_OFFSET + 4 * static_cast<std::size_t>(k)];
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
        p[3] = static_cast<std::uint8_t>(v >> 24);
    }
    return bytes;
}

KeyFileStatus DecodeKey(const std::uint8_t* bytes, std::size_t size, CCodeTable& table) {
    if (size < KEY_FILE_SIZE) {
        KeyFileStatus status = Failure(KeyFileStatus::Code::TooShort);
        status.size = size;
        return status;
    }
    bool allZero = true;
    for (std::size_t i = 0; i < KEY_FILE_SIZE && allZero; ++i) allZero = bytes[i] == 0;
    if (allZero) {
        table.Reset();
        return {};
    }

    // Each half must be a permutation of its own code set; `holder` remembers who took a value.
    std::vector<int> holder(0x10000, -1);
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) {
        const std::uint32_t v = bytes[k];
        if (v < 0x20 || v > 0x7F) return BadEntry(KeyFileStatus::Code::BadValue, k, v);
        if (holder[v] >= 0) return BadEntry(KeyFileStatus::Code::Duplicate, k, v, holder[v]);
        holder[v] = k;
    }
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) {
        const int entry = CCodeTable::BYTE_PAIR_COUNT + k;
        const std::uint32_t v = LoadLE32(bytes + OffsetOf(entry));
        if (!IsWordCode(v)) return BadEntry(KeyFileStatus::Code::BadValue, entry, v);
        if (holder[v] >= 0) return BadEntry(KeyFileStatus::Code::Duplicate, entry, v, holder[v]);
        holder[v] = entry;
    }

    table.Reset();
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) table.m_bytePairs[k].cipher = bytes[k];
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
        table.m_wordPairs[k].cipher = LoadLE32(bytes + OffsetOf(CCodeTable::BYTE_PAIR_COUNT + k));
    return {};
}

KeyFileStatus ReadKeyFile(const std::string& path, CCodeTable& table) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failure(KeyFileStatus::Code::OpenFailed, errno);
    KeyBytes bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return Failure(KeyFileStatus::Code::ReadFailed, error);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return DecodeKey(bytes.data(), got, table);
}

KeyFileStatus WriteKeyFile(const std::string& path, const CCodeTable& table) {
    AtomicFile file;
    const KeyBytes bytes = EncodeKey(table);
    if (file.Open(path, 0600) && file.Write(bytes.data(), bytes.size()) && file.Commit()) return {};
    if (file.readOnlyTarget()) return Failure(KeyFileStatus::Code::ReadOnly);
    return Failure(KeyFileStatus::Code::WriteFailed, file.error());
}

}  // namespace kakuren
