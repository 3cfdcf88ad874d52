/*
 * Turns a key table into its file bytes and back, and wraps both in file access. Reading fetches
 * at most one key's length and hands it to DecodeKey, which checks everything before it touches
 * the caller's table. Both writers go through SaveKey and differ in whether they may replace a
 * file and keep a backup. Entries are numbered through both halves, single bytes first, and
 * failures name entries by that number.
 */
#include "keyfile/KeyFile.h"

#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "fileio/AtomicFile.h"
#include "fileio/Backup.h"
#include "fileio/Descriptor.h"

namespace kakuren {

namespace {

// Built byte by byte, so neither host byte order nor alignment matters: 40 81 00 00 gives 0x8140.
// The bytes are widened first because shifting a promoted int by 24 could reach its sign bit.
std::uint32_t LoadLE32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

KeyFileStatus Failure(KeyFileStatus::Code code, const FileError& file = {}) {
    KeyFileStatus status;
    status.code = code;
    status.file = file;
    return status;
}

// The first double-byte entry, number BYTE_PAIR_COUNT, lies at WORD_OFFSET and the next one 4
// bytes later.
std::size_t OffsetOf(int entry) {
    return entry < CCodeTable::BYTE_PAIR_COUNT
               ? static_cast<std::size_t>(entry)
               : WORD_OFFSET + 4 * static_cast<std::size_t>(entry - CCodeTable::BYTE_PAIR_COUNT);
}

// `other` is the earlier entry holding the same value, and stays -1 when the value itself is bad.
KeyFileStatus BadEntry(KeyFileStatus::Code code, int entry, std::uint32_t value, int other = -1) {
    KeyFileStatus status = Failure(code);
    status.entry = entry;
    status.offset = OffsetOf(entry);
    status.value = value;
    status.otherEntry = other;
    return status;
}

}  // namespace

// Only the cipher halves are stored; an entry's position stands for its plain half. Nothing is
// validated here.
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
    // Tested before the range check, which would refuse a zero at entry 0 as BadValue. All zeros
    // is a success that leaves the table without a key.
    bool allZero = true;
    for (std::size_t i = 0; i < KEY_FILE_SIZE && allZero; ++i) allZero = bytes[i] == 0;
    if (allZero) {
        table.Reset();
        return {};
    }

    // Each half must be a permutation of its own code set; `holder` remembers who took a value.
    // The double-byte codes all lie in 0x8100..0x83FF, after the single bytes.
    std::array<int, 0x100 + 0x300> holder;
    // Entry 0 is a real holder, so a free value is marked -1.
    holder.fill(-1);
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) {
        const std::uint32_t v = bytes[k];
        // This check also keeps v a valid index into `holder`.
        if (v < 0x20 || v > 0x7F) return BadEntry(KeyFileStatus::Code::BadValue, k, v);
        if (holder[v] >= 0) return BadEntry(KeyFileStatus::Code::Duplicate, k, v, holder[v]);
        holder[v] = k;
    }
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) {
        const int entry = CCodeTable::BYTE_PAIR_COUNT + k;
        const std::uint32_t v = LoadLE32(bytes + OffsetOf(entry));
        if (!IsWordCode(v)) return BadEntry(KeyFileStatus::Code::BadValue, entry, v);
        // Double-byte codes follow the 0x100 single-byte slots: 0x8140 lands at 0x140, and 0x83FF
        // would land at 0x3FF, the last slot.
        int& taken = holder[0x100 + (v - 0x8100)];
        if (taken >= 0) return BadEntry(KeyFileStatus::Code::Duplicate, entry, v, taken);
        taken = entry;
    }

    // Nothing can be refused from here on, so a failed decode leaves the caller's table as it was.
    table.Reset();
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) table.m_bytePairs[k].cipher = bytes[k];
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
        table.m_wordPairs[k].cipher = LoadLE32(bytes + OffsetOf(CCodeTable::BYTE_PAIR_COUNT + k));
    return {};
}

namespace {

KeyFileStatus SaveKey(const std::string& path, const CCodeTable& table, bool mayReplace,
                      bool keepBackup) {
    AtomicFile file;
    if (!file.Open(path, SecretFileOptions(mayReplace)))
        return Failure(KeyFileStatus::Code::File, file.error());
    // The backup comes before the first write, so if it fails the function returns without
    // reaching Commit.
    if (keepBackup && file.replaces()) {
        const FileError kept = KeepBackup(file, path + ".bak", SecretFileOptions());
        if (!kept.ok()) return Failure(KeyFileStatus::Code::BackupFailed, kept);
    }
    const KeyBytes bytes = EncodeKey(table);
    // Commit runs only after a complete Write.
    if (file.Write(bytes.data(), bytes.size()) && file.Commit()) return {};
    return Failure(KeyFileStatus::Code::File, file.error());
}

}  // namespace

KeyFileStatus ReadKeyFile(const std::string& path, CCodeTable& table, ReadMode mode) {
    ReadOptions options;
    options.mode = mode;
    return ReadKeyFile(path, table, options, nullptr);
}

KeyFileStatus ReadKeyFile(const std::string& path, CCodeTable& table, const ReadOptions& options,
                          FileFacts* facts) {
    KeyBytes bytes{};
    std::size_t got = 0;
    const FileError read = ReadStart(path, options, bytes.data(), bytes.size(), got, facts);
    if (!read.ok()) return Failure(KeyFileStatus::Code::File, read);
    // `got` is passed on rather than the buffer size, so a short file is reported as TooShort with
    // its real length instead of being judged on the zero padding.
    return DecodeKey(bytes.data(), got, table);
}

bool ReadsAsKey(int fd) {
    KeyBytes bytes{};
    std::size_t got = 0;
    bool end = false;
    // The outcome is judged by `got` alone: too few bytes fail in DecodeKey. HasKey is asked as
    // well because all zeros decode successfully.
    ReadFull(fd, bytes.data(), bytes.size(), got, end);
    CCodeTable table;
    return DecodeKey(bytes.data(), got, table).ok() && table.HasKey();
}

// The files in force are compared first, so one of them is reported as KeyInForce even if its
// contents no longer decode.
HeldKey KeyHeldAt(const std::string& path, const std::vector<std::string>& keyFiles) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return HeldKey::None;
    for (const std::string& key : keyFiles) {
        struct stat st {};
        // Device and inode together identify a file, so links and other spellings of the path
        // match too. Empty paths and files that cannot be examined are passed over.
        if (!key.empty() && ::stat(key.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino)
            return HeldKey::KeyInForce;
    }
    CCodeTable table;
    if (ReadKeyFile(path, table).ok() && table.HasKey()) return HeldKey::AKey;
    return HeldKey::None;
}

KeyFileStatus WriteKeyFile(const std::string& path, const CCodeTable& table,
                           const KeyWriteOptions& options) {
    return SaveKey(path, table, true, options.keepBackup);
}

// With replacing not allowed there is no old file to keep, hence no backup.
KeyFileStatus CreateKeyFile(const std::string& path, const CCodeTable& table) {
    return SaveKey(path, table, false, false);
}

}  // namespace kakuren
