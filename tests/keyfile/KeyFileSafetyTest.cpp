// Key files under hostile folders: links planted by other users, pipes, devices, backups,
// and names that are not UTF-8.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/CodeTable.h"
#include "keyfile/AtomicFile.h"
#include "keyfile/CleanupSignals.h"
#include "keyfile/KeyFile.h"
#include "tests/support/HostileFolders.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

namespace fs = std::filesystem;
using Code = KeyFileStatus::Code;
using Clock = std::chrono::steady_clock;

using test::GiveToAnotherUser;
using test::Leftovers;
using test::PlantFifo;
using test::PlantLink;
using test::ReadAll;
using test::WriteAll;
using TempMode = test::TempFileMode;

std::string KeyText(const CCodeTable& table) {
    const KeyBytes bytes = EncodeKey(table);
    return std::string(bytes.begin(), bytes.end());
}

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class KeyFileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        test::Mt15Source random(21);
        m_key.GenerateKey(random);
        test::Mt15Source other(22);
        m_old.GenerateKey(other);
    }

    fs::path CaseFolder(const std::string& name) { return m_scratch.CaseFolder(name); }

    static bool Root() { return ::geteuid() == 0; }

    // The cases of a table that plant files as another user run where that can be done, and
    // are reported as skipped elsewhere, never passed unseen.
    static void SkipUnlessAnotherUser() {
        std::string why;
        if (!test::CanActAsAnotherUser(&why)) GTEST_SKIP() << why;
    }

    void WriterTargets(bool plantedByAnotherUser);
    void FailedBackups(bool plantedByAnotherUser);

    test::ScratchFolder m_scratch{"kakuren-safety"};
    CCodeTable m_key;  // what the tests write
    CCodeTable m_old;  // what stood before
};

// ---------------------------------------------------------------------------------------------
// The writer's targets

struct WriteCase {
    const char* name;
    bool anotherUser;  // plants files as another user
    // Prepares the folder; returns the path to write.
    std::function<std::string(const fs::path&, const std::string& old)> setUp;
    Code code;
    int osError;  // -1: any
    std::function<void(const fs::path&, const std::string& old, const std::string& key)> check;
};

TEST_F(KeyFileSafety, WriterTargets) {
    WriterTargets(false);
}

TEST_F(KeyFileSafety, WriterTargetsPlantedByAnotherUser) {
    SkipUnlessAnotherUser();
    WriterTargets(true);
}

void KeyFileSafety::WriterTargets(bool plantedByAnotherUser) {
    const std::string victim = "the victim's notes\n";
    const std::vector<WriteCase> cases = {
        {"a regular file readable by all becomes private", false,
         [&](const fs::path& d, const std::string& old) {
             WriteAll(d / "CODE.TBL", old, 0644);
             return (d / "CODE.TBL").string();
         },
         Code::Ok, 0,
         [](const fs::path& d, const std::string&, const std::string& key) {
             EXPECT_EQ(ReadAll(d / "CODE.TBL"), key);
             EXPECT_EQ(ModeOf(d / "CODE.TBL"), 0600u);
         }},
        {"our own link replaces the file it points to", false,
         [&](const fs::path& d, const std::string& old) {
             fs::create_directory(d / "keys");
             WriteAll(d / "keys/real.tbl", old, 0640);
             fs::create_symlink("keys/real.tbl", d / "link.tbl");
             return (d / "link.tbl").string();
         },
         Code::Ok, 0,
         [](const fs::path& d, const std::string&, const std::string& key) {
             EXPECT_TRUE(fs::is_symlink(d / "link.tbl"));
             EXPECT_EQ(ReadAll(d / "keys/real.tbl"), key);
             EXPECT_EQ(ModeOf(d / "keys/real.tbl"), 0600u);
         }},
        {"our own link in a shared folder is followed", false,
         [&](const fs::path& d, const std::string&) {
             WriteAll(d / "mine.tbl", "ours");
             fs::create_symlink(d / "mine.tbl", d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Code::Ok, 0,
         [](const fs::path& d, const std::string&, const std::string& key) {
             EXPECT_EQ(ReadAll(d / "mine.tbl"), key);
             EXPECT_TRUE(fs::is_symlink(d / "shared/CODE.TBL"));
         }},
        {"another user's link in a shared folder is refused", true,
         [&](const fs::path& d, const std::string&) {
             WriteAll(d / "victim.txt", victim);
             PlantLink((d / "victim.txt").string(), d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Code::UnsafeLink, EACCES,
         [&](const fs::path& d, const std::string&, const std::string&) {
             EXPECT_EQ(ReadAll(d / "victim.txt"), victim);
             EXPECT_TRUE(fs::is_symlink(d / "shared/CODE.TBL"));
         }},
        {"another user's link to a folder on the way is refused", true,
         [&](const fs::path& d, const std::string&) {
             fs::create_directory(d / "home");
             WriteAll(d / "home/CODE.TBL", victim);
             PlantLink((d / "home").string(), d / "shared/dir");
             return (d / "shared/dir/CODE.TBL").string();
         },
         Code::UnsafeLink, EACCES,
         [&](const fs::path& d, const std::string&, const std::string&) {
             EXPECT_EQ(ReadAll(d / "home/CODE.TBL"), victim);
         }},
        {"another user's dangling link in a shared folder creates nothing", true,
         [&](const fs::path& d, const std::string&) {
             PlantLink((d / "planted.tbl").string(), d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Code::UnsafeLink, EACCES,
         [](const fs::path& d, const std::string&, const std::string&) {
             EXPECT_FALSE(fs::exists(d / "planted.tbl"));
         }},
        {"the shared folder's owner's link is followed", true,
         [&](const fs::path& d, const std::string&) {
             fs::create_directory(d / "theirs");
             ::chmod((d / "theirs").c_str(), 01777);
             GiveToAnotherUser(d / "theirs");
             WriteAll(d / "target.tbl", "old");
             PlantLink((d / "target.tbl").string(), d / "theirs/CODE.TBL");
             return (d / "theirs/CODE.TBL").string();
         },
         Code::Ok, 0,
         [](const fs::path& d, const std::string&, const std::string& key) {
             EXPECT_EQ(ReadAll(d / "target.tbl"), key);
         }},
        {"another user's link in a folder that is not shared is followed", true,
         [&](const fs::path& d, const std::string&) {
             fs::create_directory(d / "open");
             ::chmod((d / "open").c_str(), 0777);
             WriteAll(d / "target.tbl", "old");
             PlantLink((d / "target.tbl").string(), d / "open/CODE.TBL");
             return (d / "open/CODE.TBL").string();
         },
         Code::Ok, 0,
         [](const fs::path& d, const std::string&, const std::string& key) {
             EXPECT_EQ(ReadAll(d / "target.tbl"), key);
         }},
        {"a dangling link creates the file it names", false,
         [&](const fs::path& d, const std::string&) {
             fs::create_directory(d / "keys");
             fs::create_symlink("keys/new.tbl", d / "CODE.TBL");
             return (d / "CODE.TBL").string();
         },
         Code::Ok, 0,
         [](const fs::path& d, const std::string&, const std::string& key) {
             EXPECT_TRUE(fs::is_symlink(d / "CODE.TBL"));
             EXPECT_EQ(ReadAll(d / "keys/new.tbl"), key);
             EXPECT_EQ(ModeOf(d / "keys/new.tbl"), 0600u);
         }},
        // A key goes into no device but the user's own: /dev/null is root's.
        {"a device behind a link is written in place, if it is ours", false,
         [&](const fs::path& d, const std::string&) {
             fs::create_symlink("/dev/null", d / "CODE.TBL");
             return (d / "CODE.TBL").string();
         },
         Root() ? Code::Ok : Code::UnsafeSpecial, Root() ? 0 : EACCES,
         [](const fs::path& d, const std::string&, const std::string&) {
             EXPECT_TRUE(fs::is_symlink(d / "CODE.TBL"));
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
         }},
        {"another user's named pipe in a shared folder receives nothing", true,
         [&](const fs::path& d, const std::string&) {
             PlantFifo(d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Code::UnsafeSpecial, EACCES,
         [](const fs::path& d, const std::string&, const std::string&) {
             EXPECT_TRUE(fs::is_fifo(d / "shared/CODE.TBL"));
         }},
        {"another user's named pipe anywhere receives no key", true,
         [&](const fs::path& d, const std::string&) {
             PlantFifo(d / "CODE.TBL");
             return (d / "CODE.TBL").string();
         },
         Code::UnsafeSpecial, EACCES,
         [](const fs::path& d, const std::string&, const std::string&) {
             EXPECT_TRUE(fs::is_fifo(d / "CODE.TBL"));
         }},
        {"another user's pipe behind our own link receives no key", true,
         [&](const fs::path& d, const std::string&) {
             PlantFifo(d / "theirs.fifo");
             fs::create_symlink(d / "theirs.fifo", d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Code::UnsafeSpecial, EACCES, nullptr},
        {"a named pipe that nobody reads fails at once", false,
         [&](const fs::path& d, const std::string&) {
             EXPECT_EQ(::mkfifo((d / "CODE.TBL").c_str(), 0600), 0);
             return (d / "CODE.TBL").string();
         },
         Code::WriteFailed, ENXIO,
         [](const fs::path& d, const std::string&, const std::string&) {
             EXPECT_TRUE(fs::is_fifo(d / "CODE.TBL"));
         }},
        {"a read-only file", false,
         [&](const fs::path& d, const std::string& old) {
             WriteAll(d / "CODE.TBL", old, 0444);
             return (d / "CODE.TBL").string();
         },
         Code::ReadOnly, 0,
         [](const fs::path& d, const std::string& old, const std::string&) {
             EXPECT_EQ(ReadAll(d / "CODE.TBL"), old);
             EXPECT_EQ(ModeOf(d / "CODE.TBL"), 0444u);
         }},
        {"links in a loop", false,
         [&](const fs::path& d, const std::string&) {
             fs::create_symlink("b", d / "a");
             fs::create_symlink("a", d / "b");
             return (d / "a").string();
         },
         Code::WriteFailed, ELOOP, nullptr},
        {"a file on the way", false,
         [&](const fs::path& d, const std::string&) {
             WriteAll(d / "file", "x");
             return (d / "file/CODE.TBL").string();
         },
         Code::WriteFailed, ENOTDIR, nullptr},
        {"a folder behind a link", false,
         [&](const fs::path& d, const std::string&) {
             fs::create_symlink(".", d / "here");
             return (d / "here").string();
         },
         Code::WriteFailed, EISDIR, nullptr},
    };
    const std::string old = KeyText(m_old);
    const std::string key = KeyText(m_key);
    int n = 0;
    for (const bool named : {false, true}) {
        const TempMode mode(named);
        for (const WriteCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (named ? " (named temporary file)" : ""));
            if (c.anotherUser != plantedByAnotherUser) continue;
            const fs::path dir = CaseFolder("case" + std::to_string(n++));
            const std::string path = c.setUp(dir, old);
            const auto start = Clock::now();
            const KeyFileStatus status = WriteKeyFile(path, m_key);
            EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
            EXPECT_EQ(status.code, c.code) << DescribeEnglish(status, path);
            if (c.osError >= 0) {
                EXPECT_EQ(status.osError, c.osError) << std::strerror(status.osError);
            }
            if (c.check) c.check(dir, old, key);
            EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
            if (!status.ok()) {
                EXPECT_NE(DescribeEnglish(status, path).find(path), std::string::npos);
                EXPECT_NE(DescribeJapanese(status, path).find("「" + path + "」"),
                          std::string::npos);
            }
        }
    }
}

// Where the file system has no unnamed files, a save cut short by a signal leaves no named
// temporary file, in either program (both install these handlers); while it is written, that
// file is the owner's alone, whatever mode the finished file will have.
TEST_F(KeyFileSafety, ASignalDuringAWriteLeavesNothingBehind) {
    const TempMode named(true);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const fs::path dir = CaseFolder(std::string("signal") + std::to_string(sig));
        WriteAll(dir / "letter.txt", "the old text", 0644);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            kakuren::InstallCleanupHandlers();
            AtomicFileOptions options;
            options.newFileMode = 0644;
            AtomicFile file;
            const bool open = file.Open((dir / "letter.txt").string(), options) &&
                              file.Write("half of the new", 15);
            const char state = open ? 'w' : 'f';
            (void)!::write(ready[1], &state, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char state = 0;
        ASSERT_EQ(::read(ready[0], &state, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(state, 'w');
        const std::vector<std::string> during = Leftovers(dir);
        ASSERT_EQ(during.size(), 1u);
        EXPECT_EQ(ModeOf(during[0]), 0600u) << "half a text is nobody else's to read";
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
        EXPECT_EQ(ReadAll(dir / "letter.txt"), "the old text");
        EXPECT_EQ(ModeOf(dir / "letter.txt"), 0644u);
    }
}

TEST_F(KeyFileSafety, ANamedPipeWithAReaderIsWrittenInPlace) {
    const fs::path fifo = CaseFolder("pipe") / "CODE.TBL";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadAll(fifo); });
    // The write must not start before the reader is there: it fails rather than wait.
    KeyFileStatus status;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    do {
        status = WriteKeyFile(fifo.string(), m_key);
    } while (status.osError == ENXIO && Clock::now() < deadline);
    reader.join();
    EXPECT_TRUE(status.ok()) << DescribeEnglish(status, fifo.string());
    EXPECT_EQ(received, KeyText(m_key));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// CreateKeyFile: nothing that stands at the name is replaced, and no file appears there
// before the key is whole.
TEST_F(KeyFileSafety, CreateLeavesAnythingAtTheNameAlone) {
    for (const bool named : {false, true}) {
        const TempMode mode(named);
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        const fs::path dir = CaseFolder(named ? "named" : "unnamed");
        WriteAll(dir / "existing.tbl", "old", 0600);
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        for (const char* name : {"existing.tbl", "fifo"}) {
            const KeyFileStatus status = CreateKeyFile((dir / name).string(), m_key);
            EXPECT_EQ(status.code, Code::AlreadyExists) << name;
        }
        EXPECT_EQ(ReadAll(dir / "existing.tbl"), "old");

        const mode_t umask = ::umask(0);
        const KeyFileStatus created = CreateKeyFile((dir / "new.tbl").string(), m_key);
        ::umask(umask);
        ASSERT_TRUE(created.ok()) << DescribeEnglish(created, "new.tbl");
        EXPECT_EQ(ReadAll(dir / "new.tbl"), KeyText(m_key));
        EXPECT_EQ(ModeOf(dir / "new.tbl"), 0600u);
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
    }
}

// ---------------------------------------------------------------------------------------------
// Backups

TEST_F(KeyFileSafety, BackupKeepsThePreviousFilePrivately) {
    const fs::path dir = CaseFolder("backup");
    const std::string path = (dir / "CODE.TBL").string();
    const std::string bak = path + ".bak";
    KeyWriteOptions keep;
    keep.keepBackup = true;

    ASSERT_TRUE(WriteKeyFile(path, m_old, keep).ok());
    EXPECT_FALSE(fs::exists(bak)) << "no previous file, no backup";

    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(WriteKeyFile(path, m_key, keep).ok());
    EXPECT_EQ(ReadAll(path), KeyText(m_key));
    EXPECT_EQ(ReadAll(bak), KeyText(m_old));
    EXPECT_EQ(ModeOf(bak), 0600u);
    EXPECT_EQ(ModeOf(path), 0600u);

    CCodeTable third;
    test::Mt15Source random(23);
    third.GenerateKey(random);
    ASSERT_TRUE(WriteKeyFile(path, third, keep).ok());
    EXPECT_EQ(ReadAll(bak), KeyText(m_key)) << "the older backup is replaced";
    EXPECT_EQ(ReadAll(path), KeyText(third));

    // The copy is the program's own: made read-only, it is still replaced.
    ::chmod(bak.c_str(), 0400);
    ASSERT_TRUE(WriteKeyFile(path, m_key, keep).ok());
    EXPECT_EQ(ReadAll(bak), KeyText(third));
    EXPECT_EQ(ModeOf(bak), 0600u);

    ASSERT_TRUE(WriteKeyFile(path, m_old).ok());
    EXPECT_EQ(ReadAll(bak), KeyText(third)) << "no backup unless asked";
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

TEST_F(KeyFileSafety, AFailedBackupLeavesTheKeyFileUntouched) {
    FailedBackups(false);
}

TEST_F(KeyFileSafety, AFailedBackupLeavesTheKeyFileUntouchedByAnotherUsersFiles) {
    SkipUnlessAnotherUser();
    FailedBackups(true);
}

void KeyFileSafety::FailedBackups(bool plantedByAnotherUser) {
    struct Case {
        const char* name;
        bool anotherUser;
        std::function<void(const fs::path& dir, const std::string& bak)> setUp;
    };
    const std::vector<Case> cases = {
        {"the backup's name is a folder", false,
         [](const fs::path&, const std::string& bak) { fs::create_directory(bak); }},
        {"the backup's name is another user's link in a shared folder", true,
         [](const fs::path& dir, const std::string& bak) {
             WriteAll(dir / "victim.txt", "notes");
             PlantLink((dir / "victim.txt").string(), bak);
         }},
        {"the backup's name is another user's named pipe", true,
         [](const fs::path&, const std::string& bak) { PlantFifo(bak); }},
        {"the backup's name leads to the key file", false,
         [](const fs::path&, const std::string& bak) { fs::create_symlink("CODE.TBL", bak); }},
    };
    KeyWriteOptions keep;
    keep.keepBackup = true;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.anotherUser != plantedByAnotherUser) continue;
        const fs::path dir = CaseFolder("bak" + std::to_string(n++)) / "shared";
        const std::string path = (dir / "CODE.TBL").string();
        WriteAll(path, KeyText(m_old), 0600);
        c.setUp(dir, path + ".bak");

        const KeyFileStatus status = WriteKeyFile(path, m_key, keep);
        EXPECT_EQ(status.code, Code::BackupFailed);
        EXPECT_EQ(ReadAll(path), KeyText(m_old));
        if (fs::exists(dir / "victim.txt")) {
            EXPECT_EQ(ReadAll(dir / "victim.txt"), "notes");
        }
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
        EXPECT_NE(DescribeEnglish(status, path).find(path + ".bak"), std::string::npos);
        EXPECT_NE(DescribeJapanese(status, path).find("「" + path + ".bak」"), std::string::npos);
        if (fs::is_directory(path + ".bak")) {
            EXPECT_NE(DescribeJapanese(status, path).find(".bak」はフォルダーです。移すか"),
                      std::string::npos)
                << DescribeJapanese(status, path);
        }
        if (fs::is_fifo(path + ".bak")) {
            EXPECT_EQ(status.cause, Code::UnsafeSpecial);
            EXPECT_NE(DescribeJapanese(status, path).find("ほかのユーザーの名前付きパイプ"),
                      std::string::npos)
                << DescribeJapanese(status, path);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The reader's sources

TEST_F(KeyFileSafety, ReaderSources) {
    const fs::path dir = CaseFolder("read");
    const std::string key = KeyText(m_key);
    const fs::path odd = dir / "\xFF\xFE-\x82\xA0";  // a name that is not UTF-8
    fs::create_directory(odd);
    WriteAll(odd / "CODE.TBL", key, 0600);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    struct Case {
        const char* name;
        std::string path;
        KeyReadMode mode;
        Code code;
        unsigned fileType;
        std::function<void()> writer;  // runs beside the read, if set
    };
    const auto writeFifo = [&](std::chrono::milliseconds delay, const std::string& data) {
        return [&dir, delay, data] {
            std::this_thread::sleep_for(delay);
            const int fd = ::open((dir / "fifo").c_str(), O_WRONLY);
            if (fd < 0) return;
            if (!data.empty()) {
                EXPECT_EQ(::write(fd, data.data(), data.size()), 1208);
            }
            ::close(fd);
        };
    };
    const std::vector<Case> cases = {
        {"a folder whose name is not UTF-8", (odd / "CODE.TBL").string(),
         KeyReadMode::RegularFileOnly, Code::Ok, 0, nullptr},
        {"a named pipe in the window", (dir / "fifo").string(), KeyReadMode::RegularFileOnly,
         Code::NotRegularFile, S_IFIFO, nullptr},
        {"a named pipe that nobody writes", (dir / "fifo").string(), KeyReadMode::WaitForPipe,
         Code::TimedOut, 0, nullptr},
        {"a named pipe whose writer comes late", (dir / "fifo").string(), KeyReadMode::WaitForPipe,
         Code::Ok, 0, writeFifo(std::chrono::milliseconds(100), key)},
        {"a named pipe whose writer leaves without a word", (dir / "fifo").string(),
         KeyReadMode::WaitForPipe, Code::TooShort, 0,
         writeFifo(std::chrono::milliseconds(100), "")},
        {"a folder", dir.string(), KeyReadMode::WaitForPipe, Code::NotRegularFile, S_IFDIR,
         nullptr},
        {"a device", "/dev/zero", KeyReadMode::WaitForPipe, Code::NotRegularFile, S_IFCHR, nullptr},
        {"a device in the window", "/dev/null", KeyReadMode::RegularFileOnly, Code::NotRegularFile,
         S_IFCHR, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread writer;
        if (c.writer) writer = std::thread(c.writer);
        KeyReadOptions options;
        options.mode = c.mode;
        options.pipeWaitMs = 1500;
        CCodeTable before;
        test::CopyTable(m_old, before);
        CCodeTable table;
        test::CopyTable(m_old, table);
        const auto start = Clock::now();
        const KeyFileStatus status = ReadKeyFile(c.path, table, options, nullptr);
        const auto took = Clock::now() - start;
        if (writer.joinable()) writer.join();
        EXPECT_EQ(status.code, c.code) << DescribeEnglish(status, c.path);
        if (c.code == Code::Ok) {
            test::ExpectSameTable(table, m_key);
            continue;
        }
        test::ExpectSameTable(table, before);
        if (c.code == Code::TimedOut) {
            EXPECT_GE(took, std::chrono::milliseconds(1400));
            EXPECT_EQ(status.seconds, 2);
        } else {
            EXPECT_LT(took, std::chrono::milliseconds(1000)) << "nothing to wait for";
        }
        if (c.code == Code::NotRegularFile) {
            EXPECT_EQ(status.fileType, c.fileType);
            EXPECT_EQ(status.osError, c.fileType == S_IFDIR ? EISDIR : 0);
        }
        EXPECT_NE(DescribeJapanese(status, c.path).find("「" + c.path + "」"), std::string::npos);
    }
}

TEST_F(KeyFileSafety, AKeyIsWrittenAndReadInAFolderWhoseNameIsNotUtf8) {
    const fs::path odd = CaseFolder("odd") / "\x83\x4C\x81\x5B\xFF";
    fs::create_directory(odd);
    const std::string path = (odd / "CODE.TBL").string();
    KeyWriteOptions keep;
    keep.keepBackup = true;
    ASSERT_TRUE(WriteKeyFile(path, m_old).ok());
    ASSERT_TRUE(WriteKeyFile(path, m_key, keep).ok());
    CCodeTable read;
    ASSERT_TRUE(ReadKeyFile(path, read).ok());
    test::ExpectSameTable(read, m_key);
    ASSERT_TRUE(ReadKeyFile(path + ".bak", read).ok());
    test::ExpectSameTable(read, m_old);
}

// ---------------------------------------------------------------------------------------------
// Messages and the count of unchanged characters

TEST_F(KeyFileSafety, EveryNewRefusalIsToldApartInBothLanguages) {
    const std::string path = "/keys/CODE.TBL";
    std::vector<KeyFileStatus> statuses;
    for (const Code code : {Code::NotRegularFile, Code::UnsafeLink, Code::TimedOut,
                            Code::BackupFailed, Code::AlreadyExists}) {
        KeyFileStatus s;
        s.code = code;
        s.osError = code == Code::BackupFailed ? ENOSPC : 0;
        s.fileType = S_IFIFO;
        s.seconds = 3;
        statuses.push_back(s);
    }
    std::vector<std::string> english, japanese;
    for (const KeyFileStatus& s : statuses) {
        english.push_back(DescribeEnglish(s, path));
        japanese.push_back(DescribeJapanese(s, path));
        EXPECT_NE(english.back().find(path), std::string::npos) << english.back();
        EXPECT_NE(japanese.back().find("「" + path + "」"), std::string::npos) << japanese.back();
    }
    for (std::size_t i = 0; i < english.size(); ++i)
        for (std::size_t j = i + 1; j < english.size(); ++j) {
            EXPECT_NE(english[i], english[j]);
            EXPECT_NE(japanese[i], japanese[j]);
        }
    EXPECT_NE(english[0].find("named pipe"), std::string::npos);
    EXPECT_NE(english[2].find("3 seconds"), std::string::npos);
    EXPECT_NE(english[3].find(std::strerror(ENOSPC)), std::string::npos);
    EXPECT_NE(japanese[3].find("ディスクの空きが足りません"), std::string::npos);
}

// The window shows these: a file name stands in 「」 wherever it appears, in every message,
// and no other quotation marks are used for it.
TEST(KeyFileMessages, JapaneseMessagesQuoteEveryFileNameInCornerBrackets) {
    const std::string path = "/鍵 置き場/CODE.TBL";
    const std::string opening = "「";
    const std::string closing = "」";
    for (int c = static_cast<int>(Code::Ok); c <= static_cast<int>(Code::AlreadyExists); ++c) {
        for (const int error : {ENOENT, ENOSPC}) {
            KeyFileStatus s;
            s.code = static_cast<Code>(c);
            s.osError = error;
            s.size = 10;
            s.entry = 100;
            s.offset = 0x60 + 4 * 4;
            s.value = 0x82A0;
            s.otherEntry = 96;
            s.fileType = S_IFDIR;
            s.seconds = 3;
            const std::string message = DescribeJapanese(s, path);
            SCOPED_TRACE(message);
            EXPECT_EQ(message.rfind("鍵ファイル" + opening + path + closing, 0), 0u);
            EXPECT_EQ(message.find("『"), std::string::npos);
            EXPECT_EQ(message.find("』"), std::string::npos);
            for (auto at = message.find(path); at != std::string::npos;
                 at = message.find(path, at + 1)) {
                ASSERT_GE(at, opening.size());
                EXPECT_EQ(message.compare(at - opening.size(), opening.size(), opening), 0);
                std::string after = message.substr(at + path.size(), 4 + closing.size());
                if (after.rfind(".bak", 0) == 0) after.erase(0, 4);
                EXPECT_EQ(after.rfind(closing, 0), 0u) << "unclosed at " << at;
            }
        }
    }
}

TEST(CountFixedPoints, CountsTheEntriesThatKeepTheirCharacter) {
    CCodeTable table;
    EXPECT_EQ(CountFixedPoints(table), 0) << "no key";

    for (auto& pair : table.m_bytePairs) pair.cipher = pair.plain;
    for (auto& pair : table.m_wordPairs) pair.cipher = pair.plain;
    EXPECT_EQ(CountFixedPoints(table), 374);

    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        test::FillRandomPermutation(table, rng);
        int expected = 0;
        for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k)
            expected += table.m_bytePairs[k].cipher == BytePlainAt(k);
        for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
            expected += table.m_wordPairs[k].cipher == WordPlainAt(k);
        EXPECT_EQ(CountFixedPoints(table), expected);
    }
    test::Mt15Source random(4);
    table.GenerateKey(random);
    const int before = CountFixedPoints(table);
    test::GiveByte(table, 0, BytePlainAt(0));
    test::GiveWord(table, 277, WordPlainAt(277));
    EXPECT_GE(CountFixedPoints(table), 2);
    EXPECT_LE(CountFixedPoints(table), before + 2);
}

}  // namespace
}  // namespace kakuren
