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
    static constexpr std::int32_t kNoEntry = -1;

    // Only the rows of these three lead bytes hold codes of the code set: 0x81 the symbols,
    // 0x82 the hiragana, 0x83 the katakana. Each row's codes are one run of trail bytes, short
    // enough that an offset into it fits 7 bits.
    static constexpr std::uint8_t kFirstWordLead = 0x81;
    static constexpr int kWordRows = 3;
    static constexpr std::array<std::uint8_t, kWordRows> kRowFirstTrail = {0x41, 0x9F, 0x40};
    static constexpr std::array<std::uint8_t, kWordRows> kRowLength = {108, 83, 87};

    ConvertMaps(const CCodeTable& table, ConvertDirection direction);

    // By byte: the byte emitted, kEmitNothing, or kLeadByte.
    std::array<std::int16_t, 256> byteMap;
    // By (lead - 0x81) * 256 + trail: the code emitted, or kNoEntry. A pair whose code is no
    // member of the code set is itself; a pair of any other lead byte is copied.
    std::array<std::int32_t, kWordRows * 256> wordMap;
    // Every byte and every pair comes out as a byte and a pair: no entry is missing. Only then
    // do the vector kernels run, since they write each result where its source was.
    bool dropsNothing;

    // For the vector kernels, filled only when dropsNothing.
    // By byte below 0x80: the byte emitted.
    std::array<std::uint8_t, 128> singles;
    // By row and trail - kRowFirstTrail[row]: the high and the low byte of the code emitted.
    std::array<std::array<std::uint8_t, 128>, kWordRows> pairHigh;
    std::array<std::array<std::uint8_t, 128>, kWordRows> pairLow;
    // For the AVX2 kernel, made by PreparePairsByLoad: by a pair of the three rows as its two
    // bytes load into a little-endian word (trail * 256 + lead), the two bytes emitted, in text
    // order. Only the entries of the three rows are written, and only they are read.
    std::unique_ptr<std::uint16_t[]> pairsByLoad;
    void PreparePairsByLoad();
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
