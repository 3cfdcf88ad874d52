#include "app/DataFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "fileio/ResolvePath.h"

namespace {

// Without the slashes at its end, so that HOME=/ gives /.local/share/kakuren.
std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::string DataFolderPath() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return WithoutTrailingSlashes(data) + "/kakuren";
    }
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    return WithoutTrailingSlashes(home) + "/.local/share/kakuren";
}

DataFolderResult EnterDataFolder() {
    DataFolderResult result;
    result.path = DataFolderPath();
    if (result.path.empty()) {
        result.problem = DataFolderResult::Problem::NoHome;
        return result;
    }
    const auto fail = [&result](int error) {
        result.problem = DataFolderResult::Problem::System;
        result.error = error;
        return result;
    };
    // Each missing folder on the way, from the top; existing ones keep their modes.
    for (std::size_t slash = result.path.find('/', 1);; slash = result.path.find('/', slash + 1)) {
        const std::string folder = result.path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno);
        if (slash == std::string::npos) break;
    }
    // Link by link, as the key's writer goes, so that a link planted in a shared folder on the
    // way is not followed to a folder of the planter's choosing.
    kakuren::UniqueFd folder;
    bool unsafeLink = false;
    if (const int error = kakuren::ResolveFolder(result.path, folder, unsafeLink)) {
        if (!unsafeLink) return fail(error);
        result.problem = DataFolderResult::Problem::UnsafeLink;
        return result;
    }
    struct stat st {};
    if (::fstat(folder.get(), &st) != 0) return fail(errno);
    if (st.st_uid != ::geteuid()) {
        result.problem = DataFolderResult::Problem::NotOwned;
        return result;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        result.problem = DataFolderResult::Problem::OthersMayWrite;
        return result;
    }
    if (::fchdir(folder.get()) != 0) return fail(errno);
    return result;
}
