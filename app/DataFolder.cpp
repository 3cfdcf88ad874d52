#include "app/DataFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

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
        return std::string(data) + "/kakuren";
    }
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    return home + "/.local/share/kakuren";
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
    const int fd = ::open(result.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        result.problem = DataFolderResult::Problem::NotOwned;
        return result;
    }
    const int changed = ::fchdir(fd);
    const int error = errno;
    ::close(fd);
    if (changed != 0) return fail(error);
    return result;
}
