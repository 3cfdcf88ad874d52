// Files read with a bound: the start of a regular file or of a pipe (a key, a phrase), or the
// whole of a regular file up to a size (a text). Opening never waits: a named pipe, a device or
// a folder is refused unless pipes are asked for, and then a pipe's writer is waited for a
// few seconds at most.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "fileio/FileError.h"

namespace kakuren {

// RegularFileOnly never blocks (the window). WaitForPipe (the command line) also reads a pipe
// (--key <(...)), waiting for as long as a writer holds it open, but no more than pipeWaitMs
// for a writer to come.
enum class ReadMode { RegularFileOnly, WaitForPipe };

constexpr int PIPE_WAIT_MS = 3000;

struct ReadOptions {
    ReadMode mode = ReadMode::RegularFileOnly;
    int pipeWaitMs = PIPE_WAIT_MS;
};

// What was read: which file, for telling it apart from others, and how long it is.
struct FileFacts {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;  // 0 for a pipe
    bool regular = false;
};

// The first `size` bytes, or all there is when there is less: `got`. What follows is not read.
FileError ReadStart(const std::string& path, const ReadOptions& options, void* buffer,
                    std::size_t size, std::size_t& got, FileFacts* facts = nullptr);

struct FileBytes {
    FileError error;
    std::string bytes;  // all of the file when error.ok()
};

// A regular file whole. One larger than maxBytes is refused (TooLarge) before it is read, and
// so is one that grows past it while it is read.
FileBytes ReadWholeFile(const std::string& path, std::size_t maxBytes);

}  // namespace kakuren
