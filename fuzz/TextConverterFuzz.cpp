// Text conversion on any bytes with a key the input picks from a pool: the lookup maps agree with
// the plain linear scan, a stream cut into pieces converts as the whole, every vector kernel that
// the processor has does call by call what the portable loop does, and with a valid key
// deciphering what was enciphered gives the bytes back. (ConvertText is the same maps run over
// the whole text at once, as ConvertWhole does.)
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
        const auto& words = fuzz::WordCodeSet();
        pair.cipher = r & 1 ? words[(r >> 8) % words.size()] : static_cast<std::uint32_t>(r >> 8);
    }
}

// What the calls of a stream did: the bytes each consumed and wrote, and all their output.
// Since the sizes cut the output, two streams agree call by call when these are equal.
struct Calls {
    std::vector<std::pair<std::size_t, std::size_t>> sizes;
    std::string out;
    bool operator==(const Calls&) const = default;
};

// Through the converter piece by piece, carrying what a call leaves unconsumed, as the
// command line does.
Calls Stream(const TextConverter& converter, std::string_view text,
             const std::vector<std::size_t>& pieces) {
    Calls calls;
    calls.sizes.reserve(pieces.size() + 1);
    calls.out.reserve(text.size());
    std::string piece;  // what the call before left, then the next piece
    fuzz::FencedBuffer source;
    fuzz::FencedBuffer result;
    std::size_t at = 0;
    for (std::size_t k = 0; k <= pieces.size(); ++k) {
        const bool final = k == pieces.size();
        if (!final) {
            piece.append(text.substr(at, pieces[k]));
            at += pieces[k];
        }
        std::uint8_t* const out = result.Get(piece.size());
        const auto r = converter.Convert(source.Copy(piece), piece.size(), final, out);
        FUZZ_CHECK(r.consumed <= piece.size() && r.written <= piece.size());
        // Only a lead byte waiting for its trail byte is left over.
        FUZZ_CHECK(piece.size() - r.consumed <= (final ? 0u : 1u));
        calls.sizes.emplace_back(r.consumed, r.written);
        calls.out.append(reinterpret_cast<const char*>(out), r.written);
        piece.erase(0, r.consumed);
    }
    return calls;
}

// Building the maps costs far more than converting a short text, so the keys come from a pool
// made once per process, each made on first use: kPerKind of each kind, with converters for
// both directions and every kernel the processor has. The input picks the key; the text and
// the cuts are the input's own.
constexpr std::size_t kPerKind = 16;

struct PooledKey {
    KeyKind kind;
    CCodeTable table;
    std::unique_ptr<TextConverter> toCipher;  // with the kernel chosen at run time
    std::unique_ptr<TextConverter> toPlain;
    // By direction (ToCipher, ToPlain), then as fuzz::Kernels lists the kernels.
    std::vector<std::unique_ptr<TextConverter>> byKernel[2];
};

const PooledKey& KeyFromPool(std::size_t slot) {
    // Never freed, so that the leak checker finds them still reachable.
    static auto* const pool = new std::unique_ptr<PooledKey>[3 * kPerKind];
    std::unique_ptr<PooledKey>& key = pool[slot];
    if (key) return *key;
    key = std::make_unique<PooledKey>();
    const std::uint8_t seed[2] = {static_cast<std::uint8_t>(slot), 0x5A};
    fuzz::InputRandom random(seed, sizeof seed);
    key->kind = static_cast<KeyKind>(slot / kPerKind);
    switch (key->kind) {
        case KeyKind::Generated: {
            fuzz::InputRandomSource source(random);
            key->table.GenerateKey(source);
            FUZZ_CHECK(fuzz::IsPermutationKey(key->table));
            break;
        }
        case KeyKind::Shuffled:
            fuzz::ShuffledKey(key->table, random);
            break;
        case KeyKind::Arbitrary:
            ArbitraryKey(key->table, random);
            break;
    }
    key->toCipher = std::make_unique<TextConverter>(key->table, ConvertDirection::ToCipher);
    key->toPlain = std::make_unique<TextConverter>(key->table, ConvertDirection::ToPlain);
    for (const ConvertKernel kernel : fuzz::Kernels()) {
        key->byKernel[0].push_back(
            std::make_unique<TextConverter>(key->table, ConvertDirection::ToCipher, kernel));
        key->byKernel[1].push_back(
            std::make_unique<TextConverter>(key->table, ConvertDirection::ToPlain, kernel));
    }
    return *key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::InputRandom random(data, size);
    const PooledKey& key = KeyFromPool(random.Below(3 * kPerKind));
    const CCodeTable& table = key.table;
    const TextConverter& toCipher = *key.toCipher;
    const TextConverter& toPlain = *key.toPlain;
    const std::string cipher = fuzz::ConvertWhole(toCipher, text);
    const std::string plain = fuzz::ConvertWhole(toPlain, text);
    FUZZ_CHECK(cipher == oracle::LinearConvert(table, text, ConvertDirection::ToCipher));
    FUZZ_CHECK(plain == oracle::LinearConvert(table, text, ConvertDirection::ToPlain));
    FUZZ_CHECK(Stream(toCipher, text, fuzz::PieceSizes(random, size, 1 + random.Below(16))).out ==
               cipher);
    FUZZ_CHECK(Stream(toPlain, text, fuzz::PieceSizes(random, size, 1 + random.Below(16))).out ==
               plain);

    const std::vector<std::size_t> pieces = fuzz::PieceSizes(random, size, 1 + random.Below(200));
    const std::vector<ConvertKernel>& kernels = fuzz::Kernels();
    for (const auto& converters : key.byKernel) {
        const TextConverter* portable = nullptr;
        for (std::size_t k = 0; k < kernels.size(); ++k)
            if (kernels[k] == ConvertKernel::Portable) portable = converters[k].get();
        FUZZ_CHECK(portable != nullptr);
        std::string whole;
        Calls expected;
        bool made = false;
        for (std::size_t k = 0; k < kernels.size(); ++k) {
            const TextConverter& vector = *converters[k];
            // A key whose maps drop a character gets the portable loop whatever it asks for.
            if (vector.kernel() == ConvertKernel::Portable) continue;
            if (!made) {
                whole = fuzz::ConvertWhole(*portable, text);
                expected = Stream(*portable, text, pieces);
                made = true;
            }
            FUZZ_CHECK(fuzz::ConvertWhole(vector, text) == whole);
            FUZZ_CHECK(Stream(vector, text, pieces) == expected);
        }
    }

    if (key.kind != KeyKind::Arbitrary) {
        // A valid key is a bijection on byte strings that keeps their length.
        FUZZ_CHECK(cipher.size() == text.size());
        FUZZ_CHECK(fuzz::ConvertWhole(toPlain, cipher) == text);
        FUZZ_CHECK(fuzz::ConvertWhole(toCipher, plain) == text);
    }
    return 0;
}
