#include "core/OnDemandLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "core/SystemLibraries.h"

namespace kakuren {
namespace {

// A broken installation is told in words that name what is missing, never a crash.
TEST(OnDemandLibrary, WhatIsMissingIsNamed) {
    struct Case {
        const char* soname;
        const char* name;
        const char* named;  // in the message
    };
    for (const Case& c :
         {Case{"libkakuren-no-such-library.so.7", "u8_check", "libkakuren-no-such-library.so.7"},
          Case{KAKUREN_UNISTRING, "kakuren_no_such_function", "kakuren_no_such_function"}}) {
        try {
            LibrarySymbol(c.soname, c.name);
            ADD_FAILURE() << c.soname << " " << c.name << " was found";
        } catch (const MissingLibrary& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
    EXPECT_NE(LibrarySymbol(KAKUREN_ARGON2, "argon2id_hash_raw"), nullptr);
}

}  // namespace
}  // namespace kakuren
