// The input a conversion reads and the output it writes: a file or the standard stream ("-").
// Every failure is reported on standard error before false is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/ConvertStream.h"
#include "fileio/AtomicFile.h"
#include "fileio/Descriptor.h"
#include "fileio/FileError.h"
#include "fileio/ReadFile.h"
#include "fileio/Translate.h"

namespace kakuren::cli {

class Input : public ByteSource {
public:
    bool Open(const std::string& path);

    // Reads until `size` bytes are in or the input ends, so that chunks are whole whether the
    // input is a file or a pipe; from a terminal, what has been typed so far.
    bool ReadFull(std::uint8_t* buffer, std::size_t size, std::size_t& got, bool& end) override;
    const std::string& name() const override { return m_name; }

private:
    int fd() const { return m_file.valid() ? m_file.get() : 0; }

    UniqueFd m_file;  // none: standard input
    std::string m_name = _("standard input");
    int m_terminal = -1;  // not yet known
};

// Standard output, or a file written whole or not at all (AtomicFile), which writes a pipe or
// a device in place.
class Output : public ByteSink {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() override { Abort(); }

    // `key` is the key's file, which the output must never replace.
    bool Open(const std::string& path, const FileFacts& key);
    bool Write(const std::uint8_t* data, std::size_t size) override;
    bool Commit();
    void Abort();

private:
    bool Failed(const FileError& error);

    bool m_toFile = false;
    AtomicFile m_file;
    std::string m_name = _("standard output");
};

}  // namespace kakuren::cli
