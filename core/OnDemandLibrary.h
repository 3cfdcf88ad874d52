// A system library that is loaded when a feature first needs it, not by every program at every
// start: loading and binding libargon2, nettle and libunistring took a quarter of a short run of
// kakuren-cli, and converting text needs none of them.
#pragma once

#include <stdexcept>

namespace kakuren {

// The library could not be loaded or lacks the symbol: the installation is broken.
class MissingLibrary : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The function or constant `name` of the library `soname`, which stays loaded for the life of
// the process. Throws MissingLibrary.
void* LibrarySymbol(const char* soname, const char* name);

// Typed by the declaration in the library's own header, so that a changed signature fails to
// compile: OnDemand<decltype(argon2id_hash_raw)>(soname, "argon2id_hash_raw").
template <typename Function>
Function* OnDemand(const char* soname, const char* name) {
    return reinterpret_cast<Function*>(LibrarySymbol(soname, name));
}

}  // namespace kakuren
