// Text conversion on any bytes with a key derived from them: the lookup maps agree with the
// plain linear scan, a stream cut into pieces converts as the whole, every vector kernel that
// the processor has does call by call what the portable loop does, and with a valid key
// deciphering what was enciphered gives the bytes back. (ConvertText is the same maps run over
// the whole text at once, as ConvertWhole does.)
#include <string>

#include "FuzzSupport.h"
#include "tests/support/LinearConvert.h"

namespace {

using namespace kakuren;

enum class KeyKind { Generated, Shuffled, Arbitrary };

// Any values at all, zero, duplicates and values outside the code set included: a table
// filled by hand or from a damaged file, for which only the first-match rule says what happens.
void ArbitraryKey(CCodeTable& table, fuzz::InputRandom& random) {
    table.Reset();
    for (auto& pair : table.m_bytePairs) {
        const std::uint64_t r = random.Next();
        pair.cipher = static_cast<std::uint8_t>(r & 1 ? 0x20 + (r >> 8) % 0x60 : r >> 8);
    }
    for (auto& pair : table.m_wordPairs) {
        const std::uint64_t r = random.Next();
        // Mostly members of the code set, so that lookups in ToPlain find something.
        pair.cipher = r & 1 ? WordPlainAt(static_cast<int>((r >> 8) % CCodeTable::WORD_PAIR_COUNT))
                            : static_cast<std::uint32_t>(r >> 8);
    }
}

// Through the converter piece by piece, carrying what a call leaves unconsumed, as the
// command line does.
std::string Stream(const TextConverter& converter, const std::string& text,
                   const std::vector<std::size_t>& pieces) {
    std::string out;
    std::string carry;
    std::size_t at = 0;
    for (std::size_t k = 0; k <= pieces.size(); ++k) {
        const bool final = k == pieces.size();
        std::string piece = carry + (final ? std::string() : text.substr(at, pieces[k]));
        if (!final) at += pieces[k];
        std::string result(piece.size(), '\0');
        const auto r =
            converter.Convert(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(),
                              final, reinterpret_cast<std::uint8_t*>(result.data()));
        FUZZ_CHECK(r.consumed <= piece.size() && r.written <= piece.size());
        // Only a lead byte waiting for its trail byte is left over.
        FUZZ_CHECK(piece.size() - r.consumed <= (final ? 0u : 1u));
        out.append(result, 0, r.written);
        carry = piece.substr(r.consumed);
    }
    return out;
}

// What each call of a stream did: bytes consumed and written, and the bytes.
std::vector<std::string> Calls(const TextConverter& converter, const std::string& text,
                               const std::vector<std::size_t>& pieces) {
    std::vector<std::string> calls;
    std::string carry;
    std::size_t at = 0;
    for (std::size_t k = 0; k <= pieces.size(); ++k) {
        const bool final = k == pieces.size();
        std::string piece = carry + (final ? std::string() : text.substr(at, pieces[k]));
        if (!final) at += pieces[k];
        std::string result(piece.size(), '\0');
        const auto r =
            converter.Convert(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(),
                              final, reinterpret_cast<std::uint8_t*>(result.data()));
        calls.push_back(std::to_string(r.consumed) + " " + std::to_string(r.written) + " " +
                        result.substr(0, r.written));
        carry = piece.substr(r.consumed);
    }
    return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::InputRandom random(data, size);
    const auto kind = static_cast<KeyKind>(random.Below(3));
    CCodeTable table;
    switch (kind) {
        case KeyKind::Generated: {
            fuzz::InputRandomSource source(random);
            table.GenerateKey(source);
            FUZZ_CHECK(fuzz::IsPermutationKey(table));
            break;
        }
        case KeyKind::Shuffled:
            fuzz::ShuffledKey(table, random);
            break;
        case KeyKind::Arbitrary:
            ArbitraryKey(table, random);
            break;
    }

    // Building the maps is most of the cost of a run, so each direction is built once.
    const TextConverter toCipher(table, ConvertDirection::ToCipher);
    const TextConverter toPlain(table, ConvertDirection::ToPlain);
    const std::string cipher = fuzz::ConvertWhole(toCipher, text);
    const std::string plain = fuzz::ConvertWhole(toPlain, text);
    FUZZ_CHECK(cipher == oracle::LinearConvert(table, text, ConvertDirection::ToCipher));
    FUZZ_CHECK(plain == oracle::LinearConvert(table, text, ConvertDirection::ToPlain));
    FUZZ_CHECK(Stream(toCipher, text, fuzz::PieceSizes(random, size, 1 + random.Below(16))) ==
               cipher);
    FUZZ_CHECK(Stream(toPlain, text, fuzz::PieceSizes(random, size, 1 + random.Below(16))) ==
               plain);

    const std::vector<std::size_t> pieces = fuzz::PieceSizes(random, size, 1 + random.Below(200));
    for (const auto direction : {ConvertDirection::ToCipher, ConvertDirection::ToPlain}) {
        const TextConverter portable(table, direction, ConvertKernel::Portable);
        const std::vector<std::string> expected = Calls(portable, text, pieces);
        for (const ConvertKernel kernel : SupportedConvertKernels()) {
            if (kernel == ConvertKernel::Portable) continue;
            const TextConverter vector(table, direction, kernel);
            FUZZ_CHECK(fuzz::ConvertWhole(vector, text) == fuzz::ConvertWhole(portable, text));
            FUZZ_CHECK(Calls(vector, text, pieces) == expected);
        }
    }

    if (kind != KeyKind::Arbitrary) {
        // A valid key is a bijection on byte strings that keeps their length.
        FUZZ_CHECK(cipher.size() == text.size());
        FUZZ_CHECK(fuzz::ConvertWhole(toPlain, cipher) == text);
        FUZZ_CHECK(fuzz::ConvertWhole(toCipher, plain) == text);
    }
    return 0;
}
