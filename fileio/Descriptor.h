// An owned file descriptor, the guard that keeps our files off descriptors 0, 1 and 2, and the
// loops that read and write a descriptor through whatever a signal cuts short.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace kakuren {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// A file opened while a standard stream is closed would take its number, and be read as input
// or written to as output by whoever uses that stream later. Moves such a descriptor up; a
// negative one passes through with errno kept.
inline int AboveStandardStreams(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

// Reads until `size` bytes are in or the input ends (`end`); with `firstChunk`, stops after the
// first read that gives anything (a terminal gives what has been typed so far). False with
// errno set (EAGAIN included, for a descriptor that does not block); `got` counts the bytes
// read before, in either case.
bool ReadFull(int fd, void* buffer, std::size_t size, std::size_t& got, bool& end,
              bool firstChunk = false);

// All of `size` bytes, or false with errno set.
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace kakuren
