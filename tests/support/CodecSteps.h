// The codec's whole-text steps one at a time, which the program itself never takes: text split
// into runs of code page 932 bytes and of characters kept aside, and the runs decoded again;
// and whether a whole character passes through a conversion. The one-pass converters and the
// pane's marks are held to these.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codec/CodeUnits.h"
#include "codec/Cp932Tables.h"
#include "codec/PassThrough.h"

namespace kakuren {

// Text split into runs: the characters that code page 932 carries, as its bytes (the cipher
// works on these), and the characters it cannot carry, kept aside as UTF-8 and passed through
// unchanged. Exactly one of a run's two strings is non-empty.
struct EncodedText {
    struct Run {
        std::string bytes;  // code page 932
        std::string kept;   // UTF-8
    };
    std::vector<Run> runs;
};

namespace steps {

// Appends to the last run if it is of the same kind, else starts a new run.
inline void AppendRun(EncodedText& text, bool bytes, const char* data, std::size_t size) {
    if (text.runs.empty() || text.runs.back().bytes.empty() != !bytes) text.runs.emplace_back();
    EncodedText::Run& run = text.runs.back();
    (bytes ? run.bytes : run.kept).append(data, size);
}

}  // namespace steps

// UTF-8 in; invalid UTF-8 sequences are kept aside as U+FFFD. The six twins (kCp932Twins)
// become the bytes of their CP932 forms, which DecodeText gives back.
inline EncodedText EncodeText(std::string_view utf8) {
    const Cp932Tables& t = GetCp932Tables();
    EncodedText text;
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const units::Step step = units::Decode(p + i, n - i);
        if (step.kind != units::Step::Kind::Ok) {
            steps::AppendRun(text, false, "\xEF\xBF\xBD", 3);  // U+FFFD for the maximal subpart
            i += step.length;
            continue;
        }
        const std::uint16_t code = step.cp < 0x10000 ? t.encode[step.cp] : Cp932Tables::kKept;
        if (code == Cp932Tables::kKept) {
            steps::AppendRun(text, false, utf8.data() + i, step.length);
        } else if (code < 0x100) {
            const char byte = static_cast<char>(code);
            steps::AppendRun(text, true, &byte, 1);
        } else {
            const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
            steps::AppendRun(text, true, pair, 2);
        }
        i += step.length;
    }
    return text;
}

// UTF-8 out. Byte runs are decoded; 0x81 0x7F and 0x83 0x7F become U+F8F0 and U+F8F1.
// Bytes that are not CP932 at all (text enciphered with a valid key holds none, but any bytes
// are taken) become one U+FFFD for each undecodable byte: a byte that is no character and no
// lead byte; a lead byte with a trail byte whose pair CP932 leaves unassigned (both bytes); a
// lead byte with a byte that is no trail byte, or with nothing (the lead byte alone).
inline std::string DecodeText(const EncodedText& text) {
    const Cp932Tables& t = GetCp932Tables();
    std::size_t bound = 0;
    for (const auto& run : text.runs)
        bound += units::MaxDecoded<std::uint8_t>(run.bytes.size()) + run.kept.size();
    std::string result(bound, '\0');
    auto* begin = reinterpret_cast<std::uint8_t*>(result.data());
    std::uint8_t* o = begin;
    for (const auto& run : text.runs) {
        units::DecodeCp932(t, reinterpret_cast<const std::uint8_t*>(run.bytes.data()),
                           run.bytes.size(), true, o);
        if (!run.kept.empty()) {
            std::memcpy(o, run.kept.data(), run.kept.size());
            o += run.kept.size();
        }
    }
    result.resize(static_cast<std::size_t>(o - begin));
    return result;
}

// PassesThrough (codec/PassThrough.h) for a whole character.
inline bool CharacterPassesThrough(char32_t c) {
    return c > 0xFFFF || PassesThrough(static_cast<char16_t>(c));
}

}  // namespace kakuren
