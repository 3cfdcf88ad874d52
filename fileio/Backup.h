// The copy of a file kept before it is replaced, so that what it held can still be had.
#pragma once

#include <string>

#include "fileio/AtomicFile.h"
#include "fileio/FileError.h"

namespace kakuren {

// Copies the regular file that `file` is about to replace to `backupPath`, through a writer of
// its own with `options`; an older copy there is replaced, even one made read-only: it is the
// program's own. A name that leads to the file itself is refused (WriteFailed, EINVAL).
FileError KeepBackup(const AtomicFile& file, const std::string& backupPath,
                     AtomicFileOptions options);

}  // namespace kakuren
