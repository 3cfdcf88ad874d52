#include "KeyFile.h"

#include "AtomicFile.h"
#include "Descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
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
    // The double-byte codes all lie in 0x8100..0x83FF, after the single bytes.
    std::array<int, 0x100 + 0x300> holder;
    holder.fill(-1);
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
        int& taken = holder[0x100 + (v - 0x8100)];
        if (taken >= 0) return BadEntry(KeyFileStatus::Code::Duplicate, entry, v, taken);
        taken = entry;
    }

    table.Reset();
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) table.m_bytePairs[k].cipher = bytes[k];
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
        table.m_wordPairs[k].cipher = LoadLE32(bytes + OffsetOf(CCodeTable::BYTE_PAIR_COUNT + k));
    return {};
}

namespace {

KeyFileStatus ReadRegular(int fd, std::uint8_t* buffer, std::size_t size, std::size_t& got) {
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure(KeyFileStatus::Code::ReadFailed, errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return {};
}

// The descriptor does not block. A read that gives nothing before any writer was seen means
// that none has come yet, and that is what is waited for at most `waitMs`; EAGAIN means one
// holds the pipe and has not written yet.
KeyFileStatus ReadPipe(int fd, std::uint8_t* buffer, std::size_t size, std::size_t& got,
                       int waitMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    bool writerSeen = false;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            writerSeen = true;
            continue;
        }
        if (n == 0 && writerSeen) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return Failure(KeyFileStatus::Code::ReadFailed, errno);
        int timeout = -1;
        if (n < 0) {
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
            return Failure(KeyFileStatus::Code::ReadFailed, errno);
        }
        if (ready == 0) {
            KeyFileStatus status = Failure(KeyFileStatus::Code::TimedOut);
            status.seconds = (waitMs + 999) / 1000;
            return status;
        }
        // A writer that came and went without a word: the next read gives the end.
        if ((wait.revents & POLLHUP) != 0) writerSeen = true;
    }
    return {};
}

AtomicFileOptions KeyFileOptions(bool mayReplace) {
    AtomicFileOptions options;
    options.newFileMode = 0600;
    options.keepMode = false;
    options.mayReplace = mayReplace;
    options.secret = true;
    return options;
}

KeyFileStatus Refused(const AtomicFile& file, KeyFileStatus::Code code) {
    KeyFileStatus status = Failure(code, file.error());
    if (code == KeyFileStatus::Code::UnsafeSpecial)
        status.fileType = file.targetStat().st_mode & S_IFMT;
    return status;
}

KeyFileStatus WriteFailure(const AtomicFile& file) {
    switch (file.refusal()) {
        case AtomicFile::Refusal::ReadOnly:
            return Failure(KeyFileStatus::Code::ReadOnly);
        case AtomicFile::Refusal::UnsafeLink:
            return Refused(file, KeyFileStatus::Code::UnsafeLink);
        case AtomicFile::Refusal::UnsafeSpecial:
            return Refused(file, KeyFileStatus::Code::UnsafeSpecial);
        case AtomicFile::Refusal::Exists:
            return Refused(file, KeyFileStatus::Code::AlreadyExists);
        case AtomicFile::Refusal::None:
            break;
    }
    KeyFileStatus status = Failure(KeyFileStatus::Code::WriteFailed, file.error());
    if (file.targetExists()) status.fileType = file.targetStat().st_mode & S_IFMT;
    return status;
}

// Copies the file that `key` will replace to `backupPath` through a writer of its own. The copy
// is the program's own file: one its owner made read-only is replaced all the same.
KeyFileStatus KeepBackup(const AtomicFile& key, const std::string& backupPath) {
    const auto failed = [](int error, KeyFileStatus::Code cause = KeyFileStatus::Code::Ok) {
        KeyFileStatus status = Failure(KeyFileStatus::Code::BackupFailed, error);
        status.cause = cause;
        return status;
    };
    UniqueFd from(key.OpenTargetForReading());
    if (!from.valid()) return failed(errno);
    AtomicFile backup;
    AtomicFileOptions options = KeyFileOptions(true);
    options.keepReadOnly = false;
    if (!backup.Open(backupPath, options)) {
        KeyFileStatus status = failed(backup.error(), WriteFailure(backup).code);
        if (status.cause == KeyFileStatus::Code::UnsafeSpecial)
            status.fileType = backup.targetStat().st_mode & S_IFMT;
        if (status.cause == KeyFileStatus::Code::WriteFailed)
            status.cause = KeyFileStatus::Code::Ok;
        return status;
    }
    const struct stat& old = key.targetStat();
    if (backup.targetExists() && backup.targetStat().st_dev == old.st_dev &&
        backup.targetStat().st_ino == old.st_ino)
        return failed(EINVAL);  // the backup's name leads to the key file itself
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(from.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (n == 0) break;
        if (!backup.Write(buffer.data(), static_cast<std::size_t>(n)))
            return failed(backup.error());
    }
    return backup.Commit() ? KeyFileStatus{} : failed(backup.error());
}

KeyFileStatus SaveKey(const std::string& path, const CCodeTable& table, bool mayReplace,
                      bool keepBackup) {
    AtomicFile file;
    if (!file.Open(path, KeyFileOptions(mayReplace))) return WriteFailure(file);
    if (keepBackup && file.replaces()) {
        const KeyFileStatus kept = KeepBackup(file, path + ".bak");
        if (!kept.ok()) return kept;
    }
    const KeyBytes bytes = EncodeKey(table);
    if (file.Write(bytes.data(), bytes.size()) && file.Commit()) return {};
    return WriteFailure(file);
}

}  // namespace

KeyFileStatus ReadKeyFile(const std::string& path, CCodeTable& table, KeyReadMode mode) {
    KeyReadOptions options;
    options.mode = mode;
    return ReadKeyFile(path, table, options, nullptr);
}

namespace {

// The first `size` bytes of a regular file, or of a pipe where the mode allows one.
KeyFileStatus ReadStart(const std::string& path, const KeyReadOptions& options,
                        std::uint8_t* buffer, std::size_t size, std::size_t& got,
                        KeyFileFacts* facts) {
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    const UniqueFd fd(
        AboveStandardStreams(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)));
    if (!fd.valid()) return Failure(KeyFileStatus::Code::OpenFailed, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Failure(KeyFileStatus::Code::ReadFailed, errno);
    const bool pipe = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(pipe && options.mode == KeyReadMode::WaitForPipe)) {
        KeyFileStatus status =
            Failure(KeyFileStatus::Code::NotRegularFile, S_ISDIR(st.st_mode) ? EISDIR : 0);
        status.fileType = st.st_mode & S_IFMT;
        return status;
    }
    if (facts != nullptr) {
        facts->device = st.st_dev;
        facts->inode = st.st_ino;
        facts->size = S_ISREG(st.st_mode) ? st.st_size : 0;
        facts->regular = S_ISREG(st.st_mode);
    }
    got = 0;
    return pipe ? ReadPipe(fd.get(), buffer, size, got, options.pipeWaitMs)
                : ReadRegular(fd.get(), buffer, size, got);
}

}  // namespace

KeyFileStatus ReadKeyFile(const std::string& path, CCodeTable& table, const KeyReadOptions& options,
                          KeyFileFacts* facts) {
    KeyBytes bytes{};
    std::size_t got = 0;
    const KeyFileStatus status = ReadStart(path, options, bytes.data(), bytes.size(), got, facts);
    if (!status.ok()) return status;
    return DecodeKey(bytes.data(), got, table);
}

KeyFileStatus ReadSecretFile(const std::string& path, SecretBuffer& buffer,
                             const KeyReadOptions& options, bool& whole) {
    // One byte more than is taken tells whether more followed.
    SecretBuffer read(buffer.capacity() + 1);
    std::size_t got = 0;
    const KeyFileStatus status =
        ReadStart(path, options, read.data(), read.capacity(), got, nullptr);
    if (!status.ok()) return status;
    read.Resize(got);
    whole = got <= buffer.capacity();
    buffer.Resize(0);
    buffer.Append(read.view().substr(0, buffer.capacity()));
    return {};
}

KeyFileStatus WriteKeyFile(const std::string& path, const CCodeTable& table,
                           const KeyWriteOptions& options) {
    return SaveKey(path, table, true, options.keepBackup);
}

KeyFileStatus CreateKeyFile(const std::string& path, const CCodeTable& table) {
    return SaveKey(path, table, false, false);
}

}  // namespace kakuren
