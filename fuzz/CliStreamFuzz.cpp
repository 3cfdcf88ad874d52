// The command line's chunk loops with small chunks and a source that hands the input over in
// pieces of any size: the output is the whole-text conversion, invalid UTF-8 is reported at
// its offset, and a read or write error stops the loop with a prefix of the output written.
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "cli/ConvertStream.h"

namespace {

using namespace kakuren;

class PieceSource final : public cli::ByteSource {
public:
    // Fails the read after `failAt` calls (never if npos).
    PieceSource(const std::string& input, std::vector<std::size_t> pieces, bool endApart,
                std::size_t failAt)
        : m_input(input), m_pieces(std::move(pieces)), m_endApart(endApart), m_failAt(failAt) {}

    bool ReadFull(std::uint8_t* buffer, std::size_t size, std::size_t& got, bool& end) override {
        FUZZ_CHECK(!m_ended);
        if (m_calls++ == m_failAt) return false;
        const std::size_t want = m_next < m_pieces.size() ? m_pieces[m_next++] : size;
        got = std::min({want, size, m_input.size() - m_at});
        std::copy_n(m_input.data() + m_at, got, reinterpret_cast<char*>(buffer));
        m_at += got;
        // The end comes with the last bytes, or in a call of its own.
        end = m_at == m_input.size() && (!m_endApart || got == 0);
        m_ended = end;
        return true;
    }
    const std::string& name() const override { return m_name; }

private:
    const std::string& m_input;
    std::vector<std::size_t> m_pieces;
    bool m_endApart;
    std::size_t m_failAt;
    std::size_t m_at = 0;
    std::size_t m_next = 0;
    std::size_t m_calls = 0;
    bool m_ended = false;
    std::string m_name = "input";
};

class StringSink final : public cli::ByteSink {
public:
    explicit StringSink(std::size_t failAt) : m_failAt(failAt) {}
    bool Write(const std::uint8_t* data, std::size_t size) override {
        FUZZ_CHECK(!m_failed);
        if (m_calls++ == m_failAt) {
            m_failed = true;
            return false;
        }
        out.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    std::string out;

private:
    std::size_t m_failAt;
    std::size_t m_calls = 0;
    bool m_failed = false;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The codec's converter around each of the fixed converters, made once per process: building
// its tables costs more than a stream of a few hundred bytes. A stream that failed half-way
// leaves it unfinished; the stream after restarts it.
Utf8Converter& StreamConverter(const TextConverter& converter) {
    // Never freed, so that the leak checker finds them still reachable.
    static auto* const made = new std::map<const TextConverter*, Utf8Converter*>;
    Utf8Converter*& utf8 = (*made)[&converter];
    if (utf8 == nullptr) utf8 = new Utf8Converter(converter);
    return *utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::InputRandom random(data, size);
    const auto direction =
        random.Below(2) == 0 ? ConvertDirection::ToCipher : ConvertDirection::ToPlain;
    const fuzz::GeneratedKey& key = fuzz::FixedKey(random.Below(4));
    const TextConverter& converter =
        direction == ConvertDirection::ToCipher ? *key.toCipher : *key.toPlain;
    const std::size_t chunkSize = 1 + random.Below(16);
    const auto pieces = fuzz::PieceSizes(random, size, 1 + random.Below(2 * chunkSize));
    const bool endApart = random.Below(2) == 0;
    // Now and then a read or a write fails.
    const bool failRead = random.Below(8) == 0;
    const bool failWrite = !failRead && random.Below(8) == 0;
    const std::size_t calls = size / chunkSize + 2;
    const std::size_t readFailAt = failRead ? random.Below(calls) : std::string::npos;
    const std::size_t writeFailAt = failWrite ? random.Below(calls) : std::string::npos;

    {
        PieceSource source(input, pieces, endApart, readFailAt);
        StringSink sink(writeFailAt);
        const bool ok = cli::ConvertStream(converter, cli::StreamEncoding::Cp932, source, sink,
                                           chunkSize, [](const std::string&) { std::abort(); });
        const std::string whole = fuzz::ConvertWhole(converter, input);
        if (ok) {
            FUZZ_CHECK(sink.out == whole);
        } else {
            FUZZ_CHECK(failRead || failWrite);
            FUZZ_CHECK(StartsWith(whole, sink.out));
        }
    }

    {
        PieceSource source(input, pieces, endApart, readFailAt);
        StringSink sink(writeFailAt);
        std::vector<std::string> reports;
        const auto report = [&](const std::string& m) { reports.push_back(m); };
        // Now and then through a converter of its own, as the command line converts a file.
        const bool ok =
            random.Below(64) == 0
                ? cli::ConvertStream(converter, cli::StreamEncoding::Utf8, source, sink, chunkSize,
                                     report)
                : cli::ConvertStream(StreamConverter(converter), source, sink, chunkSize, report);
        const std::size_t invalidAt = fuzz::FirstInvalid(input);
        const std::string valid =
            invalidAt == std::string::npos ? input : input.substr(0, invalidAt);
        const std::string whole = fuzz::CipherThroughCodec(converter, valid);
        FUZZ_CHECK(StartsWith(whole, sink.out));
        FUZZ_CHECK(reports.size() <= 1);
        if (ok) {
            FUZZ_CHECK(invalidAt == std::string::npos);
            FUZZ_CHECK(reports.empty());
            FUZZ_CHECK(sink.out == whole);
        } else if (!reports.empty()) {
            // Reported only for invalid input, at its offset.
            FUZZ_CHECK(invalidAt != std::string::npos);
            FUZZ_CHECK(sink.out == whole);
            const std::string expected =
                "input: invalid UTF-8 at byte offset " + std::to_string(invalidAt) + " (";
            FUZZ_CHECK(StartsWith(reports[0], expected));
        } else {
            FUZZ_CHECK(failRead || failWrite);
        }
    }
    return 0;
}
