#include "cli/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/StandardStreams.h"
#include "cli/Text.h"

namespace kakuren::cli {

namespace {

bool HoldsKey(const AtomicFile& file) {
    const UniqueFd fd(file.OpenTargetForReading());
    if (!fd.valid()) return false;
    KeyBytes bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    CCodeTable table;
    return DecodeKey(bytes.data(), got, table).ok() && table.HasKey();
}

}  // namespace

bool Input::Open(const std::string& path) {
    if (path == "-") {
        if (!WasClosed(STDIN_FILENO)) return true;
        Report(_("standard input is closed; give an INPUT file or redirect the input"));
        return false;
    }
    m_name = ShownName(path);
    m_file.Reset(AboveStandardStreams(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC)));
    if (!m_file.valid()) {
        Report(Format(_("%s: cannot open: %s"), m_name, ErrnoText(errno)));
        return false;
    }
    return true;
}

bool Input::ReadFull(std::uint8_t* buffer, std::size_t size, std::size_t& got, bool& end) {
    got = 0;
    end = false;
    if (m_terminal < 0) m_terminal = ::isatty(fd()) ? 1 : 0;
    while (got < size && !(m_terminal == 1 && got > 0)) {
        const ssize_t n = ::read(fd(), buffer + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            Report(Format(_("%s: cannot read: %s"), m_name, ErrnoText(errno)));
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

bool Output::Open(const std::string& path, const KeyFileFacts& key) {
    if (path == "-") {
        if (!WasClosed(STDOUT_FILENO)) return true;
        Report(_("standard output is closed; give --output FILE or redirect the output"));
        return false;
    }
    m_name = ShownName(path);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    AtomicFileOptions options;
    options.newFileMode = 0666 & ~mask;
    options.waitForReader = true;  // as the shell's ">" waits
    if (!m_file.Open(path, options)) {
        switch (m_file.refusal()) {
            case AtomicFile::Refusal::ReadOnly:
                Report(Format(_("%s: the file is read-only; it was not replaced"), m_name));
                return false;
            case AtomicFile::Refusal::UnsafeLink: {
                KeyFileStatus status;
                status.code = KeyFileStatus::Code::UnsafeLink;
                Report(DescribeEnglish(status, m_name));
                return false;
            }
            case AtomicFile::Refusal::UnsafeSpecial:
                Report(Format(_("%s: is another user's pipe, socket or device in a folder that "
                                "everyone may write; the output was not written into it"),
                              m_name));
                return false;
            default:
                return Failed(m_file.error());
        }
    }
    const struct stat& target = m_file.targetStat();
    if (m_file.targetExists() && target.st_dev == key.device && target.st_ino == key.inode) {
        m_file.Abort();
        Report(Format(_("%s: is the key file; refusing to write the output over it"), m_name));
        return false;
    }
    // A key that came through a pipe has no file to compare with; what the output holds is
    // looked at instead, and a key file is never replaced by text.
    if (!key.regular && m_file.replaces() && HoldsKey(m_file)) {
        m_file.Abort();
        Report(Format(_("%s: holds a key file, and the key came through a pipe, so it may be that "
                        "key; refusing to write the output over it"),
                      m_name));
        return false;
    }
    m_toFile = true;
    return true;
}

bool Output::Write(const std::uint8_t* data, std::size_t size) {
    if (m_toFile) {
        if (m_file.Write(data, size)) return true;
        return Failed(m_file.error());
    }
    return WriteAll(STDOUT_FILENO, data, size) || Failed(errno);
}

bool Output::Commit() {
    if (!m_toFile) return true;
    m_toFile = false;
    return m_file.Commit() || Failed(m_file.error());
}

void Output::Abort() {
    m_file.Abort();
    m_toFile = false;
}

bool Output::Failed(int error) {
    Report(Format(_("%s: cannot write: %s"), m_name, ErrnoText(error)));
    return false;
}

}  // namespace kakuren::cli
