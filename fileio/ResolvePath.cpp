/*
 * Walks a path one name at a time, holding the folder reached so far as an O_PATH descriptor and
 * opening each next name relative to it without following links. A link's text is normally put in
 * front of the names still to visit, so the same loop handles it. Both entry points share this
 * walk: one ends with a parent folder and a last name, the other with the folder itself.
 */
#include "fileio/ResolvePath.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

namespace kakuren {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit
constexpr long kProcSuperMagic = 0x9fa0;

// Empty parts and "." are dropped while ".." is kept for the kernel: "/a//./b/" gives "a", "b". A
// trailing slash is lost here, so Resolve notes it separately.
std::deque<std::string> Split(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// O_PATH only locates the file, so looking at a device or a pipe neither waits nor acts on it.
UniqueFd OpenPath(int folder, const char* name, int flags) {
    return UniqueFd(AboveStandardStreams(::openat(folder, name, O_PATH | O_CLOEXEC | flags)));
}

// A folder that cannot be examined counts as a refusal. Mode 1777 is shared, 0755 is not.
bool MayFollow(int folder, const struct stat& link) {
    struct stat dir {};
    if (::fstat(folder, &dir) != 0) return false;
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// The text of the very link that was checked, read from its descriptor.
int ReadLink(int link, std::string& text) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
        if (n < 0) return errno;
        // A result that fills the buffer may have been cut short, so only a shorter one is taken
        // as whole.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            text = std::move(buffer);
            // Refusing empty text lets the caller use text[0] and text.back() unchecked.
            return text.empty() ? ENOENT : 0;
        }
        if (buffer.size() >= 65536) return ENAMETOOLONG;
        buffer.resize(buffer.size() * 2);
    }
}

bool OnProcFileSystem(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) == kProcSuperMagic;
}

}  // namespace

namespace {

// wholeFolder: the path names a folder, which ends in target.folder.
int Resolve(const std::string& path, WriteTarget& target, bool& unsafeLink, bool wholeFolder) {
    unsafeLink = false;
    if (path.empty()) return ENOENT;
    std::deque<std::string> rest = Split(path);
    bool wantFolder = path.back() == '/';
    UniqueFd folder = OpenPath(AT_FDCWD, path[0] == '/' ? "/" : ".", O_DIRECTORY);
    if (!folder.valid()) return errno;
    int links = 0;
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        const bool last = rest.empty();
        // With O_NOFOLLOW a link yields a descriptor of the link itself, which the checks below
        // examine.
        UniqueFd fd = OpenPath(folder.get(), name.c_str(), O_NOFOLLOW);
        if (!fd.valid()) {
            // Only a missing last name is a success, as the file to create; target.st is then left
            // alone.
            if (errno != ENOENT || !last || wholeFolder) return errno;
            if (wantFolder) return EISDIR;
            target.folder = std::move(folder);
            target.name = name;
            target.exists = false;
            return 0;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return errno;
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) return ELOOP;
            if (!MayFollow(folder.get(), st)) {
                unsafeLink = true;
                return EACCES;
            }
            std::string text;
            if (const int error = ReadLink(fd.get(), text)) return error;
            // Absolute text, even in the process file system, is walked as an ordinary path.
            if (text[0] != '/' && OnProcFileSystem(fd.get())) {
                if (!last) {
                    // Without O_NOFOLLOW the kernel follows the link itself.
                    UniqueFd next = OpenPath(folder.get(), name.c_str(), O_DIRECTORY);
                    if (!next.valid()) return errno;
                    folder = std::move(next);
                    continue;
                }
                // Flag 0 follows the link, so target.st describes the file behind it.
                if (::fstatat(folder.get(), name.c_str(), &target.st, 0) != 0) return errno;
                if (S_ISDIR(target.st.st_mode)) return EISDIR;
                target.folder = std::move(folder);
                target.name = name;
                target.exists = true;
                target.kernelLink = true;
                return 0;
            }
            // Relative text goes on from the folder that holds the link, so `folder` changes only
            // for absolute text.
            if (text[0] == '/') {
                folder = OpenPath(AT_FDCWD, "/", O_DIRECTORY);
                if (!folder.valid()) return errno;
            }
            if (last && text.back() == '/') wantFolder = true;
            const std::deque<std::string> parts = Split(text);
            // With "c" still to visit, a link to "x/y" leaves "x", "y", "c".
            rest.insert(rest.begin(), parts.begin(), parts.end());
            continue;
        }
        if (!last) {
            if (!S_ISDIR(st.st_mode)) return ENOTDIR;
            folder = std::move(fd);
            continue;
        }
        if (S_ISDIR(st.st_mode) && wholeFolder) {
            target.folder = std::move(fd);
            target.exists = true;
            target.st = st;
            return 0;
        }
        if (S_ISDIR(st.st_mode) || wholeFolder) return wholeFolder ? ENOTDIR : EISDIR;
        if (wantFolder) return ENOTDIR;
        target.folder = std::move(folder);
        target.name = name;
        target.exists = true;
        target.st = st;
        return 0;
    }
    if (!wholeFolder) return EISDIR;  // the path names a folder: "/", "." or a link to one
    if (::fstat(folder.get(), &target.st) != 0) return errno;
    target.folder = std::move(folder);
    target.exists = true;
    return 0;
}

}  // namespace

int ResolveForWriting(const std::string& path, WriteTarget& target, bool& unsafeLink) {
    return Resolve(path, target, unsafeLink, false);
}

// `folder` is replaced only on success.
int ResolveFolder(const std::string& path, UniqueFd& folder, bool& unsafeLink) {
    WriteTarget target;
    const int error = Resolve(path, target, unsafeLink, true);
    if (error == 0) folder = std::move(target.folder);
    return error;
}

}  // namespace kakuren
