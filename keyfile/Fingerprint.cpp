#include "keyfile/Fingerprint.h"

#include <nettle/nettle-meta.h>
#include <nettle/sha2.h>
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <cstdint>

#include "core/OnDemandLibrary.h"
#include "core/SystemLibraries.h"

namespace kakuren {

std::string KeyFingerprint(const KeyBytes& bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) return "";
    // nettle's own description of SHA-256, loaded when first asked for (OnDemandLibrary.h).
    static const auto* const sha256 =
        static_cast<const nettle_hash*>(LibrarySymbol(KAKUREN_NETTLE, "nettle_sha256"));
    sha256_ctx context;
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256->init(&context);
    sha256->update(&context, bytes.size(), bytes.data());
    sha256->digest(&context, sizeof digest, digest);
    // The hash state has seen the key; it does not stay on the stack.
    explicit_bzero(&context, sizeof context);

    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(KEY_FINGERPRINT_LENGTH);
    for (int i = 0; i < 10; ++i) {
        if (i > 0 && i % 2 == 0) text += '-';
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0xF];
    }
    explicit_bzero(digest, sizeof digest);
    return text;
}

std::string KeyFingerprint(const CCodeTable& table) {
    if (!table.HasKey()) return "";
    KeyBytes bytes = EncodeKey(table);
    std::string text = KeyFingerprint(bytes);
    explicit_bzero(bytes.data(), bytes.size());
    return text;
}

}  // namespace kakuren
