/*
 * Opens the two ends of a conversion and turns their failures into messages. Input reads its file
 * or, having none, descriptor 0; Output writes to descriptor 1 unless Open has accepted a file and
 * set m_toFile. An output file is opened, written and committed in that order, and the destructor
 * aborts what was not committed. Open compares the target with the key before any text is written.
 */
#include "cli/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/StandardStreams.h"
#include "cli/Text.h"
#include "keyfile/KeyFile.h"

namespace kakuren::cli {

namespace {

FileError SystemError(FileError::Kind kind, int error) {
    FileError e;
    e.kind = kind;
    e.osError = error;
    return e;
}

}  // namespace

bool Input::Open(const std::string& path) {
    if (path == "-") {
        if (!WasClosed(STDIN_FILENO)) return true;
        Report(_("standard input is closed; give an INPUT file or redirect the input"));
        return false;
    }
    m_name = ShownName(path);
    // O_NOCTTY keeps a terminal named as the input from becoming the controlling terminal.
    m_file.Reset(AboveStandardStreams(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC)));
    if (!m_file.valid()) {
        Report(DescribeEnglish(SystemError(FileError::Kind::OpenFailed, errno), m_name));
        return false;
    }
    return true;
}

bool Input::ReadFull(std::uint8_t* buffer, std::size_t size, std::size_t& got, bool& end) {
    // Asked on the first read only; later chunks reuse the answer.
    if (m_terminal < 0) m_terminal = ::isatty(fd()) ? 1 : 0;
    if (kakuren::ReadFull(fd(), buffer, size, got, end, m_terminal == 1)) return true;
    Report(DescribeEnglish(SystemError(FileError::Kind::ReadFailed, errno), m_name));
    return false;
}

bool Output::Open(const std::string& path, const FileFacts& key) {
    if (path == "-") {
        if (!WasClosed(STDOUT_FILENO)) return true;
        Report(_("standard output is closed; give --output FILE or redirect the output"));
        return false;
    }
    m_name = ShownName(path);
    AtomicFileOptions options = UserFileOptions();
    options.waitForReader = true;  // as the shell's ">" waits
    if (!m_file.Open(path, options)) return Failed(m_file.error());
    const struct stat& target = m_file.targetStat();
    // Device and inode together identify a file, so the key is recognised under another path or a
    // hard link too.
    if (m_file.targetExists() && target.st_dev == key.device && target.st_ino == key.inode) {
        m_file.Abort();
        Report(Format(_("%s: is the key file; refusing to write the output over it"), m_name));
        return false;
    }
    // A key that came through a pipe has no file to compare with; what the output holds is
    // looked at instead, and a key file is never replaced by text.
    if (!key.regular && m_file.replaces()) {
        const UniqueFd old(m_file.OpenTargetForReading());
        if (old.valid() && ReadsAsKey(old.get())) {
            m_file.Abort();
            Report(Format(_("%s: holds a key file, and the key came through a pipe, so it may be "
                            "that key; refusing to write the output over it"),
                          m_name));
            return false;
        }
    }
    // Set only after every check has passed, as it is what sends Write and Commit to the file.
    m_toFile = true;
    return true;
}

bool Output::Write(const std::uint8_t* data, std::size_t size) {
    if (m_toFile) return m_file.Write(data, size) || Failed(m_file.error());
    return WriteAll(STDOUT_FILENO, data, size) ||
           Failed(SystemError(FileError::Kind::WriteFailed, errno));
}

bool Output::Commit() {
    if (!m_toFile) return true;
    // Cleared first, so that the file is committed at most once for each Open.
    m_toFile = false;
    return m_file.Commit() || Failed(m_file.error());
}

// The destructor runs this after a successful Commit as well, so m_file.Abort must leave a
// committed file alone.
void Output::Abort() {
    m_file.Abort();
    m_toFile = false;
}

// Returns false in every case, so that callers can write "done || Failed(error)" and return the
// result.
bool Output::Failed(const FileError& error) {
    Report(DescribeEnglish(error, m_name));
    return false;
}

}  // namespace kakuren::cli
