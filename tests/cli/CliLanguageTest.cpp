// kakuren-cli speaks the user's language: Japanese under a Japanese locale, English under C.
// The Japanese locale is generated for the test when the machine lacks it.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CliSupport.h"

namespace kakuren {
namespace {

using namespace test;

// The locale is looked for or generated once for the suite. Each test then either skips or passes
// the result to its children through In.
class CliLanguage : public ::testing::Test {
protected:
    // Where ja_JP.UTF-8 was generated (LOCPATH for the children), empty when the system has it;
    // s_missing says why neither worked.
    static inline std::string s_localePath;
    static inline std::string s_missing;

    static void SetUpTestSuite() {
        // newlocale only asks whether the locale can be loaded; the test process's own locale
        // stays as it is.
        if (locale_t ja = ::newlocale(LC_ALL_MASK, "ja_JP.UTF-8", nullptr)) {
            ::freelocale(ja);
            return;
        }
        // mkdtemp replaces the X's in this string itself, so folder holds the real name
        // afterwards.
        std::string folder = (fs::temp_directory_path() / "kakuren-locale-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) {
            s_missing = "no temporary folder";
            return;
        }
        // The C library looks under LOCPATH for a folder named like the locale, so this name must
        // match the LANG value the tests pass.
        const std::string target = folder + "/ja_JP.UTF-8";
        const pid_t pid = ::fork();
        // The child must leave by exec or _exit; if it returned from here, a second copy of the
        // test program would go on running the suite.
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("localedef", "localedef", "-i", "ja_JP", "-f", "UTF-8", target.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = -1;
        if (pid > 0) ::waitpid(pid, &status, 0);
        // localedef says 1 for warnings with the locale still written.
        if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) > 1 || !fs::exists(target)) {
            // A localedef that can't be started ends up here too, since the child then exits with
            // 127, which is above 1.
            s_missing = "ja_JP.UTF-8 is not installed and localedef could not generate it";
            fs::remove_all(folder);
            return;
        }
        // Set only once the locale exists, so TearDownTestSuite has a folder to remove only after
        // success; the failing path above removes its own.
        s_localePath = folder;
    }
    static void TearDownTestSuite() {
        if (!s_localePath.empty()) fs::remove_all(s_localePath);
    }

    void SetUp() override {
        // A skip in SetUp keeps the test's body from running, so a machine without the locale
        // reports a skip and not a failure.
        if (!s_missing.empty()) GTEST_SKIP() << s_missing;
    }

    static RunOptions In(const std::string& lang) {
        RunOptions options;
        // Empty LC_ALL and LC_MESSAGES count as unset, which leaves LANG to decide. LANGUAGE is
        // emptied because it would outrank LANG in choosing a translation.
        options.environment = {"LANG=" + lang, "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=",
                               "KAKUREN_LOCALEDIR=" KAKUREN_BUILD_LOCALEDIR};
        if (!s_localePath.empty()) options.environment.push_back("LOCPATH=" + s_localePath);
        return options;
    }
};

TEST_F(CliLanguage, UsageErrorsInTheUsersLanguage) {
    const struct {
        std::vector<std::string> args;
        std::string japanese;
        std::string english;
    } cases[] = {
        {{"bogus"}, "知らないコマンドです: 'bogus'", "unknown command 'bogus'"},
        {{"encipher", "--bogus"},
         "知らないオプションです: '--bogus'",
         "unrecognized option '--bogus'"},
        {{"checkkey", "-f", "k"},
         "オプション --force は checkkey には使えません",
         "option --force does not go with checkkey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        const Result ja = RunCli(c.args, "", In("ja_JP.UTF-8"));
        EXPECT_EQ(ja.status, 2);
        // The whole error output is compared, so an extra line, or one in the other language,
        // fails the test.
        EXPECT_EQ(ja.err,
                  "kakuren-cli: " + c.japanese + "\n'kakuren-cli --help' で使い方を表示します。\n");
        const Result en = RunCli(c.args, "", In("C"));
        EXPECT_EQ(en.status, 2);
        EXPECT_EQ(en.err, "kakuren-cli: " + c.english + "\nTry 'kakuren-cli --help'.\n");
    }
}

TEST_F(CliLanguage, MissingKeyInTheUsersLanguage) {
    const std::string key = (fs::temp_directory_path() / "kakuren-no-such-key.tbl").string();
    // The name is fixed and the folder is shared with other programs, so the test first makes sure
    // that nothing lies there.
    ASSERT_FALSE(fs::exists(key));
    const Result ja = RunCli({"encipher", "--key", key}, "かな", In("ja_JP.UTF-8"));
    EXPECT_EQ(ja.status, 1);
    // The reason after it is the C library's, in its own words.
    EXPECT_EQ(ja.err.rfind("kakuren-cli: " + key + ": 開けません: ", 0), 0u) << ja.err;
    const Result en = RunCli({"encipher", "--key", key}, "かな", In("C"));
    EXPECT_EQ(en.status, 1);
    // Under C the library's reason is known too, so here the message is compared to its end.
    EXPECT_EQ(en.err, "kakuren-cli: " + key + ": cannot open: No such file or directory\n");
}

TEST_F(CliLanguage, HelpInTheUsersLanguage) {
    const Result ja = RunCli({"--help"}, "", In("ja_JP.UTF-8"));
    EXPECT_EQ(ja.status, 0);
    // rfind from position 0 can match only at the very start, so the usage heading must open the
    // output.
    EXPECT_EQ(ja.out.rfind("使い方:\n", 0), 0u) << ja.out;
    EXPECT_NE(ja.out.find("あいことばを当てた人は"), std::string::npos);
    const Result en = RunCli({"--help"}, "", In("C"));
    EXPECT_EQ(en.out.rfind("Usage:\n", 0), 0u) << en.out;
    // A locale without a translation is English too.
    const Result other = RunCli({"--help"}, "", In("C.UTF-8"));
    EXPECT_EQ(other.out, en.out);
}

}  // namespace
}  // namespace kakuren
