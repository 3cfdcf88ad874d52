#include "cli/ConvertStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codec/Utf8.h"

namespace kakuren::cli {

namespace {

std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

}  // namespace

bool ConvertBytes(const TextConverter& converter, ByteSource& input, ByteSink& output,
                  std::size_t chunkSize) {
    // One byte more than a chunk for a lead byte carried over from the chunk before.
    std::vector<std::uint8_t> source(chunkSize + 1);
    std::vector<std::uint8_t> result(chunkSize + 1);
    std::size_t carry = 0;
    for (;;) {
        std::size_t got;
        bool end;
        if (!input.ReadFull(source.data() + carry, chunkSize, got, end)) return false;
        const std::size_t size = carry + got;
        const auto r = converter.Convert(source.data(), size, end, result.data());
        if (!output.Write(result.data(), r.written)) return false;
        carry = size - r.consumed;
        std::memmove(source.data(), source.data() + r.consumed, carry);
        if (end) return true;
    }
}

bool ConvertUtf8(Utf8Converter& converter, ByteSource& input, ByteSink& output,
                 std::size_t chunkSize, const Reporter& report) {
    // Three bytes more than a chunk for a character carried over from the chunk before.
    std::vector<std::uint8_t> source(chunkSize + 3);
    std::vector<std::uint8_t> result(Utf8Converter::MaxOutput(source.size()));
    std::uint64_t offset = 0;  // of source[0] in the input
    std::size_t carry = 0;
    for (;;) {
        std::size_t got;
        bool end;
        if (!input.ReadFull(source.data() + carry, chunkSize, got, end)) return false;
        const std::size_t size = carry + got;
        const auto r = converter.Convert(source.data(), size, end, result.data());
        if (!output.Write(result.data(), r.written)) return false;
        if (r.invalid) {
            const std::uint8_t* bad = source.data() + r.consumed;
            const std::size_t left = size - r.consumed;
            const utf8::Step step = utf8::Decode(bad, left);
            std::string bytes;
            const std::size_t shown = std::min(left, step.length + 1);
            for (std::size_t i = 0; i < shown; ++i) {
                if (i > 0) bytes += ' ';
                bytes += Hex(bad[i]);
            }
            const bool truncated = step.kind == utf8::Step::Kind::Truncated;
            report(input.name() + ": invalid UTF-8 at byte offset " +
                   std::to_string(offset + r.consumed) + " (" + bytes +
                   (truncated ? ", cut off by the end of the input" : "") +
                   "); for Shift_JIS text use --encoding cp932");
            return false;
        }
        offset += r.consumed;
        carry = size - r.consumed;
        std::memmove(source.data(), source.data() + r.consumed, carry);
        if (end) return true;
    }
}

}  // namespace kakuren::cli
