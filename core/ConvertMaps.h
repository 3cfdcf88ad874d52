// The lookup maps of one table in one direction, in the forms that the conversion kernels read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/CodeTable.h"

namespace kakuren {

enum class ConvertDirection { ToCipher, ToPlain };

// What one call of a conversion did: bytes of the source taken, bytes of the output written.
struct ConvertResult {
    std::size_t consumed;
    std::size_t written;
};

struct ConvertMaps {
    static constexpr std::int16_t kEmitNothing = -1;
    static constexpr std::int16_t kLeadByte = -2;
    // Above any code: a pair that comes out as nothing.
    static constexpr std::uint32_t kDropPair = 0x10000;

    // Only the rows of these three lead bytes hold codes of the code set: 0x81 the symbols,
    // 0x82 the hiragana, 0x83 the katakana. Each row's codes are one run of trail bytes, short
    // enough that an offset into it fits 7 bits.
    static constexpr std::uint8_t kFirstWordLead = 0x81;
    static constexpr int kWordRows = 3;
    static constexpr std::array<std::uint8_t, kWordRows> kRowFirstTrail = {0x41, 0x9F, 0x40};
    static constexpr std::array<std::uint8_t, kWordRows> kRowLength = {108, 83, 87};

    // Where a pair's entry is in pairMap. The low six bits of a lead byte tell the lead bytes
    // (0x81..0x9F, 0xE0..0xFC) apart, and cost one instruction where a test for the three
    // rows and a choice between a looked-up and a copied code cost several.
    static constexpr std::size_t PairIndex(std::uint8_t lead, std::uint8_t trail) {
        return std::size_t{lead & 0x3Fu} << 8 | trail;
    }
    static constexpr std::size_t kPairMapSize = 64 * 256;

    ConvertMaps(const CCodeTable& table, ConvertDirection direction);

    // By byte: the byte emitted, kEmitNothing, or kLeadByte.
    std::array<std::int16_t, 256> byteMap;
    // By PairIndex, for every lead byte: the code emitted, or kDropPair. A pair whose code is
    // no member of the code set is itself, as is every pair of the other lead bytes.
    std::unique_ptr<std::uint32_t[]> pairMap;
    // Every byte and every pair comes out as a byte and a pair: no entry is missing. Only then
    // do the vector kernels run, since they write each result where its source was.
    bool dropsNothing;

    // For the vector kernels, filled only when dropsNothing.
    // By byte below 0x80: the byte emitted.
    std::array<std::uint8_t, 128> singles;
    // By row and trail - kRowFirstTrail[row]: the high and the low byte of the code emitted.
    std::array<std::array<std::uint8_t, 128>, kWordRows> pairHigh;
    std::array<std::array<std::uint8_t, 128>, kWordRows> pairLow;
    // For the AVX2 kernel, made by PreparePairBytes: by lead * 256 + trail, for every lead
    // byte, the two bytes emitted, in text order, to be stored as they are. Only the rows of
    // lead bytes are written, and only they are read. (Indexed by the word as the pair loads,
    // trail * 256 + lead, the entries of the lead bytes that text uses would share a few sets
    // of the data cache and evict one another.)
    std::unique_ptr<std::uint16_t[]> pairBytes;
    void PreparePairBytes();
};

// Of 64 bytes that begin at the start of a character, given which hold a lead byte's value:
// which begin a pair. In a run of lead-valued bytes every other one leads, counting from the
// run's first byte, and the byte after each lead is its trail whatever its value, as with
// runs of backslashes before a quote.
constexpr std::uint64_t PairLeads(std::uint64_t leadValued) {
    constexpr std::uint64_t kEven = 0x5555555555555555;
    const std::uint64_t runStarts = leadValued & ~(leadValued << 1);
    // Adding a run's first bit carries through the run: the bits that change are the runs
    // that begin at an even position.
    const std::uint64_t evenRuns = ((leadValued + (runStarts & kEven)) ^ leadValued) & leadValued;
    return leadValued & ((evenRuns & kEven) | (~evenRuns & ~kEven));
}

}  // namespace kakuren
