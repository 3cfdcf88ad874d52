/*
 * Streams the content of a file about to be replaced into a second AtomicFile and returns the
 * first failure as a FileError; an early return drops the unfinished copy through that writer's
 * destructor.
 */
#include "fileio/Backup.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "fileio/Descriptor.h"

namespace kakuren {

namespace {

FileError Failure(FileError::Kind kind, int osError) {
    FileError error;
    error.kind = kind;
    error.osError = osError;
    return error;
}

}  // namespace

FileError KeepBackup(const AtomicFile& file, const std::string& backupPath,
                     AtomicFileOptions options) {
    UniqueFd from(file.OpenTargetForReading());
    if (!from.valid()) return Failure(FileError::Kind::OpenFailed, errno);
    options.mayReplace = true;
    options.keepReadOnly = false;
    AtomicFile backup;
    if (!backup.Open(backupPath, options)) return backup.error();
    const struct stat& old = file.targetStat();
    // Equal device and inode mean the same file under another name, such as a hard link. This is
    // checked before the first Write, because an in-place target may be emptied by its first byte.
    if (backup.targetExists() && backup.targetStat().st_dev == old.st_dev &&
        backup.targetStat().st_ino == old.st_ino)
        return Failure(FileError::Kind::WriteFailed, EINVAL);
    std::vector<char> buffer(65536);
    // A file of 100000 bytes takes two passes, 65536 and then 34464 with `end` set.
    for (bool end = false; !end;) {
        std::size_t got = 0;
        if (!ReadFull(from.get(), buffer.data(), buffer.size(), got, end))
            return Failure(FileError::Kind::ReadFailed, errno);
        if (got > 0 && !backup.Write(buffer.data(), got)) return backup.error();
    }
    if (!backup.Commit()) return backup.error();
    return {};
}

}  // namespace kakuren
