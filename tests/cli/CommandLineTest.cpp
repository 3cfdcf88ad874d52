// kakuren-cli's command line, parsed in-process: every way of writing a command, and every
// usage error with the message that says it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/CommandLine.h"

namespace kakuren::cli {

// Failures show the options in full.
void PrintTo(const Options& o, std::ostream* out) {
    *out << "{command " << static_cast<int>(o.command) << ", key '" << o.key << "', encoding "
         << static_cast<int>(o.encoding) << ", input '" << o.input << "', output '" << o.output
         << "', file '" << o.file << "', force " << o.force << ", passphrase '" << o.passphrase
         << "'}";
}

namespace {

using Args = std::vector<std::string>;

// Quotes each argument, so that an empty one or one with spaces stays visible in the trace:
// {"encipher", "-k", ""} becomes 'encipher' '-k' ''.
std::string Line(const Args& args) {
    std::string line;
    for (const auto& a : args) line += "'" + a + "' ";
    return line;
}

// The parse, with what getopt printed on standard error meanwhile.
struct Parsed {
    // Holds either the options or the error. The tests ask holds_alternative before they call
    // std::get, which throws when the other alternative is held.
    std::variant<Options, UsageError> result;
    // Kept apart from the result so that a test can check both the error it got back and that
    // standard error stayed empty.
    std::string printed;
};

// The capture starts before the parse and is read back after it, which also ends it. GoogleTest
// allows one capture of standard error at a time, so the two calls must stay paired, with no early
// return between them.
Parsed Parse(const Args& args) {
    testing::internal::CaptureStderr();
    auto result = ParseCommandLine(args);
    return {std::move(result), testing::internal::GetCapturedStderr()};
}

// Builds the expected options of encipher and decipher. The default arguments are what the parser
// must fill in when the line says nothing: standard input, standard output and UTF-8. So
// Convert(E, "k") is the answer to {"encipher", "--key", "k"}. The fields not named here keep the
// defaults of Options.
Options Convert(Command command, std::string key, std::string input = "-", std::string output = "-",
                Encoding encoding = Encoding::Utf8) {
    return {.command = command,
            .key = std::move(key),
            .encoding = encoding,
            .input = std::move(input),
            .output = std::move(output)};
}

// The counterpart of Convert for the commands that work on a single file. Key, input, output and
// encoding are left at the defaults of Options. Rows with a passphrase spell their options out,
// since there is no parameter for it here.
Options OnFile(Command command, std::string file, bool force = false) {
    return {.command = command, .file = std::move(file), .force = force};
}

constexpr auto E = Command::Encipher;
constexpr auto D = Command::Decipher;

// Each row pairs a command line with the options it must give, and different spellings share one
// expected value: "-kk", "-k k", "--key=k" and "--ke k" all give the key "k". In "-kk" the first k
// is the option and the second its value. The help rows carry what would otherwise be an error:
// {"checkkey", "-h", "a", "b"} names two files and must still give Help.
TEST(CommandLine, ParsesEveryWayOfWritingACommand) {
    struct Case {
        Args args;
        Options expected;
    };
    // Two rows with "--" differ in what it means. After --output it is taken as the value, so it
    // does not end the options and "in" is still the input. In {"-k", "k", "--", "decipher", "-"}
    // it does end them, and the first argument after it is the command. "-o -" must equal no -o at
    // all, because "-" is the default output.
    const std::vector<Case> cases = {
        // Long and short options, with the value apart or joined.
        {{"encipher", "--key", "k"}, Convert(E, "k")},
        {{"decipher", "-k", "k", "in"}, Convert(D, "k", "in")},
        {{"encipher", "--key=k", "--output=o", "--encoding=cp932"},
         Convert(E, "k", "-", "o", Encoding::Cp932)},
        {{"encipher", "-kk", "-oo", "-ecp932"}, Convert(E, "k", "-", "o", Encoding::Cp932)},
        {{"encipher", "-k", "k", "-o", "o", "-e", "cp932"},
         Convert(E, "k", "-", "o", Encoding::Cp932)},
        {{"encipher", "--ke", "k", "--out", "o"}, Convert(E, "k", "-", "o")},  // abbreviated
        // Options before, between and after.
        {{"--key", "k", "-o", "o", "decipher", "in"}, Convert(D, "k", "in", "o")},
        {{"encipher", "in", "--key", "k"}, Convert(E, "k", "in")},
        {{"-e", "sjis", "decipher", "in", "-o", "o", "-k", "k"},
         Convert(D, "k", "in", "o", Encoding::Cp932)},
        // A value is the next argument, whatever it looks like.
        {{"encipher", "-k", "-dash.tbl", "--output", "--", "in"},
         Convert(E, "-dash.tbl", "in", "--")},
        {{"encipher", "-k", "k", "-o", "-"}, Convert(E, "k")},
        // "-" is a file, standard input; after "--" everything is a file.
        {{"encipher", "-k", "k", "-"}, Convert(E, "k")},
        {{"encipher", "-k", "k", "--", "-in"}, Convert(E, "k", "-in")},
        {{"encipher", "-k", "k", "--", "--key"}, Convert(E, "k", "--key")},
        {{"-k", "k", "--", "decipher", "-"}, Convert(D, "k")},
        {{"newkey", "--", "--force"}, OnFile(Command::NewKey, "--force")},
        // Encoding names in any case.
        {{"encipher", "-k", "k", "-e", "UTF-8"}, Convert(E, "k")},
        {{"encipher", "-k", "k", "-e", "utf8"}, Convert(E, "k")},
        {{"encipher", "-k", "k", "-e", "Shift_JIS"}, Convert(E, "k", "-", "-", Encoding::Cp932)},
        {{"encipher", "-k", "k", "-e", "Windows-31J"}, Convert(E, "k", "-", "-", Encoding::Cp932)},
        // newkey, checkkey and fingerprint.
        {{"newkey", "key.tbl"}, OnFile(Command::NewKey, "key.tbl")},
        {{"newkey", "-"}, OnFile(Command::NewKey, "-")},
        {{"newkey", "-f", "key.tbl"}, OnFile(Command::NewKey, "key.tbl", true)},
        {{"--force", "newkey", "key.tbl"}, OnFile(Command::NewKey, "key.tbl", true)},
        {{"newkey", "key.tbl", "-f", "--force"}, OnFile(Command::NewKey, "key.tbl", true)},
        {{"newkey", "-p", "phrase.txt", "key.tbl"},
         {.command = Command::NewKey, .file = "key.tbl", .passphrase = "phrase.txt"}},
        {{"--passphrase=-", "newkey", "-f", "-"},
         {.command = Command::NewKey, .file = "-", .force = true, .passphrase = "-"}},
        {{"checkkey", "key.tbl"}, OnFile(Command::CheckKey, "key.tbl")},
        {{"fingerprint", "key.tbl"}, OnFile(Command::Fingerprint, "key.tbl")},
        {{"fingerprint", "--", "-"}, OnFile(Command::Fingerprint, "-")},
        // Help and version wherever they stand, before anything else is checked.
        {{"--help"}, {.command = Command::Help}},
        {{"-h"}, {.command = Command::Help}},
        {{"encipher", "--help"}, {.command = Command::Help}},
        {{"checkkey", "-h", "a", "b"}, {.command = Command::Help}},
        {{"--version"}, {.command = Command::Version}},
        {{"newkey", "--version"}, {.command = Command::Version}},
    };
    for (const Case& c : cases) {
        // Adds the command line to every failure reported in this round of the loop; the
        // assertions below do not name the row themselves.
        SCOPED_TRACE(Line(c.args));
        const Parsed p = Parse(c.args);
        // Must be an ASSERT, since std::get<Options> below would throw on an error. The streamed
        // message is evaluated only on failure, when the variant holds the UsageError, so the
        // std::get<UsageError> in it is valid there.
        ASSERT_TRUE(std::holds_alternative<Options>(p.result))
            << std::get<UsageError>(p.result).message << p.printed;
        EXPECT_EQ(std::get<Options>(p.result), c.expected);
        // A successful parse has to be silent as well as right.
        EXPECT_EQ(p.printed, "");
    }
}

// Messages are compared as whole strings, so a changed quote or word breaks a row. Some rows fix
// how a fault is named: {"in.txt", "encipher"} reports 'in.txt', because the first argument that
// is no option is the command, even when a valid command follows. "--fo=yes" is reported under the
// full name '--force', and "-xf" under the single letter 'x'.
TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
    struct Case {
        Args args;
        // The text alone, without the program name in front or a newline behind.
        std::string message;
        std::string printed;  // on standard error meanwhile: never anything
    };
    // Several rows break more than one rule and so pin the order of the checks. {"encipher",
    // "--bogus"} also lacks a key, but the bad option is reported. {"decipher", "--", "-k", "k"}
    // has two files and no key, and the key is reported. {"fingerprint", "-k", "k"} has no file,
    // since k is the value of -k, yet the message is about the option that does not go with the
    // command. Reordering the checks in the parser changes these answers.
    const std::vector<Case> cases = {
        {{}, "no command given", ""},
        {{"-k", "k", "-o", "o"}, "no command given", ""},
        {{"bogus", "-k", "k"}, "unknown command 'bogus'", ""},
        {{"in.txt", "encipher"}, "unknown command 'in.txt'", ""},
        // What getopt finds, worded as getopt words it.
        {{"encipher", "--bogus"}, "unrecognized option '--bogus'", ""},
        {{"encipher", "-x", "-k", "k"}, "invalid option -- 'x'", ""},
        {{"decipher", "--key"}, "option '--key' requires an argument", ""},
        {{"encipher", "-k", "k", "-o"}, "option requires an argument -- 'o'", ""},
        {{"newkey", "--force=yes", "k"}, "option '--force' doesn't allow an argument", ""},
        {{"--version=2"}, "option '--version' doesn't allow an argument", ""},
        {{"newkey", "--fo=yes", "k"}, "option '--force' doesn't allow an argument", ""},
        {{"newkey", "k", "--pass"}, "option '--passphrase' requires an argument", ""},
        {{"--force", "-xf", "newkey", "k"}, "invalid option -- 'x'", ""},
        {{"newkey", "k", "-fp"}, "option requires an argument -- 'p'", ""},
        {{"newkey", "--bogus=1", "k"}, "unrecognized option '--bogus=1'", ""},
        // Values that are empty or given twice.
        {{"encipher", "--key="}, "option --key needs a value", ""},
        {{"encipher", "-k", ""}, "option --key needs a value", ""},
        {{"encipher", "-k", "k", "-o", ""}, "option --output needs a value", ""},
        {{"decipher", "-k", "a", "--key", "b"}, "option --key given twice", ""},
        {{"-o", "a", "encipher", "-k", "k", "-oa"}, "option --output given twice", ""},
        {{"encipher", "-k", "k", "-e", "cp932", "-e", "cp932"},
         "option --encoding given twice",
         ""},
        // What the command needs and takes.
        {{"encipher"}, "encipher: --key FILE is required", ""},
        {{"decipher", "in"}, "decipher: --key FILE is required", ""},
        {{"decipher", "--", "-k", "k"}, "decipher: --key FILE is required", ""},
        {{"encipher", "-k", "k", "a", "b"}, "encipher: more than one input file", ""},
        {{"encipher", "-k", "k", "-e", "latin1"},
         "unknown encoding 'latin1' (use utf-8 or cp932)",
         ""},
        {{"encipher", "-k", "k", ""}, "encipher: a file name is empty", ""},
        {{"encipher", "-k", "k", "-f"}, "option --force does not go with encipher", ""},
        {{"-f", "decipher", "-k", "k"}, "option --force does not go with decipher", ""},
        {{"newkey"}, "newkey: give exactly one FILE", ""},
        {{"newkey", "a", "b"}, "newkey: give exactly one FILE", ""},
        {{"newkey", ""}, "newkey: a file name is empty", ""},
        {{"newkey", "-k", "k", "a"}, "option --key does not go with newkey", ""},
        {{"newkey", "--passphrase=", "k"}, "option --passphrase needs a value", ""},
        {{"newkey", "-p", "a", "-pb", "k"}, "option --passphrase given twice", ""},
        {{"newkey", "k", "--passphrase"}, "option '--passphrase' requires an argument", ""},
        {{"encipher", "-k", "k", "-p", "a"}, "option --passphrase does not go with encipher", ""},
        {{"checkkey"}, "checkkey: give exactly one FILE", ""},
        {{"checkkey", "-p", "a", "k"}, "option --passphrase does not go with checkkey", ""},
        {{"checkkey", "a", "--", "b"}, "checkkey: give exactly one FILE", ""},
        {{"checkkey", "-f", "k"}, "option --force does not go with checkkey", ""},
        {{"checkkey", "k", "-o", "o"}, "option --output does not go with checkkey", ""},
        {{"checkkey", "k", "-e", "cp932"}, "option --encoding does not go with checkkey", ""},
        {{"fingerprint"}, "fingerprint: give exactly one FILE", ""},
        {{"fingerprint", "a", "b"}, "fingerprint: give exactly one FILE", ""},
        {{"fingerprint", "-k", "k"}, "option --key does not go with fingerprint", ""},
        {{"fingerprint", "-f", "k"}, "option --force does not go with fingerprint", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Line(c.args));
        const Parsed p = Parse(c.args);
        // Stops here when the line was accepted after all, since std::get<UsageError> below would
        // then throw.
        ASSERT_TRUE(std::holds_alternative<UsageError>(p.result));
        EXPECT_EQ(std::get<UsageError>(p.result).message, c.message);
        // With an empty third column, as in the rows above, standard error must be empty. A row
        // that did expect output would give it bare; the program name and the newline are added
        // here.
        EXPECT_EQ(p.printed, c.printed.empty() ? "" : "kakuren-cli: " + c.printed + "\n");
    }
}

// However the groups of a command line are ordered, so long as the command is the first file,
// it says the same.
TEST(CommandLine, OptionsMayStandInAnyOrder) {
    // Each group moves as a whole, so that an option is never parted from its value: a "-k" left
    // alone would swallow whatever came next. Group 0 is the command and group 4 the input file,
    // which the filter below relies on.
    const std::vector<Args> groups = {
        {"decipher"}, {"-k", "k"}, {"--output=o"}, {"-e", "cp932"}, {"in"}};
    const Options expected = Convert(D, "k", "in", "o", Encoding::Cp932);
    // Has to start in ascending order, because next_permutation returns false after the last
    // arrangement and would miss those before the starting one.
    std::vector<std::size_t> order = {0, 1, 2, 3, 4};
    int orders = 0;
    do {
        // Skips the orders in which "in" comes before "decipher", where it would be read as the
        // command. The continue jumps to the condition of the do loop, so the next permutation is
        // still made.
        if (std::find(order.begin(), order.end(), 0) > std::find(order.begin(), order.end(), 4))
            continue;
        Args args;
        for (const std::size_t g : order)
            args.insert(args.end(), groups[g].begin(), groups[g].end());
        SCOPED_TRACE(Line(args));
        const Parsed p = Parse(args);
        ASSERT_TRUE(std::holds_alternative<Options>(p.result))
            << std::get<UsageError>(p.result).message << p.printed;
        EXPECT_EQ(std::get<Options>(p.result), expected);
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    // Five groups have 120 orders, and the command stands before the file in exactly half of them.
    // The count shows that the filter dropped the other 60 and no more.
    EXPECT_EQ(orders, 60);
}

// Under POSIXLY_CORRECT getopt would stop at the command and take later options for files.
TEST(CommandLine, OptionsAfterTheCommandEvenWhenPosixlyCorrect) {
    // The last argument makes setenv replace a value that is already set. The environment belongs
    // to the whole process, so the variable is removed right after the parse, before an ASSERT can
    // leave the function and hand it on to later tests.
    ASSERT_EQ(::setenv("POSIXLY_CORRECT", "1", 1), 0);
    const Parsed p = Parse({"encipher", "in", "-k", "k"});
    ::unsetenv("POSIXLY_CORRECT");
    ASSERT_TRUE(std::holds_alternative<Options>(p.result)) << p.printed;
    // The key after the file must have been read as an option, and "in" must be the only file.
    EXPECT_EQ(std::get<Options>(p.result), Convert(E, "k", "in"));
}

// getopt keeps its place between calls, here inside "-xk" of an argument vector that is gone;
// each parse starts afresh.
TEST(CommandLine, EachParseStartsAfresh) {
    // The parse fails at x while the k of the same argument is still unread, and the vector is a
    // temporary that is destroyed with this statement. A scanner that kept its position would
    // point into it.
    ASSERT_TRUE(std::holds_alternative<UsageError>(Parse({"encipher", "-xk", "k"}).result));
    // A line without options, so any leftover position would show as a wrong error or a wrong
    // command.
    const Parsed p = Parse({"checkkey", "k"});
    ASSERT_TRUE(std::holds_alternative<Options>(p.result)) << p.printed;
    EXPECT_EQ(std::get<Options>(p.result), OnFile(Command::CheckKey, "k"));
}

}  // namespace
}  // namespace kakuren::cli
