// Path resolution for writing, over a small tree made once per process in a temporary folder:
// folders, links (to files, to folders, dangling, in loops, through /proc), a pipe and a file
// in a sticky folder that everyone may write. Whatever path the input spells, resolution ends
// in words or in a folder and a name that are what the path names, and leaks no descriptor.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "fileio/ResolvePath.h"

namespace {

using namespace kakuren;

std::string MakeTree() {
    char pattern[] = "/tmp/kakuren-resolve-XXXXXX";
    const char* root = ::mkdtemp(pattern);
    if (root == nullptr) std::abort();
    const std::string r = root;
    ::mkdir((r + "/dir").c_str(), 0700);
    ::mkdir((r + "/dir/sub").c_str(), 0700);
    ::mkdir((r + "/shared").c_str(), 0700);
    ::chmod((r + "/shared").c_str(), 01777);
    ::close(::open((r + "/file").c_str(), O_CREAT | O_WRONLY, 0600));
    ::close(::open((r + "/dir/key").c_str(), O_CREAT | O_WRONLY, 0600));
    ::mkfifo((r + "/fifo").c_str(), 0600);
    ::symlink("file", (r + "/tofile").c_str());
    ::symlink("dir", (r + "/todir").c_str());
    ::symlink("nothing", (r + "/dangling").c_str());
    ::symlink("loop", (r + "/loop").c_str());
    ::symlink("/proc/self/cwd", (r + "/proc").c_str());
    ::symlink("../file", (r + "/shared/up").c_str());
    ::symlink(r.c_str(), (r + "/dir/root").c_str());
    return r;
}

// Nothing that resolution does changes the tree or the working folder, so both are made once,
// and the tree goes when the process ends. Relative paths start in the tree.
const std::string& Root() {
    // Never freed, so that it is still there when the tree goes.
    static const std::string* const root = [] {
        const auto* made = new std::string(MakeTree());
        if (::chdir(made->c_str()) != 0) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Root(), ignored);
        });
        return made;
    }();
    return *root;
}

// The lowest free descriptor: a call that keeps one open takes it, since the kernel hands out
// the lowest. A copy of a descriptor kept open for the purpose takes it without looking up a
// path.
int LowestFree() {
    static const int anchor = ::open("/", O_PATH | O_CLOEXEC);
    const int fd = ::fcntl(anchor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) std::abort();
    ::close(fd);
    return fd;
}

bool StillFree(int fd) {
    return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kParts[] = {"dir",  "sub",  "file", "tofile", "todir", "dangling",
                                         "loop", "proc", "..",   ".",      "",      "shared",
                                         "up",   "fifo", "root", "new",    "key",   "x"};
    constexpr std::size_t kCount = sizeof kParts / sizeof kParts[0];
    const std::string& root = Root();
    // Each part of a path costs a few system calls, which take most of a run: fifteen parts
    // reach every link of the tree through every other, more only repeat the walk.
    std::string path = size > 0 && (data[0] & 1) ? root + "/" : std::string();
    for (std::size_t i = 1; i < size && i < 16; ++i) {
        if (i > 1) path += '/';
        path += kParts[data[i] % kCount];
    }
    const int before = LowestFree();
    {
        WriteTarget target;
        bool unsafeLink = false;
        const int error = ResolveForWriting(path, target, unsafeLink);
        if (error == 0) {
            FUZZ_CHECK(target.folder.valid() && !target.name.empty());
            struct stat st {};
            const bool there = ::fstatat(target.folder.get(), target.name.c_str(), &st,
                                         target.kernelLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
            FUZZ_CHECK(there == target.exists);
            if (there && !target.kernelLink) {
                FUZZ_CHECK(!S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode));
                FUZZ_CHECK(st.st_ino == target.st.st_ino);
            }
        } else {
            FUZZ_CHECK(!unsafeLink || error == EACCES);
        }
        // The whole path as a folder, for one input in eight: the same walk with another end.
        UniqueFd folder;
        if (size > 0 && (data[0] & 14) == 14 && ResolveFolder(path, folder, unsafeLink) == 0) {
            struct stat st {};
            FUZZ_CHECK(::fstat(folder.get(), &st) == 0 && S_ISDIR(st.st_mode));
        }
    }
    FUZZ_CHECK(StillFree(before));
    return 0;
}
