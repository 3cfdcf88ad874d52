// A file that is replaced only once it is complete. The new content goes to a file without a
// name (O_TMPFILE) in the target's folder, which is given the target's name once it is whole,
// so that a write that fails or is killed leaves the old file whole and nothing beside it.
// Where the file system has no such files, a hidden named file takes its place; the handlers
// of SIGINT, SIGTERM and SIGHUP remove it with RemoveTemporaryFiles().
// A target that is no regular file (a pipe, a terminal, a device) is written in place, but not
// another user's in a sticky folder that everyone may write, and never one of another user's
// when the content is a secret.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "fileio/FileError.h"
#include "fileio/ResolvePath.h"

namespace kakuren {

struct AtomicFileOptions {
    mode_t newFileMode = 0600;   // the caller applies the umask it wants
    bool keepMode = true;        // a replaced file keeps its mode; otherwise it gets newFileMode
    bool mayReplace = true;      // false: whatever stands at the name stays, and Commit fails
    bool waitForReader = false;  // a pipe without a reader: wait for one, rather than fail
    // A key: never into a pipe, socket or device that another user owns, wherever it is.
    bool secret = false;
    // false: a file whose owner made it read-only is replaced all the same (the program's own
    // files, such as the copy of the previous key).
    bool keepReadOnly = true;
};

// Which temporary files the writer makes: unnamed ones where the file system has them, or
// always named ones, as on file systems without them (FUSE, some network file systems), so
// that the path and its clean-up can be tried anywhere. For the whole process.
enum class TemporaryFiles { Unnamed, Named };
void UseTemporaryFiles(TemporaryFiles kind);

// The umask, read without changing it: the window has other threads that may create files.
mode_t CurrentUmask();

// A key or another secret: mode 0600, new or replaced, and never into another user's pipe,
// socket or device.
AtomicFileOptions SecretFileOptions(bool mayReplace = true);
// A file of the user's (a text, the command line's output): a new one gets mode 0666 less the
// umask, a replaced one keeps its own.
AtomicFileOptions UserFileOptions();

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { Abort(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Links are followed as the shell's ">" follows them, a dangling one included, but see
    // ResolveForWriting for the links that are refused. A folder, or a file whose owner made
    // it read-only, is not replaced.
    bool Open(const std::string& path, const AtomicFileOptions& options);
    bool Write(const void* data, std::size_t size);
    bool Commit();
    // Drops the new content; the target stays as it was.
    void Abort();

    // Why the last call failed: WriteFailed (with errno), or a refusal (ReadOnly, UnsafeLink,
    // UnsafeSpecial, UnsafeForSecret, Exists).
    const FileError& error() const { return m_error; }
    // What stands at the name now, after links: valid when targetExists().
    bool targetExists() const { return m_target.exists; }
    const struct stat& targetStat() const { return m_target.st; }
    // A regular file will be replaced.
    bool replaces() const { return m_target.exists && !m_direct; }
    // The regular file that will be replaced, opened for reading; -1 with errno set.
    int OpenTargetForReading() const;

    // Async-signal-safe: removes the named temporary files of every AtomicFile in progress.
    static void RemoveTemporaryFiles();

private:
    bool Fail(int error, FileError::Kind kind = FileError::Kind::WriteFailed);
    FileError::Kind SpecialRefusal() const;
    bool OpenDirect();
    bool TruncateIfPending();
    bool CreateTemporary();
    bool LinkUnnamed(const std::string& name);
    bool ReplaceWithUnnamed();
    bool CommitNamed();
    void DropNamed();

    WriteTarget m_target;
    AtomicFileOptions m_options;
    int m_fd = -1;
    FileError m_error;
    bool m_direct = false;
    // A regular file reached through a process link is emptied only when the first byte, or
    // the commit, comes: a caller that refuses the target after Open leaves it whole.
    bool m_truncatePending = false;
    bool m_unnamed = false;
    std::string m_temp;  // the named temporary file in m_target.folder, if any
    int m_slot = -1;     // its place in the list that the signal handlers see
    // What the new file gets once complete; until then it is the owner's alone.
    mode_t m_mode = 0600;
};

}  // namespace kakuren
