// The chunk loops of kakuren-cli: text read piece by piece from a source, converted and
// written to a sink, so that input of any length takes constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "codec/UnicodeConverter.h"
#include "core/ConvertText.h"

namespace kakuren::cli {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `size` bytes; `end` once the input is exhausted. False on a read error,
    // which the source has reported itself.
    virtual bool ReadFull(std::uint8_t* buffer, std::size_t size, std::size_t& got, bool& end) = 0;
    virtual const std::string& name() const = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // False on a write error, which the sink has reported itself.
    virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
};

using Reporter = std::function<void(const std::string&)>;

enum class StreamEncoding {
    Cp932,  // code page 932 bytes as they are
    Utf8,   // invalid UTF-8 stops the conversion with a message naming its offset
};

// Text in either encoding, chunk by chunk, through the converter.
bool ConvertStream(const TextConverter& converter, StreamEncoding encoding, ByteSource& input,
                   ByteSink& output, std::size_t chunkSize, const Reporter& report);

// UTF-8 through a codec converter made already, for a caller that converts many short texts:
// its tables cost more to build than such a text costs to convert. It starts afresh, whatever
// a stream that stopped half-way left in it.
bool ConvertStream(Utf8Converter& utf8, ByteSource& input, ByteSink& output, std::size_t chunkSize,
                   const Reporter& report);

}  // namespace kakuren::cli
