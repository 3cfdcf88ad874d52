// Text files' bytes read and written: what is refused and why, the size limit, the modes of
// what is written, and the messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "keyfile/TextFileIO.h"
#include "tests/support/HostileFolders.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

namespace fs = std::filesystem;
using Code = TextFileStatus::Code;

using test::ReadAll;
using test::WriteAll;

// Follows links, so a link gives the mode of its target. The mask drops the file type and keeps
// the permission bits with setuid, setgid and sticky. A failed stat gives 0, which looks the same
// as a file with no permissions.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class TextFileIO : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so it needs a writable buffer, and the folder's
        // name is known only after the call. If it fails, the ASSERT ends SetUp and googletest
        // does not run the test body.
        std::string pattern = (fs::temp_directory_path() / "kakuren-text-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        m_dir = pattern;
        // A named pipe opened for reading without O_NONBLOCK waits for a writer forever; the
        // alarm ends such a run instead of letting it hang.
        ::alarm(60);
    }
    // The alarm is cancelled first: tests may share one process, and an alarm still pending would
    // end it during a later test.
    void TearDown() override {
        ::alarm(0);
        fs::remove_all(m_dir);
    }

    // The names in the folder, so that a write that leaves a temporary file behind shows.
    std::vector<std::string> Names() const {
        // Sorted because a folder is listed in no fixed order, while the tests compare with a
        // literal list.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

// ---------------------------------------------------------------------------------------------
// Reading

struct ReadCase {
    const char* name;
    // Run only when the case's turn comes. The cases share one folder and nothing is removed
    // between them, so each needs file names of its own.
    std::function<std::string(const fs::path&)> setUp;  // returns the path to read
    std::size_t maxBytes;
    Code code;
    int osError;
    // The S_IF... type bits when the path is not a regular file, otherwise 0. The osError before
    // it stays 0 where the refusal does not come with a system error, as for a pipe, a device or a
    // file over the limit.
    unsigned fileType;
    std::string bytes;
};

TEST_F(TextFileIO, Read) {
    const std::string eight = "12345678";
    const std::vector<ReadCase> cases = {
        {"a file",
         [&](const fs::path& d) {
             WriteAll(d / "a.txt", "あ\r\nb");
             return (d / "a.txt").string();
         },
         kMaxTextFileBytes, Code::Ok, 0, 0, "あ\r\nb"},
        {"bytes after a NUL, and not UTF-8 ones, are read as they are",
         [&](const fs::path& d) {
             // The length is given because a string built from the bare literal would stop at the
             // NUL and hold one byte instead of three.
             WriteAll(d / "b.bin", std::string("\xFF\0\x82", 3));
             return (d / "b.bin").string();
         },
         kMaxTextFileBytes, Code::Ok, 0, 0, std::string("\xFF\0\x82", 3)},
        {"an empty file",
         [&](const fs::path& d) {
             WriteAll(d / "e.txt", "");
             return (d / "e.txt").string();
         },
         kMaxTextFileBytes, Code::Ok, 0, 0, ""},
        {"exactly the limit",
         [&](const fs::path& d) {
             // The limit is inclusive: 8 bytes pass under a limit of 8. The next case has 9 and is
             // refused with no bytes returned, not cut down to 8.
             WriteAll(d / "8.txt", eight);
             return (d / "8.txt").string();
         },
         8, Code::Ok, 0, 0, eight},
        {"one byte over the limit",
         [&](const fs::path& d) {
             WriteAll(d / "9.txt", eight + "9");
             return (d / "9.txt").string();
         },
         8, Code::TooLarge, 0, 0, ""},
        // Files of the process file system say they are empty and are not: the limit holds
        // for what is read, not only for what the size said.
        {"a file longer than its size says", [](const fs::path&) { return "/proc/self/maps"; }, 16,
         Code::TooLarge, 0, 0, ""},
        {"a link to a file",
         [&](const fs::path& d) {
             WriteAll(d / "real.txt", "linked");
             fs::create_symlink("real.txt", d / "link.txt");
             return (d / "link.txt").string();
         },
         kMaxTextFileBytes, Code::Ok, 0, 0, "linked"},
        {"not found", [](const fs::path& d) { return (d / "missing.txt").string(); },
         kMaxTextFileBytes, Code::OpenFailed, ENOENT, 0, ""},
        {"a dangling link",
         [](const fs::path& d) {
             fs::create_symlink("gone.txt", d / "dangling.txt");
             return (d / "dangling.txt").string();
         },
         kMaxTextFileBytes, Code::OpenFailed, ENOENT, 0, ""},
        {"a named pipe, without waiting for a writer",
         [](const fs::path& d) {
             // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not
             // compile in a lambda that returns a string.
             EXPECT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
             return (d / "fifo").string();
         },
         kMaxTextFileBytes, Code::NotRegularFile, 0, S_IFIFO, ""},
        {"a folder", [](const fs::path& d) { return d.string(); }, kMaxTextFileBytes,
         Code::NotRegularFile, EISDIR, S_IFDIR, ""},
        {"a device", [](const fs::path&) { return "/dev/zero"; }, kMaxTextFileBytes,
         Code::NotRegularFile, 0, S_IFCHR, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFileBytes r = ReadTextFileBytes(c.setUp(m_dir), c.maxBytes);
        EXPECT_EQ(r.status.code, c.code);
        EXPECT_EQ(r.status.osError, c.osError);
        EXPECT_EQ(r.status.fileType, c.fileType);
        EXPECT_EQ(r.bytes, c.bytes);
        // The limit is filled in only when it was the reason for the refusal, so that the message
        // can name it.
        EXPECT_EQ(r.status.limit, c.code == Code::TooLarge ? c.maxBytes : 0);
    }
}

// Root reads anything, so the refusal is asked of another user in a child process.
TEST_F(TextFileIO, ReadWithoutPermission) {
    // Mode 0 shuts out the owner as well, so when the tests do not run as root the child is
    // refused without changing user.
    WriteAll(m_dir / "secret.txt", "x", 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because once the user is no longer root the process may not
        // change its group. Exit code 2 says the switch failed, 1 that the read gave another
        // result, and 0 that it was refused with EACCES. An EXPECT in the child would not reach
        // the parent's results.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const TextFileBytes r = ReadTextFileBytes((m_dir / "secret.txt").string());
        ::_exit(r.status.code == Code::OpenFailed && r.status.osError == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(TextFileIO, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
    // A new text file is asked for with 0666 and the umask takes bits away: 022 leaves 0644, 077
    // leaves 0600 and 002 leaves 0664.
    struct Case {
        mode_t umask;
        mode_t expected;
    };
    for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}}) {
        const mode_t old = ::umask(c.umask);
        char name[16];
        std::snprintf(name, sizeof name, "new-%04o", static_cast<unsigned>(c.expected));
        const fs::path path = m_dir / name;
        EXPECT_TRUE(WriteTextFileBytes(path.string(), "新しい\n").ok());
        ::umask(old);
        EXPECT_EQ(ReadAll(path), "新しい\n");
        EXPECT_EQ(ModeOf(path), c.expected) << std::oct << c.umask;
    }

    // Under 077 a new file would get 0600, so a result of 0640 shows that the mode was carried
    // over from the file replaced. Key files differ here: they end up as 0600 whatever was there
    // before.
    const mode_t old = ::umask(077);
    WriteAll(m_dir / "kept.txt", "old", 0640);
    EXPECT_TRUE(WriteTextFileBytes((m_dir / "kept.txt").string(), "new").ok());
    ::umask(old);
    EXPECT_EQ(ReadAll(m_dir / "kept.txt"), "new");
    EXPECT_EQ(ModeOf(m_dir / "kept.txt"), 0640u);

    fs::create_directory(m_dir / "real");
    WriteAll(m_dir / "real/target.txt", "old", 0604);
    fs::create_symlink("real/target.txt", m_dir / "link.txt");
    // Neither the link nor its target's mode may change; only the target's contents do.
    EXPECT_TRUE(WriteTextFileBytes((m_dir / "link.txt").string(), "through").ok());
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.txt"));
    EXPECT_EQ(ReadAll(m_dir / "real/target.txt"), "through");
    EXPECT_EQ(ModeOf(m_dir / "real/target.txt"), 0604u);

    const std::vector<std::string> expected = {"kept.txt", "link.txt", "new-0600",
                                               "new-0644", "new-0664", "real"};
    EXPECT_EQ(Names(), expected) << "nothing left beside the files";
}

TEST_F(TextFileIO, WriteRefusals) {
    // The owner's read-only bit holds, for root too.
    WriteAll(m_dir / "ro.txt", "keep me", 0444);
    const TextFileStatus readOnly = WriteTextFileBytes((m_dir / "ro.txt").string(), "lost");
    EXPECT_EQ(readOnly.code, Code::ReadOnly);
    EXPECT_EQ(ReadAll(m_dir / "ro.txt"), "keep me");

    // On Linux this device fails each write with ENOSPC, which stands in for a full disk.
    const TextFileStatus full = WriteTextFileBytes("/dev/full", "no room");
    EXPECT_EQ(full.code, Code::WriteFailed);
    EXPECT_EQ(full.osError, ENOSPC);

    fs::create_directory(m_dir / "folder");
    const TextFileStatus folder = WriteTextFileBytes((m_dir / "folder").string(), "x");
    EXPECT_EQ(folder.code, Code::WriteFailed);
    EXPECT_EQ(folder.osError, EISDIR);

    // Opening a pipe for writing normally waits for a reader. With O_NONBLOCK it fails at once
    // with ENXIO when there is none, which is the result expected here; a writer that waited would
    // run into the fixture's alarm.
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    const TextFileStatus pipe = WriteTextFileBytes((m_dir / "fifo").string(), "x");
    EXPECT_EQ(pipe.code, Code::WriteFailed) << "a pipe nobody reads is no wait";
    EXPECT_EQ(pipe.osError, ENXIO);

    // A socket refuses to be opened as a file; the message says it is a socket, not a pipe.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (m_dir / "socket").string();
    // Strictly less, so that the terminating NUL copied below fits into the fixed array too.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const TextFileStatus socket = WriteTextFileBytes(socketPath, "x");
    ::close(sock);
    EXPECT_EQ(socket.code, Code::WriteFailed);
    // The same errno as for the pipe above, so the error number alone cannot tell them apart. The
    // name passed to the message is just "s", so the word for a socket has to come from what the
    // status recorded.
    EXPECT_EQ(socket.osError, ENXIO);
    EXPECT_NE(DescribeJapanese(socket, "s").find("ソケット"), std::string::npos)
        << DescribeJapanese(socket, "s");

    const TextFileStatus missing = WriteTextFileBytes((m_dir / "no/such.txt").string(), "x");
    EXPECT_EQ(missing.code, Code::WriteFailed);
    EXPECT_EQ(missing.osError, ENOENT);

    // The socket's entry outlives the closed descriptor, because bind created it in the folder and
    // nothing unlinked it.
    const std::vector<std::string> expected = {"fifo", "folder", "ro.txt", "socket"};
    EXPECT_EQ(Names(), expected) << "nothing left beside the files";
}

// Another user's pipe in a folder that everyone may write would hand them the text.
TEST_F(TextFileIO, AnotherUsersPipeInASharedFolderGetsNoText) {
    std::string why;
    if (!test::CanActAsAnotherUser(&why)) GTEST_SKIP() << why;
    // The mode set next is that of a shared temporary folder: everyone may create files in it, and
    // the sticky bit keeps users from removing each other's. The refusal has a code of its own,
    // unlike the WriteFailed that the user's own pipe gets.
    fs::create_directory(m_dir / "shared");
    ::chmod((m_dir / "shared").c_str(), 01777);
    test::PlantFifo(m_dir / "shared/out.txt");
    const TextFileStatus planted =
        WriteTextFileBytes((m_dir / "shared/out.txt").string(), "the plain text");
    EXPECT_EQ(planted.code, Code::UnsafeSpecial);
    EXPECT_NE(DescribeJapanese(planted, "out.txt").find("ほかのユーザーの名前付きパイプ"),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Messages

TEST(TextFileMessages, NameTheFileAndSayWhatToDo) {
    struct Case {
        TextFileStatus status;
        std::vector<std::string> says;
    };
    // The remaining fields keep their defaults. Codes whose message needs more, such as a file
    // type, a limit or a character, have it set by hand below.
    const auto status = [](Code code, int osError = 0) {
        TextFileStatus s;
        s.code = code;
        s.osError = osError;
        return s;
    };
    TextFileStatus fifo = status(Code::NotRegularFile);
    fifo.fileType = S_IFIFO;
    TextFileStatus folder = status(Code::NotRegularFile, EISDIR);
    folder.fileType = S_IFDIR;
    TextFileStatus device = status(Code::NotRegularFile);
    device.fileType = S_IFCHR;
    TextFileStatus big = status(Code::TooLarge);
    // The unit depends on the size: this limit must be shown as 64 MB, while 1000 is shown in
    // bytes.
    big.limit = kMaxTextFileBytes;
    TextFileStatus small = status(Code::TooLarge);
    small.limit = 1000;
    TextFileStatus korean = status(Code::Unencodable);
    // The text goes into the message as it stands, so whoever fills it in decides whether the
    // character itself is shown or, as for U+FFFD below, only its code point.
    korean.character = "「한」(U+D55C)";
    TextFileStatus lone = status(Code::Unencodable);
    lone.character = "U+FFFD";

    // Each fragment must occur, in whatever order. ENXIO with no file type recorded is worded as a
    // pipe without a reader; the socket wording is checked in WriteRefusals.
    const std::vector<Case> cases = {
        {status(Code::OpenFailed, ENOENT), {"開けません", "ファイルが見つかりません"}},
        {status(Code::OpenFailed, EACCES), {"開けません", "アクセスが許可されていません"}},
        {status(Code::ReadFailed, EIO), {"読み込めません", "入出力エラー"}},
        {fifo, {"名前付きパイプ", "通常のファイルではありません", "テキストファイルを選んで"}},
        {folder, {"フォルダー", "通常のファイルではありません"}},
        {device, {"デバイス", "通常のファイルではありません"}},
        {big, {"大きすぎる", "64 MB"}},
        {small, {"大きすぎる", "1000 バイト"}},
        {status(Code::ReadOnly), {"読み取り専用", "書き換えませんでした", "別の名前"}},
        {status(Code::UnsafeLink, EACCES), {"シンボリックリンク", "たどりませんでした"}},
        {status(Code::WriteFailed, ENOSPC), {"書き込めません", "ディスクの空きが足りません"}},
        {status(Code::WriteFailed, ENXIO), {"書き込めません", "読み取る側のいないパイプ"}},
        {status(Code::NotText), {"テキストファイルではない", "UTF-8", "シフトJIS"}},
        {korean, {"シフトJISで保存できません", "「한」(U+D55C)", "UTF-8 で保存"}},
        {lone, {"U+FFFD はシフトJISにない"}},
    };
    for (const Case& c : cases) {
        const std::string text = DescribeJapanese(c.status, "メモ.txt");
        EXPECT_NE(text.find("「メモ.txt」"), std::string::npos) << text;
        for (const std::string& s : c.says) EXPECT_NE(text.find(s), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace kakuren
