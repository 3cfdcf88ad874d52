// Finds the file that a path names for writing, link by link from descriptors, so that no link
// is looked at in one place and followed in another.
#pragma once

#include <sys/stat.h>

#include <string>

#include "fileio/Descriptor.h"

namespace kakuren {

struct WriteTarget {
    UniqueFd folder;   // the folder that holds `name` (an O_PATH descriptor)
    std::string name;  // the last name; not a link, unless `kernelLink`
    bool exists = false;
    struct stat st {};  // of the existing file
    // A link of the process file system whose text is no path (/proc/self/fd/1 -> pipe:[…]):
    // only the kernel can follow it, so the file is opened through it.
    bool kernelLink = false;
};

// As open(O_CREAT) resolves a path, with a dangling link followed to the file it names, but a
// link in a sticky folder that everyone may write is followed only when it belongs to us or to
// the folder's owner, whatever the system's own setting for this says. Returns 0 or an errno
// value; a link refused so gives EACCES with `unsafeLink` set.
int ResolveForWriting(const std::string& path, WriteTarget& target, bool& unsafeLink);

// The folder a path names, by the same rules, as an O_PATH descriptor (which fchdir takes).
int ResolveFolder(const std::string& path, UniqueFd& folder, bool& unsafeLink);

}  // namespace kakuren
