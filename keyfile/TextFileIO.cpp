/*
 * Moves text files between disk and memory as raw bytes and explains in Japanese what went wrong.
 * Reading checks the kind and size of the opened file before ReadAll collects it under a byte
 * limit; writing goes through AtomicFile, whose refusals WriteFailure turns into the same status
 * type that reading uses. CheckNotAKey is a separate question: WriteTextFileBytes does not ask it,
 * so a caller that must not overwrite a key has to do so first. DescribeJapanese relies on the
 * extra fields that belong to each code, such as limit or fileType.
 */
#include "keyfile/TextFileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>

#include "keyfile/AtomicFile.h"
#include "keyfile/Descriptor.h"
#include "keyfile/KeyFile.h"

namespace kakuren {

namespace {

TextFileStatus Failure(TextFileStatus::Code code, int osError = 0) {
    TextFileStatus status;
    status.code = code;
    status.osError = osError;
    return status;
}

TextFileStatus TooLarge(std::size_t limit) {
    TextFileStatus status = Failure(TextFileStatus::Code::TooLarge);
    status.limit = limit;
    return status;
}

// Reads until the end, but never more than limit + 1 bytes: one byte past the limit is enough
// to know that the file is too large.
TextFileStatus ReadAll(int fd, std::size_t expected, std::size_t limit, std::string& bytes) {
    // The limit must be below the largest size_t, since the extra byte is added to it here.
    const std::size_t cap = limit + 1;
    std::size_t got = 0;
    // The spare byte lets a file of the expected size end without growing the buffer: with 10
    // bytes expected, 11 are allocated, and after 10 have arrived the next read asks for one more
    // and gets 0.
    bytes.resize(std::min(expected, limit) + 1);
    for (;;) {
        // A full buffer means the file is longer than expected. It has to grow before the next
        // read, because a read of zero bytes returns 0 and would pass for the end. With 10
        // expected and a limit of 5000 the sizes run 11, 4096, 5001.
        if (got == bytes.size()) {
            if (bytes.size() >= cap) break;
            bytes.resize(std::min(cap, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            // A signal interrupted the read before any byte came; nothing is lost by asking again.
            if (errno == EINTR) continue;
            return Failure(TextFileStatus::Code::ReadFailed, errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit) return TooLarge(limit);
    bytes.resize(got);
    return {};
}

// The umask, read without changing it: the window has other threads that may create files.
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
    // Reached when /proc gives no Umask line. The system call can only swap the mask, so the old
    // one is fetched by setting another and is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// To be asked only after Open, Write or Commit has failed. A refusal is more exact than an errno,
// so it is looked at first.
TextFileStatus WriteFailure(const AtomicFile& file) {
    switch (file.refusal()) {
        case AtomicFile::Refusal::ReadOnly:
            return Failure(TextFileStatus::Code::ReadOnly);
        case AtomicFile::Refusal::UnsafeLink:
            return Failure(TextFileStatus::Code::UnsafeLink, file.error());
        case AtomicFile::Refusal::UnsafeSpecial: {
            TextFileStatus status = Failure(TextFileStatus::Code::UnsafeSpecial, file.error());
            status.fileType = file.targetStat().st_mode & S_IFMT;
            return status;
        }
        case AtomicFile::Refusal::Exists:
        case AtomicFile::Refusal::None:
            break;
    }
    TextFileStatus status = Failure(TextFileStatus::Code::WriteFailed, file.error());
    // The target's stat is consulted only when there is a target; its type lets the message fit
    // what stands at the path.
    if (file.targetExists()) status.fileType = file.targetStat().st_mode & S_IFMT;
    return status;
}

// Built afresh rather than by inserting into the digits: GCC 12 at -O2 mistakes the insert for
// an overlapping copy (-Wrestrict).
std::string Thousands(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: for 1234567 that is
        // before the digits at index 1 and 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string Size(std::size_t bytes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    // Only whole multiples are shown as MB, so the stated limit stays exact: 67108864 becomes 64
    // MB, but 1500000 stays in bytes.
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
    return std::to_string(bytes) + " バイト";
}

}  // namespace

TextFileBytes ReadTextFileBytes(const std::string& path, std::size_t maxBytes) {
    TextFileBytes result;
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    const UniqueFd fd(
        AboveStandardStreams(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)));
    if (!fd.valid()) {
        result.status = Failure(TextFileStatus::Code::OpenFailed, errno);
        return result;
    }
    struct stat st {};
    // Asks the descriptor, not the path, so the file that is checked is the one that will be read
    // even if the name is given to another meanwhile.
    if (::fstat(fd.get(), &st) != 0) {
        result.status = Failure(TextFileStatus::Code::ReadFailed, errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status =
            Failure(TextFileStatus::Code::NotRegularFile, S_ISDIR(st.st_mode) ? EISDIR : 0);
        result.status.fileType = st.st_mode & S_IFMT;
        return result;
    }
    // Refuses a large file before memory is set aside for it. The negative test must come before
    // the cast, which would make a huge number of it. ReadAll applies the limit again, as the file
    // can still grow.
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        result.status = TooLarge(maxBytes);
        return result;
    }
    try {
        result.status =
            ReadAll(fd.get(), static_cast<std::size_t>(st.st_size), maxBytes, result.bytes);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as a read failure, so it does not leave here as an
        // exception.
        result.status = Failure(TextFileStatus::Code::ReadFailed, ENOMEM);
    }
    // A failure part of the way through leaves bytes behind; they are dropped so that nobody takes
    // them for the whole text.
    if (!result.status.ok()) result.bytes.clear();
    return result;
}

TextFileStatus CheckNotAKey(const std::string& path, const std::vector<std::string>& keyFiles) {
    struct stat target {};
    // Where nothing can be found, or something other than a regular file stands, there is no key
    // file to lose and the answer is ok.
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return {};
    TextFileStatus status;
    status.code = TextFileStatus::Code::HoldsKey;
    for (const std::string& key : keyFiles) {
        struct stat st {};
        // Device and inode identify the file itself, so a link or another spelling of the path is
        // recognised too. This needs no look at the content and therefore comes before the attempt
        // to read it as a key.
        if (!key.empty() && ::stat(key.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino) {
            status.keyInForce = true;
            return status;
        }
    }
    CCodeTable table;
    // Decoding alone is not enough: 1,208 zero bytes decode well but give a table without a key.
    // The table is a scratch one, so the key in use is not touched.
    if (ReadKeyFile(path, table, KeyReadMode::RegularFileOnly).ok() && table.HasKey())
        return status;
    return {};
}

TextFileStatus WriteTextFileBytes(const std::string& path, const std::string& bytes) {
    AtomicFileOptions options;
    // The usual mode for a new file: a umask of 022 gives 0644.
    options.newFileMode = 0666 & ~CurrentUmask();
    options.keepMode = true;
    AtomicFile file;
    if (!file.Open(path, options)) return WriteFailure(file);
    // Commit is reached only when the whole text was written.
    if (file.Write(bytes.data(), bytes.size()) && file.Commit()) return {};
    return WriteFailure(file);
}

std::string DescribeJapanese(const TextFileStatus& s, const std::string& path) {
    using Code = TextFileStatus::Code;
    const std::string file = "ファイル「" + path + "」";
    switch (s.code) {
        case Code::Ok:
            return file;
        case Code::OpenFailed:
            return file + "を開けません。\n" + JapaneseReason(s.osError);
        case Code::ReadFailed:
            return file + "を読み込めません。\n" + JapaneseReason(s.osError);
        case Code::NotRegularFile:
            return file + "は" + JapaneseKind(s.fileType) +
                   "で、通常のファイルではありません。\nテキストファイルを選んでください。";
        case Code::TooLarge:
            return file + "は大きすぎるため、開けませんでした。\n開けるのは " + Size(s.limit) +
                   " までのファイルです。";
        case Code::ReadOnly:
            return file +
                   "は読み取り専用のため、書き換えませんでした。\n別の名前で保存してください。";
        case Code::UnsafeLink:
            return file +
                   "は、だれでも書き込めるフォルダーにある、ほかのユーザーのシンボリックリンクを"
                   "通っています。\n安全のため、リンクをたどりませんでした。";
        case Code::UnsafeSpecial:
            return file + "は、だれでも書き込めるフォルダーにある、ほかのユーザーの" +
                   JapaneseKind(s.fileType) + "です。\n安全のため、書き込みませんでした。";
        case Code::WriteFailed:
            return file + "に書き込めません。\n" + JapaneseReason(s.osError, s.fileType);
        case Code::HoldsKey:
            return file +
                   (s.keyInForce ? "には、いま使っている鍵が入っています。"
                                 : "は鍵ファイルです。") +
                   "\n文章で上書きすると鍵が失われるため、保存しませんでした。別の名前で保存して"
                   "ください。";
        case Code::NotText:
            return file +
                   "はテキストファイルではないため、開けませんでした。\n開けるのは UTF-8、"
                   "シフトJIS、UTF-16（BOM 付き）のテキストファイルです。";
        case Code::LineTooLong:
            // Here limit counts characters of a line, whereas for TooLarge it counts bytes of the
            // file.
            return file + "には " + Thousands(s.limit) +
                   " 文字を超える長い行があるため、開けませんでした。\n長い行のある文章は、"
                   "kakuren-cli で変換してください。";
        case Code::Unencodable:
            return file + "をシフトJISで保存できません。\n" + s.character +
                   " はシフトJISにない文字です。UTF-8 で保存してください。";
    }
    return file;
}

}  // namespace kakuren
