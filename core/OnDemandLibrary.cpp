#include "core/OnDemandLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace kakuren {

void* LibrarySymbol(const char* soname, const char* name) {
    // dlerror's text belongs to the thread and the next call; read it at once, under the lock.
    static std::mutex lock;
    const std::lock_guard guard(lock);
    // By the name of the version the program was built against, found as the loader finds any.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        throw MissingLibrary(std::string("cannot load ") + soname + ": " +
                             (reason != nullptr ? reason : "unknown error"));
    }
    ::dlerror();
    void* function = ::dlsym(library, name);
    if (function == nullptr) {
        const char* reason = ::dlerror();
        throw MissingLibrary(std::string(soname) + " lacks " + name + ": " +
                             (reason != nullptr ? reason : "unknown error"));
    }
    return function;
}

}  // namespace kakuren
