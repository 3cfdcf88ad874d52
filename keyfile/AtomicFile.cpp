/*
 * Carries one replacement through Open, Write and Commit, in that order, with the descriptor and
 * the temporary name as shared state. An error that ends a step goes through Fail, which records
 * it and calls Abort. Abort undoes whatever is still held, so each step clears a member once it no
 * longer owns what that member stands for.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kakuren {

namespace {

std::string FolderOf(const std::string& path) {
    // "key" gives ".", "/key" gives "/" and "/a/key" gives "/a".
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// The error arrives by value, so the close and unlink in Abort cannot overwrite the errno being
// reported.
bool AtomicFile::Fail(int error) {
    m_error = error;
    Abort();
    return false;
}

bool AtomicFile::Open(const std::string& path, mode_t newFileMode) {
    m_error = 0;
    m_readOnly = false;
    m_target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        m_target = real;
        std::free(real);
    }
    mode_t mode = newFileMode;
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return Fail(EISDIR);
        // The owner's read-only bit is respected even where the folder would let the file be
        // replaced (and for root, whom the file system never refuses).
        if ((existing.st_mode & S_IWUSR) == 0) {
            m_readOnly = true;
            return Fail(EACCES);
        }
        mode = existing.st_mode & 07777;
    }
    m_temp = FolderOf(m_target) + "/.kakuren-XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        // No file was made, so the name is dropped before Fail has Abort unlink it.
        m_temp.clear();
        return Fail(errno);
    }
    // Unlike a mode given at creation, this one is not cut by the umask.
    if (::fchmod(m_fd, mode) != 0) return Fail(errno);
    return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::Commit() {
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (::fsync(m_fd) != 0) return Fail(errno);
    const int fd = m_fd;
    // Forgotten before the close, since Linux releases the descriptor even when close fails and
    // Abort must not close it again.
    m_fd = -1;
    if (::close(fd) != 0) return Fail(errno);
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return Fail(errno);
    m_temp.clear();
    // Make the rename itself durable.
    const int folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void AtomicFile::Abort() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

}  // namespace kakuren
