// Folders as other users leave them: a scratch folder per test with a sticky folder that
// everyone may write, links, pipes, sockets, devices and folders planted as another user, and
// the writer's leftovers. Planting as another user needs root, or a user namespace that maps
// the user's subordinate ids (what rootless containers use); without either, the cases that
// need it are skipped out loud rather than passed. Devices need root.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fileio/AtomicFile.h"

namespace kakuren::test {

namespace hostile_detail {

namespace fs = std::filesystem;

// Runs `args` inside a user namespace where the user is root and the subordinate ids are
// mapped; true if it exited with 0.
inline bool RunInUserNamespace(std::vector<std::string> args) {
    args.insert(args.begin(), {"unshare", "--map-root-user", "--map-auto", "--"});
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline uid_t OwnerOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

enum class Way { Root, Namespace, None };

inline Way WayToActAsAnotherUser() {
    static const Way way = [] {
        if (::geteuid() == 0) return Way::Root;
        std::string pattern = (fs::temp_directory_path() / "kakuren-probe-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return Way::None;
        const fs::path probe = fs::path(pattern) / "probe";
        std::error_code ignored;
        fs::create_symlink("nowhere", probe, ignored);
        const bool given = RunInUserNamespace({"chown", "-h", "1:1", probe.string()}) &&
                           OwnerOf(probe) != ::geteuid();
        RunInUserNamespace({"rm", "-rf", pattern});
        fs::remove_all(pattern, ignored);
        return given ? Way::Namespace : Way::None;
    }();
    return way;
}

}  // namespace hostile_detail

// Whether files can be made to belong to another user here; if not, why, for a skip message.
inline bool CanActAsAnotherUser(std::string* why = nullptr) {
    using hostile_detail::Way;
    if (hostile_detail::WayToActAsAnotherUser() != Way::None) return true;
    if (why)
        *why =
            "planting files as another user needs root or subordinate ids for a user namespace "
            "(uidmap, /etc/subuid)";
    return false;
}

// Gives `path` (a link itself, not what it names) to another user: nobody as root, the first
// subordinate id otherwise. The same other user every time, so that a folder and a link in it
// can share an owner.
inline void GiveToAnotherUser(const std::filesystem::path& path) {
    using hostile_detail::Way;
    switch (hostile_detail::WayToActAsAnotherUser()) {
        case Way::Root:
            ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << std::strerror(errno);
            break;
        case Way::Namespace:
            ASSERT_TRUE(hostile_detail::RunInUserNamespace({"chown", "-h", "1:1", path.string()}))
                << path;
            break;
        case Way::None:
            FAIL() << "no way to act as another user; check CanActAsAnotherUser first";
    }
    ASSERT_NE(hostile_detail::OwnerOf(path), ::geteuid()) << path;
}

// A link to `target`, as another user would plant it.
inline void PlantLink(const std::string& target, const std::filesystem::path& link) {
    std::filesystem::create_symlink(target, link);
    GiveToAnotherUser(link);
}

// A named pipe open to everyone's writes, as another user would plant it to read what comes.
inline void PlantFifo(const std::filesystem::path& fifo) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0622), 0) << std::strerror(errno);
    ::chmod(fifo.c_str(), 0622);
    GiveToAnotherUser(fifo);
}

// A socket's name, as another user would leave it for us to open as a file.
inline void PlantSocket(const std::filesystem::path& path) {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0) << std::strerror(errno);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    ASSERT_LT(name.size(), sizeof address.sun_path) << name;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int bound = ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(sock);
    ASSERT_EQ(bound, 0) << std::strerror(error);
    ::chmod(path.c_str(), 0666);
    GiveToAnotherUser(path);
}

// Only root makes devices (a user namespace may not); if not, why, for a skip message.
inline bool CanPlantDevices(std::string* why = nullptr) {
    if (::geteuid() == 0) return true;
    if (why) *why = "making a device (mknod) needs root";
    return false;
}

// A device that takes whatever is written (as /dev/null does), as another user would plant it.
inline void PlantDevice(const std::filesystem::path& path) {
    ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
    ::chmod(path.c_str(), 0666);
    GiveToAnotherUser(path);
}

// A scratch folder of the test's own, removed at the end with whatever others' files were
// planted in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        m_root = pattern;
    }
    ~ScratchFolder() {
        // Another user's files in a sticky folder of theirs only they (or root) may remove.
        if (hostile_detail::WayToActAsAnotherUser() == hostile_detail::Way::Namespace)
            hostile_detail::RunInUserNamespace({"rm", "-rf", m_root.string()});
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Root() const { return m_root; }

    // A fresh folder for one case, holding `shared`: a sticky folder that everyone may write.
    std::filesystem::path CaseFolder(const std::string& name) {
        const std::filesystem::path dir = m_root / name;
        std::filesystem::create_directories(dir / "shared");
        ::chmod((dir / "shared").c_str(), 01777);
        return dir;
    }
    std::filesystem::path CaseFolder() { return CaseFolder("case" + std::to_string(m_cases++)); }

private:
    std::filesystem::path m_root;
    int m_cases = 0;
};

// Leftovers of a write: any hidden temporary file, anywhere below `folder`.
inline std::vector<std::string> Leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind(".kakuren-", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// Both ways of writing: unnamed temporary files, and the named ones of file systems without.
class TempFileMode {
public:
    explicit TempFileMode(bool named) {
        if (named) UseTemporaryFiles(TemporaryFiles::Named);
    }
    ~TempFileMode() { UseTemporaryFiles(TemporaryFiles::Unnamed); }
    TempFileMode(const TempFileMode&) = delete;
    TempFileMode& operator=(const TempFileMode&) = delete;
};

}  // namespace kakuren::test
