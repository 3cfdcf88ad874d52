// A file that is replaced only once it is complete: written to a temporary file in the same
// folder, flushed to disk and renamed over the target, so that a failed or interrupted write
// leaves the old file whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kakuren {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { Abort(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // A new file gets `newFileMode`; a replaced one keeps its mode. Through a symbolic link the
    // file it points to is replaced. A folder, or a file whose owner made it read-only, is not
    // replaced.
    bool Open(const std::string& path, mode_t newFileMode);
    bool Write(const void* data, std::size_t size);
    bool Commit();
    // Drops the temporary file; the target stays as it was.
    void Abort();

    int error() const { return m_error; }  // errno of the failure
    bool readOnlyTarget() const { return m_readOnly; }
    const std::string& tempPath() const { return m_temp; }

private:
    bool Fail(int error);

    int m_fd = -1;
    int m_error = 0;
    bool m_readOnly = false;
    std::string m_target;
    std::string m_temp;
};

}  // namespace kakuren
