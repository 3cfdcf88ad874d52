// newkey --passphrase, run as a child process: from a file, from a pipe, and typed at a
// terminal (a pseudo-terminal of the test's own), where the echo must be off and come back on
// every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CliSupport.h"
#include "core/CodeTable.h"
#include "core/PassphraseKey.h"
#include "keyfile/Fingerprint.h"
#include "keyfile/KeyFile.h"
#include "tests/support/TempFolder.h"

namespace kakuren {
namespace {

using namespace test;

// The key file the library makes of a phrase, as the window writes it.
std::string KeyFileOf(const std::string& phrase) {
    // EXPECT and not ASSERT: an ASSERT returns without a value, which a function returning a
    // string can't do.
    CCodeTable table;
    EXPECT_EQ(KeyFromPassphrase(phrase, table), PassphraseStatus::Ok);
    const KeyBytes bytes = EncodeKey(table);
    return std::string(bytes.begin(), bytes.end());
}

// Decodes the bytes into a table first, so the fingerprint is that of the key stored in them.
std::string FingerprintOfFile(const std::string& keyFile) {
    CCodeTable table;
    DecodeKey(reinterpret_cast<const std::uint8_t*>(keyFile.data()), keyFile.size(), table);
    return KeyFingerprint(table);
}

// The messages are compared word for word, so the children must not follow the locale of whoever
// runs the tests.
RunOptions English() {
    RunOptions options;
    options.environment = {"LANG=C", "LC_ALL=", "LANGUAGE="};
    return options;
}
const RunOptions kEnglish = English();

class CliPassphrase : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_folder.file(name); }

    // Each test gets a fixture object of its own, and with it a folder of its own, so the same
    // file names can be used in several tests.
    test::TempFolder m_folder;
};

// Exactly one line end at the end of a file or a pipe is not part of the phrase.
TEST_F(CliPassphrase, FileAndPipeGiveTheLibrarysKey) {
    const std::string phrase = "山の上の古い寺で、三時に会いましょう";
    const std::string expected = KeyFileOf(phrase);
    // The literal pins how a phrase becomes a key. Comparing the program with the library alone
    // would still pass if both changed together, though users' phrases would then give other keys.
    ASSERT_EQ(FingerprintOfFile(expected), "27DD-BD0A-A94E-AE55-B7BB");
    const struct {
        std::string content;
        bool throughPipe;
    } cases[] = {{phrase, false}, {phrase + "\n", false}, {phrase + "\r\n", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // A new name for each case (key0.tbl, key1.tbl, key2.tbl), so no case can pass on the file
        // an earlier one wrote.
        const std::string key = Path("key" + std::to_string(n++) + ".tbl");
        Result r;
        if (c.throughPipe) {
            // "-" in the phrase's place means standard input, which RunCli fills with the content.
            r = RunCli({"newkey", "--passphrase", "-", key}, c.content, kEnglish);
        } else {
            WriteFile(Path("phrase.txt"), c.content);
            r = RunCli({"newkey", "-p", Path("phrase.txt"), key}, "", kEnglish);
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "fingerprint 27DD-BD0A-A94E-AE55-B7BB\n");
        EXPECT_EQ(ReadFile(key), expected);
        struct stat st {};
        ASSERT_EQ(::stat(key.c_str(), &st), 0);
        // The mask drops the file type and keeps the permission and special bits: the owner may
        // read and write, and nobody else has access.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    // A second line end is the phrase's own.
    WriteFile(Path("phrase.txt"), "abc\n\n");
    // One of the two line ends is taken off, so the phrase is "abc\n" and not "abc".
    ASSERT_EQ(RunCli({"newkey", "-p", Path("phrase.txt"), Path("two.tbl")}).status, 0);
    EXPECT_EQ(ReadFile(Path("two.tbl")), KeyFileOf("abc\n"));
}

// To standard output, the key alone goes there and the fingerprint beside it.
TEST_F(CliPassphrase, KeyToStandardOutput) {
    const Result r = RunCli({"newkey", "-p", "-", "-"}, "カクレン1号\n", kEnglish);
    ASSERT_EQ(r.status, 0) << r.err;
    // Compared whole: a single byte of message mixed into standard output would spoil the key for
    // whoever reads it.
    EXPECT_EQ(r.out, KeyFileOf("カクレン1号"));
    EXPECT_EQ(r.err, "kakuren-cli: fingerprint 7C53-9210-7115-1EAD-152F\n");
}

TEST_F(CliPassphrase, RefusedPhrasesMakeNoKey) {
    // "\r\n" is empty once its line end is taken off. The third phrase is one byte over the limit,
    // the fourth far over it. In the last, \xE9 begins a longer UTF-8 sequence, but a line end
    // follows it.
    const struct {
        std::string content;
        std::string message;
    } cases[] = {
        {"", "the phrase is empty"},
        {"\r\n", "the phrase is empty"},
        {std::string(PASSPHRASE_MAX_BYTES + 1, 'a'), "longer than 1024 bytes"},
        {std::string(5000, 'a') + "\n", "longer than 1024 bytes"},
        {"caf\xE9\n", "not UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        WriteFile(Path("phrase.txt"), c.content);
        ExpectError(RunCli({"newkey", "-p", Path("phrase.txt"), Path("key.tbl")}, "", kEnglish), 1,
                    c.message);
        // No case may leave a key behind, which is also why all of them can use the same name.
        EXPECT_FALSE(fs::exists(Path("key.tbl")));
    }
    ExpectError(RunCli({"newkey", "-p", Path("none.txt"), Path("key.tbl")}, "", kEnglish), 1,
                Path("none.txt") + ": cannot open");
    ExpectError(RunCli({"newkey", "-p", m_folder.path().string(), Path("key.tbl")}, "", kEnglish),
                1, "is not a regular file or a pipe");
    // A copy, because kEnglish is shared by the other tests and constant.
    RunOptions closed = kEnglish;
    closed.closeStdin = true;
    ExpectError(RunCli({"newkey", "-p", "-", Path("key.tbl")}, "", closed), 1,
                "standard input is closed");
    EXPECT_FALSE(fs::exists(Path("key.tbl")));
}

// ---------------------------------------------------------------------------------------------
// At a terminal

// kakuren-cli on a pseudo-terminal of its own, as a shell would start it there.
class TerminalChild {
public:
    // Everything the child needs is built before the fork, so that between fork and exec it makes
    // only plain system calls. Throws when the terminal or the process can't be had.
    explicit TerminalChild(const std::vector<std::string>& args) {
        // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal, and
        // O_CLOEXEC keeps this end out of the child program.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            throw std::runtime_error("pseudo-terminal");
        // ptsname returns a buffer that a later call may overwrite, hence the copy. The slave can
        // be opened only after grantpt and unlockpt.
        const std::string slaveName = ::ptsname(m_master);
        // Held open here too, so that the terminal's settings can be read after the end.
        m_slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave < 0) throw std::runtime_error("pseudo-terminal");
        std::vector<char*> argv{const_cast<char*>(kCli)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env = {"LANG=C", "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        // Pointers are taken only once env is complete; adding a string later could move the
        // others and leave them dangling.
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid < 0) throw std::runtime_error("fork");
        // A new session comes first, because only a session leader can take a controlling
        // terminal. SIGINT goes back to its default since an ignored signal stays ignored across
        // exec.
        if (m_pid == 0) {
            ::setsid();
            const int tty = ::open(slaveName.c_str(), O_RDWR);
            ::ioctl(tty, TIOCSCTTY, 0);
            for (int fd = 0; fd <= 2; ++fd) ::dup2(tty, fd);
            ::signal(SIGINT, SIG_DFL);
            ::execve(kCli, argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~TerminalChild() {
        // Wait sets m_pid to -1. Without this check a child already reaped would lead to kill(-1),
        // which signals every process the user may signal.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        ::close(m_master);
        ::close(m_slave);
    }

    // Reads what the terminal shows until `text` has appeared; false if the program ended first.
    bool WaitFor(const std::string& text) {
        // Searches all that was shown since the start, so text that has already appeared is found
        // at once; successive prompts need different words.
        while (m_shown.find(text) == std::string::npos) {
            pollfd p{m_master, POLLIN, 0};
            // Gives up after 30 seconds of silence. As m_slave holds the terminal open, the
            // child's end alone does not hang up this side.
            if (::poll(&p, 1, 30000) <= 0) return false;
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) return false;
            m_shown.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    void Type(const std::string& text) {
        // A failed ASSERT here leaves only Type; the calling test runs on.
        ASSERT_EQ(::write(m_master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    bool Echoes() const {
        // The settings belong to the terminal and not to a process, so m_slave shows what the
        // child set, even after it has ended.
        termios t{};
        ::tcgetattr(m_slave, &t);
        return (t.c_lflag & ECHO) != 0;
    }
    // The exit status, or 128 + the signal; what the terminal showed is in shown() after.
    int Wait() {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The process number may be used again once reaped, so it is forgotten; pid() is of use
        // only before Wait.
        m_pid = -1;
        for (;;) {  // the rest of what it wrote
            pollfd p{m_master, POLLIN, 0};
            // No waiting: with m_slave open, a read on an empty terminal would block for good
            // instead of reporting the end.
            if (::poll(&p, 1, 0) <= 0) break;
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) break;
            m_shown.append(buffer, static_cast<std::size_t>(n));
        }
        // As a shell counts it: a program ended by SIGINT (2) gives 130.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid() const { return m_pid; }
    const std::string& shown() const { return m_shown; }

private:
    int m_master = -1;
    int m_slave = -1;
    pid_t m_pid = -1;
    std::string m_shown;
};

TEST_F(CliPassphrase, TypedTwiceWithoutEcho) {
    const std::string phrase = "correct horse battery staple";
    TerminalChild child({"newkey", "--passphrase", "-", Path("key.tbl")});
    // The prompt is the sign that the program is ready; looking at the echo or typing earlier
    // would race with its start.
    ASSERT_TRUE(child.WaitFor("Phrase: "));
    EXPECT_FALSE(child.Echoes());
    child.Type(phrase + "\n");
    ASSERT_TRUE(child.WaitFor("again: "));
    child.Type(phrase + "\n");
    EXPECT_EQ(child.Wait(), 0) << child.shown();
    EXPECT_TRUE(child.Echoes());
    // A single word of the phrase is enough to show that it was echoed at either prompt.
    EXPECT_EQ(child.shown().find("horse"), std::string::npos) << child.shown();
    EXPECT_NE(child.shown().find("fingerprint CB78-E31C-4686-2037-E996"), std::string::npos);
    EXPECT_EQ(ReadFile(Path("key.tbl")), KeyFileOf(phrase));
}

TEST_F(CliPassphrase, TypedPhrasesThatDifferOrEndMakeNoKey) {
    {
        TerminalChild child({"newkey", "-p", "-", Path("key.tbl")});
        ASSERT_TRUE(child.WaitFor("Phrase: "));
        child.Type("one phrase\n");
        ASSERT_TRUE(child.WaitFor("again: "));
        child.Type("another phrase\n");
        EXPECT_EQ(child.Wait(), 1);
        EXPECT_NE(child.shown().find("the two phrases differ"), std::string::npos);
        EXPECT_TRUE(child.Echoes());
    }
    {
        TerminalChild child({"newkey", "-p", "-", Path("key.tbl")});
        ASSERT_TRUE(child.WaitFor("Phrase: "));
        // At the start of a line the terminal turns this into a read of zero bytes, so the program
        // sees the end of input with no phrase.
        child.Type("\x04");  // Ctrl+D: the end of input
        EXPECT_EQ(child.Wait(), 1);
        EXPECT_NE(child.shown().find("no phrase was typed"), std::string::npos);
        EXPECT_TRUE(child.Echoes());
    }
    EXPECT_FALSE(fs::exists(Path("key.tbl")));
}

TEST_F(CliPassphrase, SignalsAtThePromptGiveTheEchoBack) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        TerminalChild child({"newkey", "-p", "-", Path("key.tbl")});
        ASSERT_TRUE(child.WaitFor("Phrase: "));
        // With no line end, the terminal holds the text back and the program is still waiting in
        // its prompt when the signal comes.
        child.Type("half a phr");
        ASSERT_FALSE(child.Echoes());
        ::kill(child.pid(), signal);
        // Wait gives the same number whether the program died of the signal or exited with 128
        // plus it, so either passes: 130 for SIGINT, 143 for SIGTERM.
        EXPECT_EQ(child.Wait(), 128 + signal);
        EXPECT_TRUE(child.Echoes());
    }
    // Checked once after all four signals, as none of the runs may write the key.
    EXPECT_FALSE(fs::exists(Path("key.tbl")));
}

}  // namespace
}  // namespace kakuren
