// A key made from a phrase that two people agree on by voice: the same phrase gives the same
// key on every machine and in every version, so nothing here may change once released.
//
// The phrase, as UTF-8, is brought to Unicode normalisation form NFKC (so that full-width and
// half-width forms, or a kana typed with or without a combining mark, are one phrase), then
// stretched by Argon2id into a 32-byte seed. ChaCha20 keyed with the seed is the random source
// of the ordinary key generation, so the key has every property of a fresh random key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/CodeTable.h"
#include "core/RandomSource.h"

namespace kakuren {

// Frozen: changing any of these changes every key ever made from a phrase.
constexpr std::uint32_t PASSPHRASE_ARGON2_MEMORY_KIB = 64 * 1024;
constexpr std::uint32_t PASSPHRASE_ARGON2_TIME_COST = 3;
constexpr std::uint32_t PASSPHRASE_ARGON2_LANES = 1;
constexpr std::string_view PASSPHRASE_SALT = "KAKUREN/passphrase-key/1";
constexpr std::size_t PASSPHRASE_SEED_SIZE = 32;

// The longest phrase taken, in bytes of UTF-8 as given.
constexpr std::size_t PASSPHRASE_MAX_BYTES = 1024;

enum class PassphraseStatus {
    Ok,
    Empty,
    TooLong,
    NotUtf8,
    OutOfMemory,  // Argon2 could not have its memory
    Failed,       // any other failure of the derivation
};

// Draws of 15 bits from ChaCha20 (nettle, 64-bit nonce of zeros, counter from 0): each draw is
// the next two bytes of the key stream, least significant first, with the top bit cleared.
class ChaChaRandomSource final : public RandomSource15 {
public:
    explicit ChaChaRandomSource(const std::array<std::uint8_t, PASSPHRASE_SEED_SIZE>& seed);
    ~ChaChaRandomSource() override;
    ChaChaRandomSource(const ChaChaRandomSource&) = delete;
    ChaChaRandomSource& operator=(const ChaChaRandomSource&) = delete;

    std::uint16_t Draw() override;

private:
    struct State;
    State* m_state;
};

// Fills `table` with the phrase's key. On any failure the table is left as it was. The phrase
// and everything made from it on the way are wiped before this returns.
PassphraseStatus KeyFromPassphrase(std::string_view utf8, CCodeTable& table);

// A rough estimate of how many bits of guessing the phrase resists, for a hint while it is
// typed: each character counts by the size of its kind (digits, letters, kana, kanji...), a
// repeat or a step from the character before counts for little. A phrase of real words is
// weaker than this says; it never says more than a phrase of random characters would have.
// Invalid UTF-8 counts 0.
int EstimatePassphraseBits(std::string_view utf8);

}  // namespace kakuren
