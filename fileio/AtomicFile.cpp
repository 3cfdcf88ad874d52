#include "fileio/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "fileio/Descriptor.h"

namespace kakuren {

namespace {

// The named temporary files in progress, for the signal handlers: a name is set before its
// slot is marked active, and both change only while the signals are blocked.
struct PendingTemp {
    volatile sig_atomic_t active = 0;
    int folder = -1;
    char name[32] = {};
};
constexpr int kSlots = 4;
PendingTemp g_pending[kSlots];

int Register(int folder, const std::string& name) {
    for (int i = 0; i < kSlots; ++i) {
        if (g_pending[i].active) continue;
        g_pending[i].folder = folder;
        std::snprintf(g_pending[i].name, sizeof g_pending[i].name, "%s", name.c_str());
        g_pending[i].active = 1;
        return i;
    }
    return -1;
}

void Unregister(int& slot) {
    if (slot >= 0) g_pending[slot].active = 0;
    slot = -1;
}

// Keeps SIGINT, SIGTERM and SIGHUP out while a named file and its record change together.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalBlock() { ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t m_old;
};

std::string TemporaryName() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[12];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        static unsigned counter = 0;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                            static_cast<unsigned long>(::getpid()) << 20 ^ ++counter;
        for (unsigned char& r : random) {
            r = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005UL + 1442695040888963407UL;
            r ^= static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string name = ".kakuren-";
    for (const unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    return name;
}

std::atomic<TemporaryFiles> g_temporaryFiles{TemporaryFiles::Unnamed};

bool UnnamedFilesAllowed() {
    return g_temporaryFiles.load(std::memory_order_relaxed) == TemporaryFiles::Unnamed;
}

}  // namespace

void UseTemporaryFiles(TemporaryFiles kind) {
    g_temporaryFiles.store(kind, std::memory_order_relaxed);
}

mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

AtomicFileOptions SecretFileOptions(bool mayReplace) {
    AtomicFileOptions options;
    options.newFileMode = 0600;
    options.keepMode = false;
    options.mayReplace = mayReplace;
    options.secret = true;
    return options;
}

AtomicFileOptions UserFileOptions() {
    AtomicFileOptions options;
    options.newFileMode = 0666 & ~CurrentUmask();
    options.keepMode = true;
    return options;
}

void AtomicFile::RemoveTemporaryFiles() {
    for (PendingTemp& pending : g_pending)
        if (pending.active) ::unlinkat(pending.folder, pending.name, 0);
}

bool AtomicFile::Fail(int error, FileError::Kind kind) {
    m_error = FileError{};
    m_error.kind = kind;
    m_error.osError = error;
    // What stands at the name tells a socket's ENXIO from a pipe's.
    if (m_target.exists) m_error.fileType = m_target.st.st_mode & S_IFMT;
    Abort();
    return false;
}

bool AtomicFile::Open(const std::string& path, const AtomicFileOptions& options) {
    Abort();
    m_error = FileError{};
    m_options = options;
    m_target = WriteTarget{};
    bool unsafeLink = false;
    if (const int error = ResolveForWriting(path, m_target, unsafeLink))
        return Fail(error, unsafeLink ? FileError::Kind::UnsafeLink : FileError::Kind::WriteFailed);
    if (m_target.exists && !options.mayReplace) return Fail(EEXIST, FileError::Kind::Exists);
    if (m_target.exists && (m_target.kernelLink || !S_ISREG(m_target.st.st_mode))) {
        const FileError::Kind refusal = SpecialRefusal();
        if (refusal != FileError::Kind::None) return Fail(EACCES, refusal);
        return OpenDirect();
    }
    m_mode = options.newFileMode;
    if (m_target.exists) {
        // The owner's read-only bit is respected even where the folder would let the file be
        // replaced (and for root, whom the file system never refuses).
        if (options.keepReadOnly && (m_target.st.st_mode & S_IWUSR) == 0)
            return Fail(EACCES, FileError::Kind::ReadOnly);
        // Only the permission bits stay, as the kernel drops set-id bits on a write: a
        // program's privileges never pass to new content.
        if (options.keepMode) m_mode = m_target.st.st_mode & 0777;
    }
    return CreateTemporary();
}

// Another user may plant a pipe where we mean to write and read what comes out of it; opening
// an existing name without O_CREAT, the kernel's protected_fifos does not stand guard. None
// when the special file may be written.
FileError::Kind AtomicFile::SpecialRefusal() const {
    const bool ours = m_target.st.st_uid == ::geteuid();
    if (m_options.secret && !ours) return FileError::Kind::UnsafeForSecret;
    if (m_target.kernelLink) return FileError::Kind::None;  // one of our own descriptors
    struct stat folder {};
    if (::fstat(m_target.folder.get(), &folder) != 0) return FileError::Kind::UnsafeSpecial;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    const bool mayWrite = !shared || ours || m_target.st.st_uid == folder.st_uid;
    return mayWrite ? FileError::Kind::None : FileError::Kind::UnsafeSpecial;
}

bool AtomicFile::OpenDirect() {
    // Unless told to wait, a pipe nobody reads is an error rather than a hang; the writes then
    // wait as usual.
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (m_options.waitForReader ? 0 : O_NONBLOCK) |
                      (m_target.kernelLink ? 0 : O_NOFOLLOW);
    UniqueFd fd(
        AboveStandardStreams(::openat(m_target.folder.get(), m_target.name.c_str(), flags)));
    if (!fd.valid()) return Fail(errno == ELOOP ? EAGAIN : errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Fail(errno);
    if (st.st_dev != m_target.st.st_dev || st.st_ino != m_target.st.st_ino) return Fail(EAGAIN);
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return Fail(errno);
    m_fd = fd.Release();
    m_direct = true;
    m_truncatePending = S_ISREG(st.st_mode);
    return true;
}

bool AtomicFile::TruncateIfPending() {
    if (!m_truncatePending) return true;
    m_truncatePending = false;
    if (::ftruncate(m_fd, 0) != 0) return Fail(errno);
    if (!m_options.keepMode && ::fchmod(m_fd, m_options.newFileMode) != 0) return Fail(errno);
    return true;
}

bool AtomicFile::CreateTemporary() {
    const int folder = m_target.folder.get();
    if (UnnamedFilesAllowed()) {
        const int fd =
            AboveStandardStreams(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd >= 0) {
            m_fd = fd;
            m_unnamed = true;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return Fail(errno);
        }
    }
    if (!m_unnamed) {
        SignalBlock block;
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            const std::string name = TemporaryName();
            const int fd = AboveStandardStreams(::openat(
                folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd < 0 && errno != EEXIST) return Fail(errno);
            if (fd < 0) continue;
            m_fd = fd;
            m_temp = name;
            m_slot = Register(folder, name);
        }
        if (m_fd < 0) return Fail(EEXIST);
    }
    return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (m_fd < 0) return Fail(m_error.osError != 0 ? m_error.osError : EBADF);
    if (!TruncateIfPending()) return false;
    return WriteAll(m_fd, data, size) || Fail(errno);
}

// Gives the unnamed file a name in the target's folder; fails with EEXIST where one stands.
bool AtomicFile::LinkUnnamed(const std::string& name) {
    char proc[32];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", m_fd);
    const int folder = m_target.folder.get();
    if (::linkat(AT_FDCWD, proc, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != ENOENT) return false;
    // Without /proc; this form needs CAP_DAC_READ_SEARCH.
    return ::linkat(m_fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

// A name cannot be linked over an existing one, so the whole file is linked under a temporary
// name and renamed over the target, with the signals that we handle held off meanwhile; only
// SIGKILL between the two calls can leave the temporary name behind.
bool AtomicFile::ReplaceWithUnnamed() {
    const int folder = m_target.folder.get();
    SignalBlock block;
    std::string name;
    for (int attempt = 0; attempt < 100 && name.empty(); ++attempt) {
        name = TemporaryName();
        if (LinkUnnamed(name)) break;
        if (errno != EEXIST) return Fail(errno);
        name.clear();
    }
    if (name.empty()) return Fail(EEXIST);
    m_temp = name;
    m_slot = Register(folder, name);
    if (::renameat(folder, name.c_str(), folder, m_target.name.c_str()) != 0) return Fail(errno);
    Unregister(m_slot);
    m_temp.clear();
    return true;
}

bool AtomicFile::CommitNamed() {
    const int folder = m_target.folder.get();
    const char* target = m_target.name.c_str();
    SignalBlock block;
    if (m_options.mayReplace) {
        if (::renameat(folder, m_temp.c_str(), folder, target) != 0) return Fail(errno);
    } else if (::renameat2(folder, m_temp.c_str(), folder, target, RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return Fail(EEXIST, FileError::Kind::Exists);
        if (errno != EINVAL && errno != ENOSYS) return Fail(errno);
        // A file system without RENAME_NOREPLACE: a hard link refuses an existing name too.
        if (::linkat(folder, m_temp.c_str(), folder, target, 0) != 0)
            return Fail(errno,
                        errno == EEXIST ? FileError::Kind::Exists : FileError::Kind::WriteFailed);
        ::unlinkat(folder, m_temp.c_str(), 0);
    }
    Unregister(m_slot);
    m_temp.clear();
    return true;
}

bool AtomicFile::Commit() {
    if (m_fd < 0) return Fail(m_error.osError != 0 ? m_error.osError : EBADF);
    if (m_direct) {
        if (!TruncateIfPending()) return false;
        const int fd = m_fd;
        m_fd = -1;
        m_direct = false;
        return ::close(fd) == 0 || Fail(errno);
    }
    // Partial content is never readable by others: the mode comes once the content is whole.
    if (::fchmod(m_fd, m_mode) != 0) return Fail(errno);
    if (::fsync(m_fd) != 0) return Fail(errno);
    if (m_unnamed) {
        const bool linked =
            (!m_target.exists || !m_options.mayReplace) && LinkUnnamed(m_target.name);
        if (!linked) {
            // Something appeared at the name since Open, or the name was taken from the start.
            if (m_target.exists || errno == EEXIST) {
                if (!m_options.mayReplace) return Fail(EEXIST, FileError::Kind::Exists);
                if (!ReplaceWithUnnamed()) return false;
            } else {
                return Fail(errno);
            }
        }
        ::close(m_fd);
        m_fd = -1;
        m_unnamed = false;
    } else {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) return Fail(errno);
        if (!CommitNamed()) return false;
    }
    // Make the new name itself durable.
    const int folder =
        ::openat(m_target.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void AtomicFile::DropNamed() {
    if (m_temp.empty()) return;
    SignalBlock block;
    ::unlinkat(m_target.folder.get(), m_temp.c_str(), 0);
    Unregister(m_slot);
    m_temp.clear();
}

void AtomicFile::Abort() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    DropNamed();
    m_unnamed = false;
    m_direct = false;
    m_truncatePending = false;
}

int AtomicFile::OpenTargetForReading() const {
    if (!replaces()) {
        errno = ENOENT;
        return -1;
    }
    UniqueFd fd(
        AboveStandardStreams(::openat(m_target.folder.get(), m_target.name.c_str(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)));
    if (!fd.valid()) return -1;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return -1;
    if (st.st_dev != m_target.st.st_dev || st.st_ino != m_target.st.st_ino) {
        errno = EAGAIN;
        return -1;
    }
    return fd.Release();
}

}  // namespace kakuren
