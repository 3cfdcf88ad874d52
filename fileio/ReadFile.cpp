#include "fileio/ReadFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <new>

#include "fileio/Descriptor.h"

namespace kakuren {

namespace {

using Kind = FileError::Kind;

FileError Failure(Kind kind, int osError = 0) {
    FileError error;
    error.kind = kind;
    error.osError = osError;
    return error;
}

FileError TooLarge(std::size_t limit) {
    FileError error = Failure(Kind::TooLarge);
    error.limit = limit;
    return error;
}

// A regular file, or where `pipes` allows one, a pipe or a socket.
FileError OpenForReading(const std::string& path, bool pipes, UniqueFd& fd, struct stat& st) {
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    fd.Reset(
        AboveStandardStreams(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)));
    if (!fd.valid()) return Failure(Kind::OpenFailed, errno);
    if (::fstat(fd.get(), &st) != 0) return Failure(Kind::ReadFailed, errno);
    const bool pipe = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(pipe && pipes)) {
        FileError error = Failure(Kind::NotRegularFile, S_ISDIR(st.st_mode) ? EISDIR : 0);
        error.fileType = st.st_mode & S_IFMT;
        return error;
    }
    return {};
}

// The descriptor does not block. A read that gives nothing before any writer was seen means
// that none has come yet, and that is what is waited for at most `waitMs`; EAGAIN means one
// holds the pipe and has not written yet.
FileError ReadPipe(int fd, char* buffer, std::size_t size, std::size_t& got, int waitMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    bool writerSeen = false;
    while (got < size) {
        std::size_t n = 0;
        bool end = false;
        const bool read = ReadFull(fd, buffer + got, size - got, n, end);
        got += n;
        if (n > 0) writerSeen = true;
        if (read && !end) continue;
        if (read && writerSeen) break;
        if (!read && errno != EAGAIN) return Failure(Kind::ReadFailed, errno);
        int timeout = -1;
        if (!read) {
            writerSeen = true;
        } else {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        }
        pollfd wait{fd, POLLIN, 0};
        const int ready = timeout == 0 ? 0 : ::poll(&wait, 1, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Failure(Kind::ReadFailed, errno);
        }
        if (ready == 0) {
            FileError error = Failure(Kind::TimedOut);
            error.seconds = (waitMs + 999) / 1000;
            return error;
        }
        // A writer that came and went without a word: the next read gives the end.
        if ((wait.revents & POLLHUP) != 0) writerSeen = true;
    }
    return {};
}

// Reads until the end, but never more than limit + 1 bytes: one byte past the limit is enough
// to know that the file is too large.
FileError ReadUpTo(int fd, std::size_t expected, std::size_t limit, std::string& bytes) {
    const std::size_t cap = limit + 1;
    std::size_t got = 0;
    bytes.resize(std::min(expected, limit) + 1);
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() >= cap) break;
            bytes.resize(std::min(cap, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        std::size_t n = 0;
        bool end = false;
        if (!ReadFull(fd, bytes.data() + got, bytes.size() - got, n, end))
            return Failure(Kind::ReadFailed, errno);
        got += n;
        if (end) break;
    }
    if (got > limit) return TooLarge(limit);
    bytes.resize(got);
    return {};
}

}  // namespace

FileError ReadStart(const std::string& path, const ReadOptions& options, void* buffer,
                    std::size_t size, std::size_t& got, FileFacts* facts) {
    got = 0;
    UniqueFd fd;
    struct stat st {};
    const FileError opened = OpenForReading(path, options.mode == ReadMode::WaitForPipe, fd, st);
    if (!opened.ok()) return opened;
    if (facts != nullptr) {
        facts->device = st.st_dev;
        facts->inode = st.st_ino;
        facts->size = S_ISREG(st.st_mode) ? st.st_size : 0;
        facts->regular = S_ISREG(st.st_mode);
    }
    auto* bytes = static_cast<char*>(buffer);
    if (!S_ISREG(st.st_mode)) return ReadPipe(fd.get(), bytes, size, got, options.pipeWaitMs);
    bool end = false;
    if (!ReadFull(fd.get(), bytes, size, got, end)) return Failure(Kind::ReadFailed, errno);
    return {};
}

FileBytes ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    FileBytes result;
    UniqueFd fd;
    struct stat st {};
    result.error = OpenForReading(path, false, fd, st);
    if (!result.error.ok()) return result;
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        result.error = TooLarge(maxBytes);
        return result;
    }
    try {
        result.error =
            ReadUpTo(fd.get(), static_cast<std::size_t>(st.st_size), maxBytes, result.bytes);
    } catch (const std::bad_alloc&) {
        result.error = Failure(Kind::ReadFailed, ENOMEM);
    }
    if (!result.error.ok()) result.bytes.clear();
    return result;
}

}  // namespace kakuren
