/*
 * Splits UTF-8 text into runs of code page 932 bytes and runs of kept UTF-8, and joins such runs
 * into text again. Encoding takes one character a step, looks up its code and lets AppendRun pick
 * the run; decoding walks the runs front to back. The order of the runs is the only record of
 * where each piece belongs, so it has to stay the same between the two.
 */
#include "codec/TextCodec.h"

#include <cstring>

#include "codec/CodeUnits.h"

namespace kakuren {

namespace {

// Appends to the last run if it is of the same kind, else starts a new run.
void AppendRun(EncodedText& text, bool bytes, const char* data, std::size_t size) {
    // A run's kind is read from whether its bytes are empty, so size must be above zero: an empty
    // append would leave a run that counts as kept.
    if (text.runs.empty() || text.runs.back().bytes.empty() != !bytes) text.runs.emplace_back();
    EncodedText::Run& run = text.runs.back();
    (bytes ? run.bytes : run.kept).append(data, size);
}

}  // namespace

EncodedText EncodeText(std::string_view utf8) {
    const Cp932Tables& t = GetCp932Tables();
    EncodedText text;
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const units::Step step = units::Decode(p + i, n - i);
        if (step.kind != units::Step::Kind::Ok) {
            AppendRun(text, false, "\xEF\xBF\xBD", 3);  // U+FFFD for the maximal subpart
            i += step.length;
            continue;
        }
        const std::uint16_t code = step.cp < 0x10000 ? t.encode[step.cp] : Cp932Tables::kKept;
        if (code == Cp932Tables::kKept) {
            AppendRun(text, false, utf8.data() + i, step.length);
        } else if (code < 0x100) {
            const char byte = static_cast<char>(code);
            AppendRun(text, true, &byte, 1);
        } else {
            // Lead byte first: the twin U+301C has code 0x8160, goes out as 0x81 0x60 and decodes
            // to U+FF5E.
            const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
            AppendRun(text, true, pair, 2);
        }
        i += step.length;
    }
    return text;
}

std::string DecodeText(const EncodedText& text) {
    const Cp932Tables& t = GetCp932Tables();
    std::size_t bound = 0;
    for (const auto& run : text.runs)
        bound += units::MaxDecoded<std::uint8_t>(run.bytes.size()) + run.kept.size();
    // o points into result, so bound has to cover all runs beforehand; result must not grow until
    // the final cut.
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

}  // namespace kakuren
