// kakuren-cli under hostile folders, closed streams, pipes that nobody writes, and kills.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CliSupport.h"
#include "core/CodeTable.h"
#include "keyfile/Fingerprint.h"
#include "keyfile/KeyFile.h"
#include "tests/support/HostileFolders.h"

namespace kakuren {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

// Mode of the file at path with the type bits masked off, so that 0100600 from stat compares equal
// to 0600. stat follows links, so a link yields the mode of its target. A path that cannot be read
// yields 0, which fails a comparison with 0600 instead of passing for a private file.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// File names directly in folder, without their paths and without a look into subfolders. Links
// count under their own name, dangling or not. A set compares in one step with the exact content a
// folder should have, so an unexpected leftover of whatever name shows up.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Tells whether bytes are one whole key. newkey gives a different key on each run, so tests cannot
// compare its output with fixed bytes and check its form instead. The size has to match exactly: a
// key cut short by a kill fails here, and so does a key with something printed before or after it.
bool IsValidKey(const std::string& bytes) {
    CCodeTable table;
    return bytes.size() == KEY_FILE_SIZE &&
           DecodeKey(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), table)
               .ok() &&
           table.HasKey();
}

class CliSafety : public ::testing::Test {
protected:
    // The tests write to pipes of children that may exit or be killed before they read everything.
    // With SIGPIPE ignored such a write returns EPIPE; with the default action it would end the
    // whole test program. The setting holds for the process, so once per suite is enough.
    static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }

    // Gives each test a fresh key made by the program itself. The assertion is fatal, so a test
    // body does not run without a key. m_keyBytes holds the content as it was at the start, and
    // later comparisons with it prove that a refused command left the key file untouched.
    void SetUp() override {
        m_key = (m_dir / "key.tbl").string();
        const Result r = RunCli({"newkey", m_key});
        ASSERT_EQ(r.status, 0) << r.err;
        m_keyBytes = ReadFile(m_key);
    }

    // A folder of its own for one case, with a sticky folder that everyone may write.
    fs::path CaseFolder() { return m_scratch.CaseFolder(); }

    // The cases of a table that plant files as another user run where that can be done, and
    // are reported as skipped elsewhere, never passed unseen.
    static void SkipUnlessAnotherUser() {
        std::string why;
        if (!CanActAsAnotherUser(&why)) GTEST_SKIP() << why;
    }

    // Both functions walk one table and run just the rows whose anotherUser equals the argument.
    // Rows that need a second user thus belong to a test of their own, which can be reported apart
    // from the rows that run under a single account.
    void NewKeyTargets(bool plantedByAnotherUser);
    void OutputTargets(bool plantedByAnotherUser);

    // Has to stay above m_dir: members are initialised in the order of their declaration, and
    // m_dir takes its value from m_scratch.Root().
    ScratchFolder m_scratch{"kakuren-cli-safety"};
    fs::path m_dir = m_scratch.Root();
    std::string m_key;
    std::string m_keyBytes;
};

// ---------------------------------------------------------------------------------------------
// Where newkey writes

TEST_F(CliSafety, NewKeyTargets) {
    NewKeyTargets(false);
}

TEST_F(CliSafety, NewKeyTargetsPlantedByAnotherUser) {
    SkipUnlessAnotherUser();
    NewKeyTargets(true);
}

// Runs newkey once per row, each in a new folder. setUp prepares that folder and returns the
// command line, then status and message are compared, and check looks at what is left on disk. A
// row with status 0 must also leave standard error empty.
void CliSafety::NewKeyTargets(bool plantedByAnotherUser) {
    struct Case {
        const char* name;
        bool anotherUser;  // plants files as another user
        std::function<std::vector<std::string>(const fs::path&)> setUp;  // the arguments
        int status;
        std::string message;  // in the error, when it fails
        std::function<void(const fs::path&, const Result&)> check;
    };
    // The lambdas that use this capture it by reference, so it has to outlive the table. It is
    // written as the victim's file and compared again afterwards, which shows that nothing was
    // written through the link.
    const std::string victim = "the victim's notes\n";
    const std::vector<Case> cases = {
        {"a file readable by all, replaced, becomes private", false,
         [](const fs::path& d) {
             // The file is made first and its mode set explicitly afterwards, so the umask of the
             // test run has no say in the starting mode. Ending at 0600 then proves that newkey
             // narrowed the mode and did not keep the 0644 of the file it replaced.
             WriteFile(d / "k.tbl", "old");
             ::chmod((d / "k.tbl").c_str(), 0644);
             return std::vector<std::string>{"newkey", "--force", (d / "k.tbl").string()};
         },
         0, "",
         [](const fs::path& d, const Result&) {
             EXPECT_TRUE(IsValidKey(ReadFile(d / "k.tbl")));
             EXPECT_EQ(ModeOf(d / "k.tbl"), 0600u);
         }},
        {"without --force an existing file stays", false,
         [](const fs::path& d) {
             WriteFile(d / "k.tbl", "old");
             return std::vector<std::string>{"newkey", (d / "k.tbl").string()};
         },
         1, "already exists",
         [](const fs::path& d, const Result&) { EXPECT_EQ(ReadFile(d / "k.tbl"), "old"); }},
        {"another user's link in a shared folder", true,
         [&](const fs::path& d) {
             WriteFile(d / "victim.txt", victim);
             PlantLink((d / "victim.txt").string(), d / "shared/CODE.TBL");
             return std::vector<std::string>{"newkey", "--force", (d / "shared/CODE.TBL").string()};
         },
         1, "not followed",
         [&](const fs::path& d, const Result&) {
             EXPECT_EQ(ReadFile(d / "victim.txt"), victim);
             // The link itself must survive as well: a refusal neither writes through it nor
             // replaces it with a regular file, even with --force.
             EXPECT_TRUE(fs::is_symlink(d / "shared/CODE.TBL"));
         }},
        {"a link to standard output", false,
         [](const fs::path& d) {
             // /proc/self is resolved by whichever process opens the path. The link is only stored
             // here; when the program follows it, it reaches the program's own descriptor 1, and
             // so the key turns up in r.out and not in the output of the test.
             fs::create_symlink("/proc/self/fd/1", d / "out");
             return std::vector<std::string>{"newkey", "--force", (d / "out").string()};
         },
         0, "",
         [](const fs::path& d, const Result& r) {
             EXPECT_TRUE(IsValidKey(r.out));
             EXPECT_TRUE(fs::is_symlink(d / "out"));
         }},
        {"a dash is standard output", false,
         [](const fs::path&) {
             return std::vector<std::string>{"newkey", "-"};
         },
         0, "", [](const fs::path&, const Result& r) { EXPECT_TRUE(IsValidKey(r.out)); }},
        {"a dangling link creates its file", false,
         [](const fs::path& d) {
             // The target is relative and is resolved against the folder of the link, not the
             // working directory, so the key has to appear as made.tbl beside it. No --force is
             // given: the link exists but its file does not, and that counts as a new file.
             fs::create_symlink("made.tbl", d / "link.tbl");
             return std::vector<std::string>{"newkey", (d / "link.tbl").string()};
         },
         0, "",
         [](const fs::path& d, const Result&) {
             EXPECT_TRUE(fs::is_symlink(d / "link.tbl"));
             EXPECT_TRUE(IsValidKey(ReadFile(d / "made.tbl")));
             EXPECT_EQ(ModeOf(d / "made.tbl"), 0600u);
         }},
        // A key goes into no device but the user's own: /dev/null is root's.
        {"a device is written in place, if it is ours", false,
         [](const fs::path& d) {
             // The expected result depends on who runs the test. Root owns /dev/null and may write
             // the key there, while any other user is refused. In both cases the link and the
             // device must still be there, since replacing either by renaming a file over it would
             // destroy it.
             fs::create_symlink("/dev/null", d / "null");
             return std::vector<std::string>{"newkey", "--force", (d / "null").string()};
         },
         ::geteuid() == 0 ? 0 : 1, ::geteuid() == 0 ? "" : "a device that another user owns",
         [](const fs::path& d, const Result&) {
             EXPECT_TRUE(fs::is_symlink(d / "null"));
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
         }},
        {"a named pipe that nobody reads", false,
         [](const fs::path& d) {
             ::mkfifo((d / "fifo").c_str(), 0600);
             // A plain blocking open for writing waits until somebody opens the other end, so a
             // program that did just that would hang here. The row expects an error that names the
             // pipe instead. There is nothing further to look at, hence the null check.
             return std::vector<std::string>{"newkey", "--force", (d / "fifo").string()};
         },
         1, "fifo: cannot write: nothing reads the pipe", nullptr},
        {"a read-only file", false,
         [](const fs::path& d) {
             // Mode 0400 alone would not stop root, and a rename over the file needs only write
             // permission on the folder. The row expects a refusal under every account and despite
             // --force, so it covers a deliberate look at the mode and not a failing open.
             WriteFile(d / "k.tbl", "old");
             ::chmod((d / "k.tbl").c_str(), 0400);
             return std::vector<std::string>{"newkey", "--force", (d / "k.tbl").string()};
         },
         1, "read-only",
         [](const fs::path& d, const Result&) { EXPECT_EQ(ReadFile(d / "k.tbl"), "old"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of the other test are passed over before a folder is made for them.
        if (c.anotherUser != plantedByAnotherUser) continue;
        const fs::path dir = CaseFolder();
        const Result r = RunCli(c.setUp(dir));
        if (c.status == 0) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        } else {
            ExpectError(r, c.status, c.message);
        }
        // check may be null, as for the pipe without a reader, and calling an empty std::function
        // would throw.
        if (c.check) c.check(dir, r);
        // Holds after success and refusal alike. The shared subfolder is looked at separately
        // because the temporary file of a write belongs in the folder of its target, which for
        // some rows is shared and not dir.
        EXPECT_FALSE(HasTempFile(dir));
        EXPECT_FALSE(HasTempFile(dir / "shared"));
    }
}

TEST_F(CliSafety, NewKeyRefusesToPrintAKeyOnATerminal) {
    // A pseudo-terminal makes the standard output of the child a real terminal, which a pipe or
    // file could not. O_NOCTTY keeps it from becoming the controlling terminal of the test.
    // grantpt and unlockpt have to come before the other end is opened by name, and master stays
    // open until the child is done, since closing it hangs the terminal up.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0) << std::strerror(errno);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    RunOptions options;
    options.stdoutFile = ::ptsname(master);
    ExpectError(RunCli({"newkey", "-"}, "", options), 1, "terminal");
    ::close(master);
}
// ---------------------------------------------------------------------------------------------
// Where --output writes

TEST_F(CliSafety, OutputTargets) {
    OutputTargets(false);
}

TEST_F(CliSafety, OutputTargetsPlantedByAnotherUser) {
    SkipUnlessAnotherUser();
    OutputTargets(true);
}

// Runs encipher on in.txt once per row, with --output at whatever path setUp returns. A successful
// row must write the same bytes that a run to standard output gives. A refused row must leave the
// input alone, and the key file has to be unchanged after every row.
void CliSafety::OutputTargets(bool plantedByAnotherUser) {
    const std::string text = "こんにちは、world\n";
    // Set by one row and closed only after the loop, because the path that row returns works just
    // as long as the descriptor is open. It stays -1 when the row is not run, and then there is
    // nothing to close.
    int keyFd = -1;
    struct Case {
        const char* name;
        bool anotherUser;                                   // plants files as another user
        std::function<std::string(const fs::path&)> setUp;  // the output; the input is in.txt
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"the key file", false, [&](const fs::path&) { return m_key; }, 1, "is the key file"},
        {"a link to the key file", false,
         [&](const fs::path& d) {
             fs::create_symlink(m_key, d / "link");
             return (d / "link").string();
         },
         1, "is the key file"},
        {"a hard link to the key file", false,
         [&](const fs::path& d) {
             // A hard link has a path and a name of its own and is no link to be followed, so
             // comparing paths cannot reveal it. Only the identity of the file, its device and
             // inode, shows that it is the key.
             fs::create_hard_link(m_key, d / "hard");
             return (d / "hard").string();
         },
         1, "is the key file"},
        {"the key through this process's descriptor link", false,
         [&](const fs::path&) {
             // The path names the test's own process id, not self, so the child reaches the file
             // through the descriptor table of its parent. It does not need to inherit the
             // descriptor, which O_CLOEXEC keeps out of it.
             keyFd = ::open(m_key.c_str(), O_RDONLY | O_CLOEXEC);
             return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(keyFd);
         },
         1, "is the key file"},
        {"the input itself", false, [](const fs::path& d) { return (d / "in.txt").string(); }, 0,
         ""},
        {"a new file in a folder whose name is not UTF-8", false,
         [](const fs::path& d) {
             // The bytes FF and FE occur in no UTF-8 text. Linux accepts them in a name, so the
             // path must reach the file system byte for byte; a conversion to text and back would
             // lead to another folder or to an error.
             fs::create_directory(d / "\xFF\xFE");
             return (d / "\xFF\xFE" / "out.txt").string();
         },
         0, ""},
        {"another user's link in a shared folder", true,
         [](const fs::path& d) {
             WriteFile(d / "victim.txt", "notes");
             PlantLink((d / "victim.txt").string(), d / "shared/out.txt");
             return (d / "shared/out.txt").string();
         },
         1, "not followed"},
        // Said as for a key written there, not as the system's "No such device or address".
        {"a socket", false,
         [](const fs::path& d) {
             // bind creates the file name, and closing the socket does not remove it, so a socket
             // without an owner process remains for the program to find. The path has to fit into
             // sun_path, which holds far less than an ordinary path may.
             const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = (d / "out.sock").string();
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
             EXPECT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(sock);
             return path;
         },
         1, "out.sock: cannot write: a socket is not written as a file"},
        {"another user's socket in a shared folder", true,
         [](const fs::path& d) {
             PlantSocket(d / "shared/out.txt");
             return (d / "shared/out.txt").string();
         },
         1, "another user's pipe, socket or device"},
    };
    // The reference for the rows that succeed: the same text and key, but through standard input
    // and output. Enciphering depends on nothing else, so the bytes in each output file have to
    // match it.
    const Result expected = RunCli({"encipher", "--key", m_key}, text);
    ASSERT_EQ(expected.status, 0) << expected.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.anotherUser != plantedByAnotherUser) continue;
        const fs::path dir = CaseFolder();
        WriteFile(dir / "in.txt", text);
        const std::string output = c.setUp(dir);
        const Result r =
            RunCli({"encipher", "--key", m_key, (dir / "in.txt").string(), "--output", output});
        if (c.status == 0) {
            EXPECT_EQ(r.status, 0) << r.err;
            // For the row whose output is the input itself, this also proves that the whole text
            // was read before the file was replaced. Truncating it first would leave nothing to
            // encipher.
            EXPECT_EQ(ReadFile(output), expected.out);
        } else {
            ExpectError(r, c.status, c.message);
            EXPECT_EQ(ReadFile(dir / "in.txt"), text);
        }
        EXPECT_EQ(ReadFile(m_key), m_keyBytes);
        // Only rows that plant a link make this file, so it is compared just where it exists.
        if (fs::exists(dir / "victim.txt")) {
            EXPECT_EQ(ReadFile(dir / "victim.txt"), "notes");
        }
        EXPECT_FALSE(HasTempFile(dir));
    }
    if (keyFd >= 0) ::close(keyFd);
}

// ---------------------------------------------------------------------------------------------
// Closed and failing standard streams

TEST_F(CliSafety, ClosedAndFailingStandardStreams) {
    // Both names are shared by all rows of this test. The input is only read, while the output is
    // removed before each run.
    const std::string in = (m_dir / "in.txt").string();
    const std::string out = (m_dir / "out.txt").string();
    WriteFile(in, "かな");
    const Result cipher = RunCli({"encipher", "--key", m_key, in});
    ASSERT_EQ(cipher.status, 0);
    RunOptions noInput, noOutput, fullOutput;
    noInput.closeStdin = true;
    noOutput.closeStdout = true;
    // /dev/full opens normally and then answers each write with ENOSPC, whose text is "No space
    // left on device". It stands in for a full disk without filling one, and the failure comes at
    // the write, not at the open.
    fullOutput.stdoutFile = "/dev/full";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        RunOptions options;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"input from a closed standard input",
         {"encipher", "--key", m_key, "--output", out},
         noInput,
         1,
         "standard input is closed"},
        {"an input file while standard input is closed",
         {"encipher", "--key", m_key, in, "--output", out},
         noInput,
         0,
         ""},
        {"output to a closed standard output",
         {"encipher", "--key", m_key, in},
         noOutput,
         1,
         "standard output is closed"},
        {"a key to a closed standard output", {"newkey", "-"}, noOutput, 1, "closed"},
        {"help to a closed standard output", {"--help"}, noOutput, 1, "closed"},
        {"help to a full disk", {"--help"}, fullOutput, 1, "No space left on device"},
        {"help of a command to a full disk",
         {"encipher", "--help"},
         fullOutput,
         1,
         "No space left on device"},
        {"version to a closed standard output", {"--version"}, noOutput, 1, "closed"},
        {"version to a full disk", {"--version"}, fullOutput, 1, "No space left on device"},
        {"checkkey to a full disk", {"checkkey", m_key}, fullOutput, 1, "No space left"},
        {"fingerprint to a full disk", {"fingerprint", m_key}, fullOutput, 1, "No space left"},
        {"fingerprint to a closed standard output",
         {"fingerprint", m_key},
         noOutput,
         1,
         "cannot write to standard output"},
        {"a conversion to a full disk",
         {"encipher", "--key", m_key, in},
         fullOutput,
         1,
         "No space left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier row wrote. Without this the successful row would leave its file
        // behind, and the later checks that no output exists would fail, or an old file could pass
        // for a new one.
        fs::remove(out);
        const Result r = RunCli(c.args, "", c.options);
        if (c.status == 0) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(ReadFile(out), cipher.out);
        } else {
            ExpectError(r, c.status, c.message);
            // A failed run must not leave an empty or partial output file, not even when the cause
            // is an input that was closed from the start.
            EXPECT_FALSE(fs::exists(out));
        }
        EXPECT_FALSE(HasTempFile(m_dir));
    }
}

// ---------------------------------------------------------------------------------------------
// Reading keys

TEST_F(CliSafety, KeysFromPipesThatNobodyWritesAreGivenUp) {
    const std::string fifo = (m_dir / "fifo.tbl").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = Clock::now();
    // All at once, so that the test waits once.
    Child check({"checkkey", fifo});
    Child fingerprint({"fingerprint", fifo});
    Child convert({"encipher", "--key", fifo, "--output", (m_dir / "out.txt").string()});
    // The three children wait side by side, so collecting them one after another takes about as
    // long as the slowest one and not the sum. The text for the conversion is handed over only
    // here, as the key has to be given up whether or not input is there.
    const Result checked = check.Finish();
    const Result printed = fingerprint.Finish();
    const Result converted = convert.Finish("text");
    const auto took = Clock::now() - start;
    ExpectError(checked, 1, fifo + ": nothing was written to the pipe within 3 seconds");
    // Both commands read the key in the same way and must report the failure in the same words.
    EXPECT_EQ(printed.err, checked.err);
    EXPECT_EQ(printed.status, 1);
    ExpectError(converted, 1, "gave up");
    // The lower bound shows that the program really waited for a writer, the upper one that it did
    // not hang. Both leave room around the 3 seconds in the message for process start and a busy
    // machine.
    EXPECT_GE(took, std::chrono::milliseconds(2500));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_FALSE(fs::exists(m_dir / "out.txt"));
}

TEST_F(CliSafety, KeysFromPipesWithAWriterAreRead) {
    const std::string fifo = (m_dir / "fifo.tbl").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CCodeTable table;
    ASSERT_TRUE(ReadKeyFile(m_key, table).ok());
    const std::string expected = KeyFingerprint(table);
    // With 0 ms the writer is about as early as the reader; with 500 ms the reader is already
    // waiting on an empty pipe and must go on waiting, well within its limit of 3 seconds.
    for (const auto delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(500)}) {
        for (const std::string command : {"checkkey", "fingerprint"}) {
            // Needs a thread of its own: RunCli returns only when the command has ended, and the
            // command ends only once the key was written. The thread uses delay and fifo by
            // reference and must be joined before the round ends, since destroying a joinable
            // thread terminates the program.
            std::thread writer([&] {
                std::this_thread::sleep_for(delay);
                WriteFile(fifo, m_keyBytes);
            });
            const Result r = RunCli({command, fifo});
            writer.join();
            EXPECT_EQ(r.status, 0) << command << ": " << r.err;
            // checkkey puts the path and a verdict before the fingerprint, while fingerprint
            // prints the bare value and a newline, fit for use in a script.
            EXPECT_EQ(r.out, command == "fingerprint"
                                 ? expected + "\n"
                                 : fifo + ": valid key, fingerprint " + expected + "\n");
        }
    }
}

TEST_F(CliSafety, KeysThatAreNoRegularFile) {
    // Reading /dev/null gives an empty file, which could be reported as a key of the wrong size.
    // The message has to say what stands at the path instead, and likewise for a folder.
    ExpectError(RunCli({"checkkey", "/dev/null"}), 1, "/dev/null: is a device");
    ExpectError(RunCli({"encipher", "--key", m_dir.string()}, "text"), 1, "is a folder");
}

TEST_F(CliSafety, CheckKeyTellsHowManyCharactersStayReadable) {
    CCodeTable table;
    ASSERT_TRUE(ReadKeyFile(m_key, table).ok());
    // A key without fixed points says nothing of them.
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k) {
        // A fixed point trades its cipher value with the next pair, the last one with the first: k
        // = 5 trades with 6, k = 95 with (95 + 1) % 96 = 0. As the values are distinct, neither of
        // the two is fixed afterwards, and the table still maps each character to a different one.
        if (table.m_bytePairs[k].cipher != table.m_bytePairs[k].plain) continue;
        std::swap(table.m_bytePairs[k].cipher, table.m_bytePairs[(k + 1) % 96].cipher);
    }
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k) {
        if (table.m_wordPairs[k].cipher != table.m_wordPairs[k].plain) continue;
        std::swap(table.m_wordPairs[k].cipher, table.m_wordPairs[(k + 1) % 278].cipher);
    }
    ASSERT_EQ(CountFixedPoints(table), 0);
    const std::string path = (m_dir / "k.tbl").string();
    ASSERT_TRUE(WriteKeyFile(path, table).ok());
    Result r = RunCli({"checkkey", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, path + ": valid key, fingerprint " + KeyFingerprint(table) + "\n");

    // Three that stay.
    for (const int k : {0, 50}) {
        // To fix pair k, the pair that now yields its plain value is first given k's old cipher
        // value, and only then does k take its own plain value. Done in this order no cipher value
        // is lost or used twice, and WriteKeyFile still gets a valid table.
        const std::uint8_t plain = table.m_bytePairs[k].plain;
        for (auto& pair : table.m_bytePairs)
            if (pair.cipher == plain) pair.cipher = table.m_bytePairs[k].cipher;
        table.m_bytePairs[k].cipher = plain;
    }
    const std::uint32_t plain = table.m_wordPairs[200].plain;
    for (auto& pair : table.m_wordPairs)
        if (pair.cipher == plain) pair.cipher = table.m_wordPairs[200].cipher;
    table.m_wordPairs[200].cipher = plain;
    const int fixed = CountFixedPoints(table);
    // May be more than 3. If pair j had k's plain value as cipher and k had j's, fixing k hands j
    // its own value back and fixes it too. The count is therefore taken from the table, not
    // assumed.
    ASSERT_GE(fixed, 3);
    ASSERT_TRUE(WriteKeyFile(path, table).ok());
    r = RunCli({"checkkey", path});
    EXPECT_EQ(r.status, 0);
    // The total of 374 is the 96 byte pairs and the 278 word pairs together.
    EXPECT_EQ(r.out, path + ": valid key, fingerprint " + KeyFingerprint(table) + "; " +
                         std::to_string(fixed) +
                         " of its 374 characters map to themselves and stay readable\n");

    // Every one: loud, and not a usable key.
    for (auto& pair : table.m_bytePairs) pair.cipher = pair.plain;
    for (auto& pair : table.m_wordPairs) pair.cipher = pair.plain;
    ASSERT_TRUE(WriteKeyFile(path, table).ok());
    r = RunCli({"checkkey", path});
    ExpectError(r, 1, "WARNING: " + path + " maps every character to itself");
    // Nothing may stand on standard output, so that a script reading it cannot take this key for a
    // valid one.
    EXPECT_EQ(r.out, "");
    // Such a key still names itself, on standard output alone; the warning stands beside it.
    const Result printed = RunCli({"fingerprint", path});
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(printed.out, KeyFingerprint(table) + "\n");
    EXPECT_EQ(printed.err, r.err);
}

// ---------------------------------------------------------------------------------------------
// Kills at random moments

// After any kill, the target is the old file or a whole new one, and no other file is left:
// the writes go to unnamed files that vanish with the process. A replace needs a name for an
// instant, between linking the finished file and renaming it over the target; SIGKILL there
// leaves that one file, whole and private, which is counted rather than failed.
TEST_F(CliSafety, KillsAtRandomMomentsLeaveTheOldFileOrTheNewOne) {
    // A long input keeps the conversion busy for a while, so that kills can fall during reading,
    // enciphering and writing. The uninterrupted result is the only new content an output file may
    // hold later.
    const std::string input(600 * 1024, 'a');
    const Result cipher = RunCli({"encipher", "--key", m_key, "--encoding", "cp932"}, input);
    ASSERT_EQ(cipher.status, 0);
    struct Scenario {
        const char* name;
        bool replace;  // an old file stands at the name
        bool convert;  // --output of a conversion, else newkey
        bool named;    // the temporary files of file systems without unnamed ones
    };
    const Scenario scenarios[] = {
        {"newkey", false, false, false},
        {"newkey --force", true, false, false},
        {"encipher --output", true, true, false},
        {"newkey, named", false, false, true},
        {"newkey --force, named", true, false, true},
        {"encipher --output, named", true, true, true},
    };
    // How long an uninterrupted run takes, so that the kills fall across the whole of one.
    const auto argsOf = [&](const Scenario& s, const fs::path& target) {
        std::vector<std::string> args =
            s.convert
                ? std::vector<std::string>{"encipher", "--key",    m_key,          "--encoding",
                                           "cp932",    "--output", target.string()}
                : std::vector<std::string>{"newkey", target.string()};
        if (s.replace && !s.convert) args.insert(args.begin() + 1, "--force");
        return args;
    };
    // One time per scenario, in the order of the array, as the kill loop looks it up by position.
    // The named scenarios set the variable here too, because they take another path whose duration
    // may differ. A quarter is added on top: a run of 8000 microseconds gives a span of 10000.
    std::vector<int> spanUs;
    for (const Scenario& s : scenarios) {
        const fs::path dir = m_dir / "timing";
        fs::remove_all(dir);
        fs::create_directory(dir);
        const fs::path target = dir / "target";
        if (s.replace) WriteFile(target, "old");
        RunOptions options;
        if (s.named) options.environment.push_back("KAKUREN_NO_O_TMPFILE=1");
        const auto start = Clock::now();
        const Result r = RunCli(argsOf(s, target), s.convert ? input : "", options);
        ASSERT_EQ(r.status, 0) << r.err;
        spanUs.push_back(static_cast<int>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() *
            5 / 4));
    }
    // Kills are counted, not timed, so that a busy machine makes as many as an idle one. The
    // span the moments fall in widens while no kill has come after the commit and narrows while
    // none has come before it: a run slower or faster than the measured one still meets both.
    constexpr int kKills = 60, kMostKills = 600;
    std::mt19937 random(2024);
    int runs = 0, strays = 0, oldLeft = 0, newLeft = 0;
    double stretch = 1.0;
    // One pass makes 15 kills: three scenarios with all three signals and three with two. Four
    // passes reach the 60, and if one side is still missing, passes go on up to 600. The condition
    // is looked at between passes, so each scenario gets equally many kills.
    while (runs < kKills || ((oldLeft == 0 || newLeft == 0) && runs < kMostKills)) {
        // Each kill counts for one side, so after the first pass at most one of these two lines
        // applies. The limits of 64 and 1/64 keep the span from growing into long sleeps or
        // shrinking to nothing.
        if (runs > 0 && newLeft == 0) stretch = std::min(stretch * 2, 64.0);
        if (runs > 0 && oldLeft == 0) stretch = std::max(stretch / 2, 1.0 / 64);
        for (const Scenario& s : scenarios) {
            for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
                // A named file cannot survive SIGKILL; that is what the unnamed ones are for.
                if (s.named && signal == SIGKILL) continue;
                SCOPED_TRACE(std::string(s.name) + ", signal " + std::to_string(signal));
                const fs::path dir = m_dir / "kill";
                fs::remove_all(dir);
                fs::create_directory(dir);
                const fs::path target = dir / (s.convert ? "out.txt" : "CODE.TBL");
                const std::string old = s.convert ? "the old content" : m_keyBytes;
                if (s.replace) WriteFile(target, old);
                RunOptions options;
                if (s.named) options.environment.push_back("KAKUREN_NO_O_TMPFILE=1");
                // Taken before the child starts, so that starting it and feeding it use up part of
                // the chosen delay, as they did in the timed run. If the moment has passed by
                // then, sleep_until returns at once and the kill follows directly.
                const auto start = Clock::now();
                Child child(argsOf(s, target), options);
                if (s.convert) child.Feed(input);
                const int span =
                    static_cast<int>(spanUs[static_cast<std::size_t>(&s - scenarios)] * stretch);
                std::this_thread::sleep_until(
                    start +
                    std::chrono::microseconds(std::uniform_int_distribution<int>(0, span)(random)));
                child.Kill(signal);
                ++runs;

                std::set<std::string> names = Names(dir);
                for (auto it = names.begin(); it != names.end();) {
                    // Only SIGKILL during a replace without named files may leave such a copy.
                    // With SIGTERM or SIGINT, or where no old file stood, the name stays in the
                    // set and the comparison below fails.
                    const bool stray = it->rfind(".kakuren-", 0) == 0 && signal == SIGKILL &&
                                       s.replace && !s.named;
                    if (!stray) {
                        ++it;
                        continue;
                    }
                    ++strays;
                    const fs::path path = dir / *it;
                    // A copy of a conversion must already carry the mode of the file it was about
                    // to replace, and a key must be private from the moment it has a name.
                    // Otherwise the rename would expose it, or change the mode of the output.
                    EXPECT_EQ(ModeOf(path), s.convert ? ModeOf(target) : 0600u);
                    EXPECT_EQ(ReadFile(path), s.convert ? cipher.out : ReadFile(path));
                    if (!s.convert) {
                        EXPECT_TRUE(IsValidKey(ReadFile(path)));
                    }
                    it = names.erase(it);
                }
                if (!s.replace && names.empty()) {  // killed before the key was whole
                    ++oldLeft;
                    continue;
                }
                // For a replace this also fails on an empty folder: the old file must never be
                // gone, not even for a moment, before the new one takes its name.
                ASSERT_EQ(names, std::set<std::string>{target.filename()});
                const std::string now = ReadFile(target);
                // Where newkey found no file, old still holds the fixture's key. A new key differs
                // from it, so the run counts as a new file.
                ++(now == old ? oldLeft : newLeft);
                if (s.convert) {
                    // Nothing between the two is allowed. A partly written output would equal
                    // neither, and its size in the message tells how far the write had come.
                    EXPECT_TRUE(now == old || now == cipher.out) << now.size() << " bytes";
                } else {
                    EXPECT_TRUE(now == old || IsValidKey(now));
                    if (now != old) {
                        EXPECT_EQ(ModeOf(target), 0600u);
                    }
                }
            }
        }
    }
    // The first two numbers add up to the kills, as each one ends in the old or the new state.
    // Named copies are counted on top and may accompany either.
    std::printf("%d kills: %d left the old state, %d the new file, %d a named copy\n", runs,
                oldLeft, newLeft, strays);
    // The moments fall on both sides of the commit, or the test proves little.
    EXPECT_GT(oldLeft, 0);
    EXPECT_GT(newLeft, 0);
}

// ---------------------------------------------------------------------------------------------
// The key kept from text and from other users

// A key that came through a pipe has no file to compare the output with: an output that holds
// a key file is never replaced by text, whichever key it is.
TEST_F(CliSafety, AKeyFromAPipeIsNeverOverwrittenByText) {
    const std::string plain = (m_dir / "plain.txt").string();
    WriteFile(plain, "ひみつの手紙");
    const std::string fifo = (m_dir / "key.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The write waits for a reader, so it has to run beside the command that reads the pipe. It is
    // joined before the checks, when the command has ended.
    std::thread writer([&] { WriteFile(fifo, m_keyBytes); });
    const Result fromFifo = RunCli({"encipher", "-k", fifo, plain, "-o", m_key});
    writer.join();
    ExpectError(fromFifo, 1, "holds a key file");
    EXPECT_EQ(ReadFile(m_key), m_keyBytes);

    // cat key.tbl | kakuren-cli encipher -k - plain.txt -o key.tbl
    const Result fromStdin = RunCli({"encipher", "-k", "-", plain, "-o", m_key}, m_keyBytes);
    // Here the key has not even a path, so the refusal can rest only on what the output file
    // holds.
    ExpectError(fromStdin, 1, "holds a key file");
    EXPECT_EQ(ReadFile(m_key), m_keyBytes);

    // The same pipe-fed key writes any other output.
    const std::string out = (m_dir / "out.txt").string();
    // An ordinary text stands at the output, which shows that the refusal depends on content and
    // not on the mere existence of a file. The result must also equal a run with the same key read
    // from its file.
    WriteFile(out, "an older cipher text");
    const Result elsewhere = RunCli({"encipher", "-k", "-", plain, "-o", out}, m_keyBytes);
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
    EXPECT_EQ(ReadFile(out), RunCli({"encipher", "-k", m_key, plain}).out);
    EXPECT_FALSE(HasTempFile(m_dir));
}

TEST_F(CliSafety, KeyFromStandardInput) {
    const Result checked = RunCli({"checkkey", "-"}, m_keyBytes);
    EXPECT_EQ(checked.status, 0) << checked.err;
    // rfind with position 0 matches only at the very start, which makes this a test for a prefix.
    // The fingerprint after it differs from run to run.
    EXPECT_EQ(checked.out.rfind("standard input: valid key, fingerprint ", 0), 0u) << checked.out;
    // The text cannot come from there too.
    ExpectError(RunCli({"encipher", "-k", "-"}, m_keyBytes), 2, "standard input");
}

// newkey - > FILE: the shell made FILE with the umask's mode; the key makes it private. A file
// of another user's gets no key.
TEST_F(CliSafety, NewKeyToStandardOutputMakesTheFilePrivate) {
    const std::string file = (m_dir / "k.tbl").string();
    // The file exists beforehand and is readable by others, as a shell would leave it under a
    // common umask. The program gets it as an open descriptor, so it has to narrow the mode on
    // that and cannot choose it when creating the file.
    WriteFile(file, "");
    ::chmod(file.c_str(), 0644);
    RunOptions options;
    options.stdoutFile = file;
    const Result r = RunCli({"newkey", "-"}, "", options);
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 1208);

    SkipUnlessAnotherUser();
    const std::string theirs = (m_dir / "theirs.tbl").string();
    // The mode is opened up while the file is still ours, then the file is given away. Everyone
    // may write it, so it is the owner that must stop the key and not a failing open.
    WriteFile(theirs, "");
    ::chmod(theirs.c_str(), 0666);
    GiveToAnotherUser(theirs);
    options.stdoutFile = theirs;
    ExpectError(RunCli({"newkey", "-"}, "", options), 1, "another user's file");
    EXPECT_EQ(ReadFile(theirs), "");
}

// Another user's pipe planted where a key or a text is written receives nothing.
TEST_F(CliSafety, PlantedPipesReceiveNothing) {
    SkipUnlessAnotherUser();
    const fs::path dir = CaseFolder();
    const std::string planted = (dir / "shared/k.tbl").string();
    PlantFifo(planted);
    // The expected words name the owner. For a pipe of our own the complaint is that nobody reads
    // it; for a planted one a waiting reader must make no difference. --force does not help
    // either.
    ExpectError(RunCli({"newkey", "--force", planted}), 1, "another user owns");
    const std::string plain = (m_dir / "plain.txt").string();
    WriteFile(plain, "ひみつ");
    ExpectError(RunCli({"decipher", "-k", m_key, plain, "-o", planted}), 1, "another user's pipe");
}

// A newline in a file name cannot forge a line of its own in a message.
TEST_F(CliSafety, ControlCharactersInNamesAreEscaped) {
    const Result r = RunCli({"checkkey", (m_dir / "no\nsuch: valid key").string()});
    EXPECT_EQ(r.status, 1);
    // The one newline allowed is the end of the message itself. Printed raw, the name would add a
    // second and let the rest of it look like a separate verdict of checkkey.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("no\\nsuch"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kakuren
