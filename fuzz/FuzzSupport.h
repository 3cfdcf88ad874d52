// What the fuzz targets share: a failed check that libFuzzer sees as a crash, numbers and keys
// derived from the input, and a UTF-8 reader of their own to judge the codec by.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "core/RandomSource.h"
#include "tests/support/CodecSteps.h"
#include "tests/support/ReferencePipeline.h"

namespace kakuren::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace kakuren::fuzz

// Unlike assert, never compiled out.
#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : ::kakuren::fuzz::Fail(#condition, __FILE__, __LINE__))

namespace kakuren::fuzz {

// A deterministic stream of numbers seeded from the input (FNV-1a, then SplitMix64), so that
// every choice a target makes is reproduced by the same input.
class InputRandom {
public:
    InputRandom(const std::uint8_t* data, std::size_t size) {
        std::uint64_t h = 0xCBF29CE484222325u;
        for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3u;
        m_state = h;
    }
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // 0..bound-1; bound > 0. The slight bias of the modulo does not matter here.
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }

private:
    std::uint64_t m_state;
};

// Key generation's draws, taken from an InputRandom. Half are narrowed to the ranges where key
// generation accepts them, so that a key takes thousands of draws rather than hundreds of
// thousands; key generation must make a valid key from any sequence of draws anyway.
class InputRandomSource final : public RandomSource15 {
public:
    explicit InputRandomSource(InputRandom& random) : m_random(random) {}
    std::uint16_t Draw() override {
        const std::uint64_t r = m_random.Next();
        static constexpr std::uint16_t kMasks[] = {0x7F, 0x3FF, 0x7FFF, 0x7FFF};
        return static_cast<std::uint16_t>((r >> 2) & kMasks[r & 3]);
    }

private:
    InputRandom& m_random;
};

// A generated key and its two converters.
struct GeneratedKey {
    explicit GeneratedKey(std::uint8_t seed) {
        InputRandom random(&seed, 1);
        InputRandomSource source(random);
        table.GenerateKey(source);
        toCipher = std::make_unique<TextConverter>(table, ConvertDirection::ToCipher);
        toPlain = std::make_unique<TextConverter>(table, ConvertDirection::ToPlain);
    }
    CCodeTable table;
    std::unique_ptr<TextConverter> toCipher;
    std::unique_ptr<TextConverter> toPlain;
};

// One of a few generated keys made once per process, for the targets whose subject does not
// depend on the key. Never freed, so that the leak checker finds them still reachable.
inline const GeneratedKey& FixedKey(std::size_t which) {
    static const GeneratedKey* const keys[] = {new GeneratedKey(0), new GeneratedKey(1),
                                               new GeneratedKey(2), new GeneratedKey(3)};
    return *keys[which % 4];
}

inline std::vector<std::uint32_t> ByteCodeSet() {
    std::vector<std::uint32_t> set;
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) set.push_back(BytePlainAt(k));
    return set;
}
inline std::vector<std::uint32_t> WordCodeSet() {
    std::vector<std::uint32_t> set;
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) set.push_back(WordPlainAt(k));
    return set;
}

// Whether each half's cipher column is a permutation of its code set, and the plain column
// as Reset leaves it.
inline bool IsPermutationKey(const CCodeTable& table) {
    std::vector<std::uint32_t> bytes;
    std::vector<std::uint32_t> words;
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) {
        if (table.m_bytePairs[k].plain != BytePlainAt(k)) return false;
        bytes.push_back(table.m_bytePairs[k].cipher);
    }
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) {
        if (table.m_wordPairs[k].plain != WordPlainAt(k)) return false;
        words.push_back(table.m_wordPairs[k].cipher);
    }
    std::sort(bytes.begin(), bytes.end());
    std::sort(words.begin(), words.end());
    auto wordSet = WordCodeSet();
    std::sort(wordSet.begin(), wordSet.end());
    return bytes == ByteCodeSet() && words == wordSet;
}

// Any permutation of each half, fixed points and the two unshown codes anywhere included: the
// keys a key file from elsewhere may hold, a wider set than key generation makes.
inline void ShuffledKey(CCodeTable& table, InputRandom& random) {
    table.Reset();
    auto bytes = ByteCodeSet();
    auto words = WordCodeSet();
    for (std::size_t i = bytes.size() - 1; i > 0; --i)
        std::swap(bytes[i], bytes[random.Below(i + 1)]);
    for (std::size_t i = words.size() - 1; i > 0; --i)
        std::swap(words[i], words[random.Below(i + 1)]);
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k)
        table.m_bytePairs[k].cipher = static_cast<std::uint8_t>(bytes[k]);
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) table.m_wordPairs[k].cipher = words[k];
}

// Sizes of the pieces that a text of `total` bytes is cut into, each 0..maxPiece; zero-sized
// pieces are allowed, since a reader may return nothing before the end.
inline std::vector<std::size_t> PieceSizes(InputRandom& random, std::size_t total,
                                           std::size_t maxPiece) {
    std::vector<std::size_t> sizes;
    std::size_t left = total;
    while (left > 0) {
        const std::size_t n = std::min(left, random.Below(maxPiece + 1));
        sizes.push_back(n);
        left -= n;
    }
    return sizes;
}

// ---------------------------------------------------------------------------------------------
// UTF-8 read by the rules of RFC 3629 (no overlong forms, no surrogates, nothing above
// U+10FFFF), apart from the codec's own reader.

// The scalar value at text[at], its length in `length`; false if the bytes there are not a
// whole well-formed character.
inline bool ReadScalar(std::string_view text, std::size_t at, char32_t& c, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t b0 = byte(0);
    if (b0 < 0x80) {
        c = b0;
        length = 1;
        return true;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07u;
    } else {
        return false;
    }
    if (text.size() - at < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return false;
        c = (c << 6) | (byte(i) & 0x3Fu);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    return c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Offset of the first byte that does not begin a well-formed character, or npos.
inline std::size_t FirstInvalid(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c;
        std::size_t length;
        if (!ReadScalar(text, at, c, length)) return at;
        at += length;
    }
    return std::string_view::npos;
}

// Well-formed UTF-8 with each twin replaced by its code page 932 form: what the codec's round
// trip gives back.
inline std::string Cp932Form(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c;
        std::size_t length;
        FUZZ_CHECK(ReadScalar(text, at, c, length));
        for (const Cp932Twin& twin : kCp932Twins)
            if (c == twin.typed) c = twin.cp932;
        reference::AppendUtf8(out, c);
        at += length;
    }
    return out;
}

// Bytes through a converter as one whole text.
inline std::string ConvertWhole(const TextConverter& converter, std::string_view bytes) {
    std::string out(bytes.size(), '\0');
    const auto r =
        converter.Convert(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    FUZZ_CHECK(r.consumed == bytes.size());
    out.resize(r.written);
    return out;
}

// Byte runs converted, kept runs left alone.
inline EncodedText ConvertRuns(const TextConverter& converter, EncodedText text) {
    for (auto& run : text.runs) run.bytes = ConvertWhole(converter, run.bytes);
    return text;
}

// The codec's way through the cipher for a whole text, step by step.
inline std::string CipherThroughCodec(const TextConverter& converter, std::string_view text) {
    return reference::Convert(converter, text);
}

}  // namespace kakuren::fuzz
