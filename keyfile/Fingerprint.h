// A short name for a key that two people can read to each other to tell whether they hold the
// same one, without showing the key: the first 80 bits of SHA-256 of its key file's bytes.
#pragma once

#include <cstddef>
#include <string>

#include "core/CodeTable.h"
#include "keyfile/KeyFile.h"

namespace kakuren {

// "3F2A-91C0-5B7E-0D44-A19C": 20 hexadecimal digits, upper case, in five groups of four.
constexpr std::size_t KEY_FINGERPRINT_LENGTH = 24;

// The fingerprint of the 1,208 bytes that EncodeKey gives, that is of the key file as written
// (bytes after the first 1,208 of a file are not part of the key and not counted).
//
// A table without a key (all zero bytes) has no fingerprint: both give "" rather than the
// hash of the zeros, so that no one takes "no key" for a key. Callers say "no key" in its
// place; the command line never gets this far, since such a file is refused as holding no key.
std::string KeyFingerprint(const KeyBytes& bytes);
std::string KeyFingerprint(const CCodeTable& table);

}  // namespace kakuren
