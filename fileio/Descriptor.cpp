/*
 * Loops over read and write that carry on after a short transfer or an interrupted call, so
 * callers see only full success, the end of input or a real error in errno.
 */
#include "fileio/Descriptor.h"

namespace kakuren {

bool ReadFull(int fd, void* buffer, std::size_t size, std::size_t& got, bool& end,
              bool firstChunk) {
    auto* bytes = static_cast<char*>(buffer);
    got = 0;
    end = false;
    // If the input ends exactly where the buffer is full, the loop stops with `end` still false;
    // only a further call finds the end.
    while (got < size && !(firstChunk && got > 0)) {
        const ssize_t n = ::read(fd, bytes + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            end = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    // A short write moves the pointer on, and the rest goes out in the next round.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace kakuren
