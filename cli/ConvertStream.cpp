#include "cli/ConvertStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "fileio/Translate.h"

namespace kakuren::cli {

namespace {

std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

}  // namespace

bool ConvertStream(const TextConverter& converter, StreamEncoding encoding, ByteSource& input,
                   ByteSink& output, std::size_t chunkSize, const Reporter& report) {
    // Code page 932 bytes go through the converter as they are, UTF-8 through the codec's
    // converter around it; the loop is the same.
    std::optional<Utf8Converter> utf8;
    if (encoding == StreamEncoding::Utf8) utf8.emplace(converter);
    // Room after a chunk for what the chunk before left unconsumed: a lead byte, or the
    // beginning of a UTF-8 character.
    const std::size_t carryRoom = utf8 ? Utf8Converter::kMaxCarry : 1;
    const auto roomFor = [&](std::size_t size) {
        return utf8 ? Utf8Converter::MaxOutput(size) : size;
    };
    // Neither buffer is cleared: only what a read or a conversion has written is ever read.
    // Pages that no read reaches are never touched, and the result's buffer is made after the
    // first read, as large as that chunk needs if it was all there is.
    const auto source = std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize + carryRoom);
    std::unique_ptr<std::uint8_t[]> result;
    std::size_t resultRoom = 0;
    std::uint64_t offset = 0;  // of source[0] in the input
    std::size_t carry = 0;
    for (;;) {
        std::size_t got;
        bool end;
        if (!input.ReadFull(source.get() + carry, chunkSize, got, end)) return false;
        const std::size_t size = carry + got;
        if (!result || roomFor(size) > resultRoom) {
            resultRoom = end ? roomFor(size) : roomFor(chunkSize + carryRoom);
            result = std::make_unique_for_overwrite<std::uint8_t[]>(resultRoom);
        }
        Utf8Converter::Result r{};
        if (utf8) {
            r = utf8->Convert(source.get(), size, end, result.get());
        } else {
            const auto c = converter.Convert(source.get(), size, end, result.get());
            r.consumed = c.consumed;
            r.written = c.written;
        }
        if (!output.Write(result.get(), r.written)) return false;
        if (r.invalid) {
            const std::uint8_t* bad = source.get() + r.consumed;
            std::string bytes;
            const std::size_t shown = std::min(size - r.consumed, r.invalidLength + 1);
            for (std::size_t i = 0; i < shown; ++i) {
                if (i > 0) bytes += ' ';
                bytes += Hex(bad[i]);
            }
            const std::string at = std::to_string(offset + r.consumed);
            report(r.cutOff
                       ? Format(_("%s: invalid UTF-8 at byte offset %s (%s, cut off by the end "
                                  "of the input); for Shift_JIS text use --encoding cp932"),
                                input.name(), at, bytes)
                       : Format(_("%s: invalid UTF-8 at byte offset %s (%s); for Shift_JIS "
                                  "text use --encoding cp932"),
                                input.name(), at, bytes));
            return false;
        }
        offset += r.consumed;
        carry = size - r.consumed;
        std::memmove(source.get(), source.get() + r.consumed, carry);
        if (end) return true;
    }
}

}  // namespace kakuren::cli
