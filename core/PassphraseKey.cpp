#include "core/PassphraseKey.h"

#include <argon2.h>
#include <nettle/chacha.h>
#include <uninorm.h>
#include <unistr.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "core/OnDemandLibrary.h"
#include "core/SecretBuffer.h"
#include "core/SystemLibraries.h"

namespace kakuren {

namespace {

// Loaded when a phrase is first handled (OnDemandLibrary.h).
struct Unistring {
    decltype(u8_check)* check = OnDemand<decltype(u8_check)>(KAKUREN_UNISTRING, "u8_check");
    decltype(u8_mbtouc)* toChar = OnDemand<decltype(u8_mbtouc)>(KAKUREN_UNISTRING, "u8_mbtouc");
    decltype(u8_normalize)* normalize =
        OnDemand<decltype(u8_normalize)>(KAKUREN_UNISTRING, "u8_normalize");
    // A constant of the library's own, named by address in its header.
    uninorm_t nfkc = static_cast<uninorm_t>(LibrarySymbol(KAKUREN_UNISTRING, "uninorm_nfkc"));
};
const Unistring& TheUnistring() {
    static const Unistring functions;
    return functions;
}

decltype(argon2id_hash_raw)* TheArgon2id() {
    static decltype(argon2id_hash_raw)* const function =
        OnDemand<decltype(argon2id_hash_raw)>(KAKUREN_ARGON2, "argon2id_hash_raw");
    return function;
}

struct ChaCha {
    decltype(nettle_chacha_set_key)* setKey =
        OnDemand<decltype(nettle_chacha_set_key)>(KAKUREN_NETTLE, "nettle_chacha_set_key");
    decltype(nettle_chacha_set_nonce)* setNonce =
        OnDemand<decltype(nettle_chacha_set_nonce)>(KAKUREN_NETTLE, "nettle_chacha_set_nonce");
    decltype(nettle_chacha_crypt)* crypt =
        OnDemand<decltype(nettle_chacha_crypt)>(KAKUREN_NETTLE, "nettle_chacha_crypt");
};
const ChaCha& TheChaCha() {
    static const ChaCha functions;
    return functions;
}

}  // namespace

struct ChaChaRandomSource::State {
    chacha_ctx context;
    std::uint8_t block[CHACHA_BLOCK_SIZE];
    std::size_t next = CHACHA_BLOCK_SIZE;
};

ChaChaRandomSource::ChaChaRandomSource(const std::array<std::uint8_t, PASSPHRASE_SEED_SIZE>& seed)
    : m_state(new State) {
    static_assert(PASSPHRASE_SEED_SIZE == CHACHA_KEY_SIZE);
    const std::uint8_t nonce[CHACHA_NONCE_SIZE] = {};
    TheChaCha().setKey(&m_state->context, seed.data());
    TheChaCha().setNonce(&m_state->context, nonce);
}

ChaChaRandomSource::~ChaChaRandomSource() {
    WipeMemory(m_state, sizeof *m_state);
    delete m_state;
}

std::uint16_t ChaChaRandomSource::Draw() {
    if (m_state->next == CHACHA_BLOCK_SIZE) {
        // The key stream is what ChaCha20 makes of zeros.
        WipeMemory(m_state->block, sizeof m_state->block);
        TheChaCha().crypt(&m_state->context, sizeof m_state->block, m_state->block, m_state->block);
        m_state->next = 0;
    }
    const std::uint8_t* at = m_state->block + m_state->next;
    m_state->next += 2;
    return static_cast<std::uint16_t>((at[0] | at[1] << 8) & 0x7FFF);
}

namespace {

// NFKC of the phrase into `normal`; false when it does not fit or cannot be made.
bool Normalise(std::string_view utf8, SecretBuffer& normal) {
    const auto* source = reinterpret_cast<const std::uint8_t*>(utf8.data());
    std::size_t length = normal.capacity();
    const Unistring& unistring = TheUnistring();
    std::uint8_t* result =
        unistring.normalize(unistring.nfkc, source, utf8.size(), normal.data(), &length);
    if (result == nullptr) return false;
    if (result == normal.data()) {
        normal.Resize(length);
        return true;
    }
    // A phrase that grew past the buffer came back in memory of the library's own.
    const bool fits = normal.Append({reinterpret_cast<const char*>(result), length});
    WipeMemory(result, length);
    std::free(result);
    return fits;
}

}  // namespace

PassphraseStatus KeyFromPassphrase(std::string_view utf8, CCodeTable& table) {
    if (utf8.empty()) return PassphraseStatus::Empty;
    if (utf8.size() > PASSPHRASE_MAX_BYTES) return PassphraseStatus::TooLong;
    // Every library at once, before the phrase is touched: one that is missing throws here.
    const Unistring& unistring = TheUnistring();
    const auto argon2id = TheArgon2id();
    TheChaCha();
    if (unistring.check(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()) != nullptr)
        return PassphraseStatus::NotUtf8;

    // NFKC makes at most eleven bytes of one (U+FDFA: 3 bytes become 33); a phrase that still
    // did not fit would be refused, never cut.
    SecretBuffer normal(utf8.size() * 11);
    if (!Normalise(utf8, normal)) return PassphraseStatus::Failed;

    std::array<std::uint8_t, PASSPHRASE_SEED_SIZE> seed{};
    const int result =
        argon2id(PASSPHRASE_ARGON2_TIME_COST, PASSPHRASE_ARGON2_MEMORY_KIB, PASSPHRASE_ARGON2_LANES,
                 normal.data(), normal.size(), PASSPHRASE_SALT.data(), PASSPHRASE_SALT.size(),
                 seed.data(), seed.size());
    if (result != ARGON2_OK) {
        WipeMemory(seed.data(), seed.size());
        return result == ARGON2_MEMORY_ALLOCATION_ERROR ? PassphraseStatus::OutOfMemory
                                                        : PassphraseStatus::Failed;
    }
    // Made apart, so that the table changes only when the key is whole.
    CCodeTable fresh;
    {
        ChaChaRandomSource random(seed);
        WipeMemory(seed.data(), seed.size());
        fresh.GenerateKey(random);
    }
    table.m_bytePairs = fresh.m_bytePairs;
    table.m_wordPairs = fresh.m_wordPairs;
    WipeMemory(fresh.m_bytePairs.data(), sizeof fresh.m_bytePairs);
    WipeMemory(fresh.m_wordPairs.data(), sizeof fresh.m_wordPairs);
    return PassphraseStatus::Ok;
}

namespace {

// How many characters of this kind a guesser must try at one place.
double KindSize(ucs4_t c) {
    if (c >= '0' && c <= '9') return 10;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 26;
    if (c < 0x80) return 33;                      // space and ASCII symbols
    if (c >= 0x3041 && c <= 0x309F) return 86;    // hiragana
    if (c >= 0x30A0 && c <= 0x30FF) return 90;    // katakana
    if (c >= 0xFF61 && c <= 0xFF9F) return 63;    // half-width katakana
    if (c >= 0xFF01 && c <= 0xFF5E) return 94;    // full-width ASCII
    if (c >= 0x4E00 && c <= 0x9FFF) return 2136;  // kanji: the ones in everyday use
    return 100;
}

}  // namespace

int EstimatePassphraseBits(std::string_view utf8) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const std::uint8_t* end = s + utf8.size();
    const Unistring* unistring;
    try {
        unistring = &TheUnistring();
    } catch (const MissingLibrary&) {
        return 0;  // a hint only
    }
    if (unistring->check(s, utf8.size()) != nullptr) return 0;
    double bits = 0;
    ucs4_t previous = 0;
    std::set<ucs4_t> seen;
    while (s < end) {
        ucs4_t c = 0;
        s += unistring->toChar(&c, s, static_cast<std::size_t>(end - s));
        const double full = std::log2(KindSize(c));
        if (previous != 0 && (c == previous || (c > previous ? c - previous : previous - c) <= 2)) {
            bits += 1;  // "aaaa", "1234", "あいうえ" (small kana lie between)
        } else if (seen.count(c) != 0) {
            bits += full / 2;
        } else {
            bits += full;
        }
        seen.insert(c);
        previous = c;
    }
    return static_cast<int>(bits);
}

}  // namespace kakuren
