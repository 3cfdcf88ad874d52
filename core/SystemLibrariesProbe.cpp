// Links the system libraries that the programs load on demand, as the programs do not: the
// Debian packaging reads which packages the programs need from this program's list of
// libraries. Never installed; running it shows that the names in SystemLibraries.h are the
// ones this build links.
#include <argon2.h>
#include <nettle/sha2.h>
#include <uninorm.h>

#include <cstdio>

#include "core/OnDemandLibrary.h"
#include "core/SystemLibraries.h"

int main() {
    using kakuren::LibrarySymbol;
    const bool same =
        LibrarySymbol(KAKUREN_ARGON2, "argon2id_hash_raw") ==
            reinterpret_cast<void*>(&argon2id_hash_raw) &&
        LibrarySymbol(KAKUREN_NETTLE, "nettle_sha256_init") ==
            reinterpret_cast<void*>(&nettle_sha256_init) &&
        LibrarySymbol(KAKUREN_UNISTRING, "u8_normalize") == reinterpret_cast<void*>(&u8_normalize);
    if (!same) std::fputs("the libraries loaded on demand are not the ones linked\n", stderr);
    return same ? 0 : 1;
}
