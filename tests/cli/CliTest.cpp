// kakuren-cli, run as a child process: round trips, chunk boundaries and every error path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliSupport.h"
#include "cli/ChunkSize.h"
#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "keyfile/Fingerprint.h"
#include "keyfile/KeyFile.h"
#include "tests/support/CodePageOracle.h"
#include "tests/support/Recode.h"
#include "tests/support/ReferencePipeline.h"
#include "tests/support/TempFolder.h"

namespace kakuren {
namespace {

namespace fs = std::filesystem;
using cli::kChunkSize;
using namespace test;

// Sample text for the conversion tests. It mixes CRLF and LF line ends, half-width and full-width
// forms, both yen signs, an accented letter, an emoji, a backslash and the byte 0x7F. The CP932
// tests take only the part before 【, found by searching for that character, so it has to stay in
// the text and everything before it has to be convertible to CP932.
const std::string kProse =
    "吾輩は猫である。名前はまだ無い。\r\n"
    "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた。\r\n"
    "【お知らせ】ｶﾚｰﾗｲｽ ￥６８０、Café の ¥500 セット😋もあります〜！\n"
    "Plain ASCII too: The quick brown fox jumps over the lazy dog. 0123456789 ~\\\x7F\n";

using oracle::Cp932Form;

// Mixed characters of every UTF-8 length, cut at random.
std::string MixedUtf8(std::size_t size, std::uint32_t seed) {
    // Each piece is a whole UTF-8 character, or the pair CR LF, so any sequence of them is valid
    // UTF-8. The longest piece has four bytes.
    static const std::vector<std::string> pieces = {
        "a",  "Z",  " ",  "\n", "\r\n", "~",      "\\",     "\x7F", "é", "¥", "±",
        "あ", "ン", "漢", "ｱ",  "〜",   "\uF8F0", "\uF8F1", "、",   "😀", "𠮷"};
    // The engine starts from the caller's seed, so a failing text comes out the same on the next
    // run.
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size)
        text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    // The text may run over the requested size by up to three bytes, as the last piece is added
    // whole: with size 10, a text of 9 bytes and a four-byte piece give 13. Callers that need an
    // exact position leave room and pad with PlaceAt.
    return text;
}

// Pads text with ASCII so that `character` starts at `at`, then appends it.
void PlaceAt(std::string& text, std::size_t at, const std::string& character) {
    // A text already longer than `at` would make the subtraction below wrap round to a huge count.
    // The assertion returns from this function only, not from the test that called it, so callers
    // check the finished layout themselves.
    ASSERT_LE(text.size(), at);
    text.append(at - text.size(), 'q');
    text += character;
}

// ---------------------------------------------------------------------------------------------
// The fixture: a folder of its own, with a key made by the program

class Cli : public ::testing::Test {
protected:
    // The program may exit before it has read all its input, for instance on a bad key. With
    // SIGPIPE ignored, the write in Child::Pump then fails with an error, which it handles,
    // instead of ending the test process. Child sets the signal back to its default after the
    // fork, because an ignored signal stays ignored across execve.
    static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }

    // Runs before every test, so each has a new folder and a new key. The key is made by the
    // program and read back by the library: the tests can then compute the expected text from
    // m_table and compare it with what the program does with the file m_key. A fatal failure here
    // skips the test body.
    void SetUp() override {
        m_key = (m_folder.path() / "key.tbl").string();
        const Result r = RunCli({"newkey", m_key});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(ReadKeyFile(m_key, m_table).ok());
        ASSERT_TRUE(m_table.HasKey());
    }

    std::string Path(const std::string& name) const { return m_folder.file(name); }

    test::TempFolder m_folder;
    std::string m_key;
    // The key in the file m_key as loaded in SetUp. A test that replaces that file leaves this
    // copy at the old key.
    CCodeTable m_table;
};

// ---------------------------------------------------------------------------------------------
// Help and version

TEST_F(Cli, Version) {
    const Result r = RunCli({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "kakuren-cli 1.0\n"
              "Copyright (C) 2026 The KAKUREN developers\n"
              "License MIT: <https://opensource.org/licenses/MIT>\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, Help) {
    // Help has to work both alone and after a command, where it takes precedence over the missing
    // --key.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"encipher", "--help"}}) {
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("kakuren-cli encipher --key FILE"), std::string::npos);
        EXPECT_NE(r.out.find("kakuren-cli checkkey FILE"), std::string::npos);
        EXPECT_NE(r.out.find("kakuren-cli fingerprint FILE"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Cli, UsageErrorsExitTwo) {
    const std::string in = Path("in.txt");
    WriteFile(in, "text");
    // Each case breaks one rule of the command line: no or unknown command, missing or empty
    // option value, unknown option or encoding, a repeated --key, too many or too few operands, or
    // an option that belongs to another command. Status 2 is for these; failures while working on
    // files give 1.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"encipher"},
        {"encipher", in},
        {"decipher", "--key"},
        {"encipher", "--key="},
        {"encipher", "--key", m_key, "--bogus"},
        {"encipher", "-q", m_key},
        {"encipher", "--key", m_key, "--encoding", "latin1"},
        {"encipher", "--key", m_key, "--encoding"},
        {"encipher", "--key", m_key, in, in},
        {"decipher", "--key", m_key, "--key", m_key},
        {"encipher", "--key", m_key, "--force"},
        {"newkey"},
        {"newkey", Path("a"), Path("b")},
        {"newkey", "--key", m_key, Path("a")},
        {"checkkey"},
        {"checkkey", m_key, m_key},
        {"checkkey", "--force", m_key},
        {"fingerprint"},
        {"fingerprint", m_key, m_key},
        {"fingerprint", "--key", m_key},
    };
    for (const auto& args : cases) {
        const Result r = RunCli(args);
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
        EXPECT_EQ(r.out, "") << line;
        // rfind with position 0 looks for the text at the very start only, so the result is 0 if
        // the message has the prefix and npos otherwise.
        EXPECT_EQ(r.err.rfind("kakuren-cli: ", 0), 0u) << line << "\n" << r.err;
    }
    // A refused newkey must not have begun its work: two of the cases name this path as the key to
    // write.
    EXPECT_FALSE(fs::exists(Path("a")));
}

// The program takes what the parser takes, and prints getopt's message with the pointer to help.
TEST_F(Cli, ShortOptionsBeforeAndAfterTheCommand) {
    const std::string in = Path("in.txt");
    WriteFile(in, kProse);
    // The reference run takes the long option, the usual order and standard output; the variants
    // below must write the same bytes to a file.
    const Result expected = RunCli({"encipher", "--key", m_key, in});
    ASSERT_EQ(expected.status, 0) << expected.err;
    // The first variant puts an option before the command and another after the operand. The
    // second glues the values to the short options and uses the form with an equals sign.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-k", m_key, "encipher", in, "-o", Path("out.txt")},
             {"encipher", in, "-k" + m_key, "-eutf-8", "--output=" + Path("out.txt")}}) {
        // Without this, the file left by the first variant could pass for the result of the
        // second.
        fs::remove(Path("out.txt"));
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(Path("out.txt")), expected.out);
    }
    const Result r = RunCli({"encipher", "-k", m_key, "--bogus"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kakuren-cli: unrecognized option '--bogus'\nTry 'kakuren-cli --help'.\n");
}

// ---------------------------------------------------------------------------------------------
// newkey and checkkey

TEST_F(Cli, NewKeyWritesAPrivateKeyFile) {
    struct stat st {};
    ASSERT_EQ(::stat(m_key.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(KEY_FILE_SIZE));
    // The mask drops the file type from st_mode but keeps the set-id and sticky bits, so the test
    // demands exactly read and write for the owner and nothing else.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const Result r = RunCli({"checkkey", m_key});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, m_key + ": valid key, fingerprint " + KeyFingerprint(m_table) + "\n");
}

TEST_F(Cli, NewKeyRefusesToReplaceWithoutForce) {
    // The comparison is on the bytes, as a file rewritten with another key would still have the
    // right size and pass checkkey.
    const std::string before = ReadFile(m_key);
    ExpectError(RunCli({"newkey", m_key}), 1, "already exists");
    EXPECT_EQ(ReadFile(m_key), before);

    const Result r = RunCli({"newkey", "--force", m_key});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string after = ReadFile(m_key);
    EXPECT_EQ(after.size(), KEY_FILE_SIZE);
    EXPECT_NE(after, before);
    EXPECT_EQ(RunCli({"checkkey", m_key}).status, 0);
}

TEST_F(Cli, NewKeyIntoAMissingFolderFails) {
    // Neither form may create the missing folders, so --force only lifts the refusal to replace a
    // file. The last check looks at the topmost missing folder.
    const std::string path = Path("no/such/key.tbl");
    ExpectError(RunCli({"newkey", path}), 1, path);
    ExpectError(RunCli({"newkey", "--force", path}), 1, path);
    EXPECT_FALSE(fs::exists(Path("no")));
}

TEST_F(Cli, CheckKeyVerdicts) {
    // Each damaged file below is made from this valid key by one change, so the verdict can only
    // come from that change.
    const std::string valid = ReadFile(m_key);

    ExpectError(RunCli({"checkkey", Path("missing.tbl")}), 1,
                Path("missing.tbl") + ": cannot open");

    WriteFile(Path("zero.tbl"), std::string(KEY_FILE_SIZE, '\0'));
    ExpectError(RunCli({"checkkey", Path("zero.tbl")}), 1, "no key");

    std::string bad = valid;
    // The index in the file is the number in the message: changing byte 5 has to be reported as
    // entry 5.
    bad[5] = '\x10';
    WriteFile(Path("bad.tbl"), bad);
    ExpectError(RunCli({"checkkey", Path("bad.tbl")}), 1, "damaged key: entry 5");

    std::string twice = valid;
    // A value may be held by one entry only. Copying entry 0 over entry 1 creates a duplicate
    // whatever the key is, and the message has to name the entry that held the value first.
    twice[1] = twice[0];
    WriteFile(Path("twice.tbl"), twice);
    ExpectError(RunCli({"checkkey", Path("twice.tbl")}), 1, "already held by entry 0");

    WriteFile(Path("short.tbl"), valid.substr(0, 100));
    ExpectError(RunCli({"checkkey", Path("short.tbl")}), 1, "not a key file: 100 bytes");

    // Longer files are accepted: the key is taken from the front, the fingerprint stays that of
    // m_table, and the output counts the rest, here the 5 bytes of "extra".
    WriteFile(Path("long.tbl"), valid + "extra");
    const Result r = RunCli({"checkkey", Path("long.tbl")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Path("long.tbl") + ": valid key, fingerprint " + KeyFingerprint(m_table) +
                         " (the 5 bytes after the key are ignored)\n");

    ExpectError(RunCli({"checkkey", m_folder.path().string()}), 1, "is a folder");
}

// ---------------------------------------------------------------------------------------------
// fingerprint

// The program's fingerprint is the library's, whether the file is read by fingerprint or by
// checkkey, and bytes after the key do not change it.
TEST_F(Cli, FingerprintIsTheLibrarysForTheFile) {
    const std::string expected = KeyFingerprint(m_table);
    // Guards the comparisons below, which would prove little if the expected fingerprint were
    // empty or cut short.
    ASSERT_EQ(expected.size(), KEY_FINGERPRINT_LENGTH);
    WriteFile(Path("long.tbl"), ReadFile(m_key) + "extra");
    for (const std::string& path : {m_key, Path("long.tbl")}) {
        SCOPED_TRACE(path);
        const Result r = RunCli({"fingerprint", path});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected + "\n");
        EXPECT_EQ(r.err, "");
        const Result checked = RunCli({"checkkey", path});
        EXPECT_EQ(checked.status, 0) << checked.err;
        // Only the start of the line is compared, because for long.tbl checkkey adds its note
        // about the ignored bytes after the fingerprint.
        EXPECT_EQ(checked.out.rfind(path + ": valid key, fingerprint " + expected, 0), 0u)
            << checked.out;
    }
    // Another key, another fingerprint.
    ASSERT_EQ(RunCli({"newkey", Path("other.tbl")}).status, 0);
    const Result other = RunCli({"fingerprint", Path("other.tbl")});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_NE(other.out, expected + "\n");
}

TEST_F(Cli, FingerprintFailsWhereCheckKeyFails) {
    const std::string valid = ReadFile(m_key);
    WriteFile(Path("zero.tbl"), std::string(KEY_FILE_SIZE, '\0'));
    std::string bad = valid;
    bad[5] = '\x10';
    WriteFile(Path("bad.tbl"), bad);
    std::string twice = valid;
    twice[1] = twice[0];
    WriteFile(Path("twice.tbl"), twice);
    WriteFile(Path("short.tbl"), valid.substr(0, 100));
    // Besides the damaged files, the list holds a path that does not exist, a folder, and
    // /dev/null, which opens but yields no bytes.
    for (const std::string& path :
         {Path("missing.tbl"), Path("zero.tbl"), Path("bad.tbl"), Path("twice.tbl"),
          Path("short.tbl"), m_folder.path().string(), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        const Result checked = RunCli({"checkkey", path});
        // Checking first that checkkey fails keeps the comparison below from passing when both
        // commands wrongly succeed. After that, fingerprint must give the same status and the very
        // same message, and print nothing on standard output.
        ExpectError(checked, 1, path + ": ");
        const Result r = RunCli({"fingerprint", path});
        EXPECT_EQ(r.status, checked.status);
        EXPECT_EQ(r.err, checked.err);
        EXPECT_EQ(r.out, "");
    }
}

// ---------------------------------------------------------------------------------------------
// Conversions refuse keys that are missing, damaged or empty

TEST_F(Cli, ConversionsRefuseBadKeys) {
    WriteFile(Path("zero.tbl"), std::string(KEY_FILE_SIZE, '\0'));
    std::string bad = ReadFile(m_key);
    bad[300] = '\x01';
    WriteFile(Path("bad.tbl"), bad);
    struct Case {
        std::string key;
        std::string message;
    };
    const std::vector<Case> cases = {
        {Path("missing.tbl"), Path("missing.tbl") + ": cannot open: No such file or directory"},
        {Path("bad.tbl"), Path("bad.tbl") + ": damaged key"},
        {Path("zero.tbl"), Path("zero.tbl") + ": the file holds no key"},
    };
    // Three keys, two commands and two encodings give twelve runs, since every path through the
    // program has to refuse the key before it converts anything.
    for (const auto& c : cases) {
        for (const std::string command : {"encipher", "decipher"}) {
            for (const std::string encoding : {"utf-8", "cp932"}) {
                const Result r = RunCli(
                    {command, "--key", c.key, "--encoding", encoding, "--output", Path("out.txt")},
                    "plain text");
                ExpectError(r, 1, c.message);
                EXPECT_EQ(r.out, "");
                // The key has to be refused before the output is touched, so neither the output
                // nor a temporary file beginning with .kakuren- may be left in the folder.
                EXPECT_FALSE(fs::exists(Path("out.txt")));
                EXPECT_FALSE(HasTempFile(m_folder.path()));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST_F(Cli, Utf8RoundTripThroughStandardStreams) {
    // No input operand is given, so the program reads standard input; the decipher run below names
    // it with "-" instead and spells the encoding in capitals.
    const Result cipher = RunCli({"encipher", "--key", m_key}, kProse);
    ASSERT_EQ(cipher.status, 0) << cipher.err;
    EXPECT_EQ(cipher.err, "");
    EXPECT_EQ(cipher.out, reference::Convert(m_table, kProse, ConvertDirection::ToCipher));
    // A program that merely copied its input would pass the round trip, so the cipher text must
    // also differ from the plain text.
    EXPECT_NE(cipher.out, kProse);
    EXPECT_NE(cipher.out.find("é"), std::string::npos) << "kept characters pass through";
    EXPECT_NE(cipher.out.find("😋"), std::string::npos);

    const Result plain =
        RunCli({"decipher", "--key", m_key, "--encoding", "UTF-8", "-"}, cipher.out);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Both sides go through Cp932Form, so the UTF-8 round trip is held to equality in that form
    // and not byte for byte. The CP932 round trip further down demands the exact bytes.
    EXPECT_EQ(Cp932Form(plain.out), Cp932Form(kProse));
}

TEST_F(Cli, Utf8RoundTripThroughFiles) {
    WriteFile(Path("plain.txt"), kProse);
    Result r =
        RunCli({"encipher", "--key", m_key, Path("plain.txt"), "--output", Path("cipher.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(Path("cipher.txt")),
              reference::Convert(m_table, kProse, ConvertDirection::ToCipher));
    // The options stand before the operand here, and after it in the first run.
    r = RunCli({"decipher", "--output=" + Path("back.txt"), "--key=" + m_key, Path("cipher.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Cp932Form(ReadFile(Path("back.txt"))), Cp932Form(kProse));
    EXPECT_FALSE(HasTempFile(m_folder.path()));
}

// The string of odd bytes is built with its length, 14, because it holds a NUL at index 11 where a
// plain C string would end. The closing 0x82 is a lead byte with nothing after it, so the program
// has to settle it at the end of the input.
TEST_F(Cli, Cp932RoundTripConvertsBytesAsConvertTextDoes) {
    // Japanese text in CP932 plus bytes of every kind: a lead byte before a space, the two
    // unshown codes, bytes outside CP932, and a lead byte at the very end.
    const std::string plain =
        ToCp932(kProse.substr(0, kProse.find("【"))) +
        std::string("\x81 a\x81\x7F\x83\x7F\x80\xA0\xFD\xFF\x00\x1A\x1C", 14) + "\x82";
    WriteFile(Path("plain.sjis"), plain);
    const std::string expected = ConvertText(m_table, plain, ConvertDirection::ToCipher);
    // Every accepted spelling of the encoding has to give the same bytes as ConvertText, in lower
    // and in mixed or upper case.
    for (const std::string name : {"cp932", "CP932", "shift_jis", "Shift_JIS", "sjis", "SJIS",
                                   "windows-31j", "Windows-31J"}) {
        const Result r =
            RunCli({"encipher", "--key", m_key, "--encoding", name, Path("plain.sjis")});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, expected) << name;
    }
    Result r = RunCli(
        {"encipher", "--key", m_key, "--encoding", "sjis", "--output", Path("cipher.sjis")}, plain);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("cipher.sjis")), expected);
    r = RunCli({"decipher", "--key", m_key, "--encoding", "cp932", Path("cipher.sjis")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Even the unpaired and foreign bytes have to come back unchanged, so this comparison is
    // exact.
    EXPECT_EQ(r.out, plain);
}

// With no input given, RunCli closes standard input at once and the program meets the end of input
// immediately. That is a success, and --output must still produce a file, of zero bytes.
TEST_F(Cli, EmptyInput) {
    for (const std::string encoding : {"utf-8", "cp932"}) {
        const Result r = RunCli(
            {"encipher", "--key", m_key, "--encoding", encoding, "--output", Path("out.txt")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(Path("out.txt")));
        EXPECT_EQ(ReadFile(Path("out.txt")), "");
    }
}

// ---------------------------------------------------------------------------------------------
// Chunk boundaries

TEST_F(Cli, Cp932LeadBytesAcrossChunkBoundaries) {
    // A lead byte as the last byte of chunks 1, 2 and 4, a trail byte 0x7F (copied as a pair)
    // across chunk 3, over mixed text of single and double bytes.
    std::string plain;
    // Only whole characters are in this block, so repeating it never leaves a lead byte open
    // before the padding. Each loop below stops more than 8 bytes short of the next boundary,
    // which leaves PlaceAt room to fill with 'q' up to the exact offset.
    const std::string mixed = ToCp932(kProse.substr(0, kProse.find("【")));
    while (plain.size() + mixed.size() < kChunkSize - 8) plain += mixed;
    // Offsets count from zero: 0x82 at kChunkSize - 1 is the last byte of the first chunk and 0xA0
    // the first byte of the second. A converter that forgot the pending lead byte would treat the
    // two as separate characters.
    PlaceAt(plain, kChunkSize - 1, "\x82\xA0");
    while (plain.size() + mixed.size() < 2 * kChunkSize - 8) plain += mixed;
    PlaceAt(plain, 2 * kChunkSize - 1, "\x81\x41");
    while (plain.size() + mixed.size() < 3 * kChunkSize - 8) plain += mixed;
    PlaceAt(plain, 3 * kChunkSize - 1, "\x83\x7F");
    while (plain.size() + mixed.size() < 4 * kChunkSize - 8) plain += mixed;
    PlaceAt(plain, 4 * kChunkSize - 1, "\x83\x96");
    // Text after the last pair shows that the conversion is back in step once the boundary is
    // passed.
    plain += mixed;
    ASSERT_EQ(plain.substr(kChunkSize - 1, 2), "\x82\xA0");

    const std::string expected = ConvertText(m_table, plain, ConvertDirection::ToCipher);
    WriteFile(Path("plain.sjis"), plain);
    // The same bytes are sent from a file and through a pipe, because a read from a pipe may
    // return fewer bytes than asked for and so cut the text at other places.
    const Result fromFile =
        RunCli({"encipher", "--key", m_key, "--encoding", "cp932", Path("plain.sjis")});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    // EXPECT_TRUE on the comparison, rather than EXPECT_EQ, keeps a failure from printing several
    // chunks of text.
    EXPECT_TRUE(fromFile.out == expected);
    const Result fromPipe = RunCli({"encipher", "--key", m_key, "--encoding", "cp932"}, plain);
    ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_TRUE(fromPipe.out == expected);
    const Result back = RunCli({"decipher", "--key", m_key, "--encoding", "cp932"}, fromPipe.out);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(back.out == plain);
}

TEST_F(Cli, Utf8SequencesAcrossChunkBoundaries) {
    // Every way to cut a character of two, three and four bytes, one at each boundary.
    const std::vector<std::pair<std::string, std::size_t>> cuts = {
        {"é", 1}, {"あ", 1}, {"あ", 2}, {"😀", 1}, {"😀", 2}, {"😀", 3}, {"\uF8F0", 2}, {"ｱ", 1}};
    std::string text;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const std::size_t boundary = (k + 1) * kChunkSize;
        // The filler aims at 64 bytes before the boundary and can overshoot by at most 3, so it
        // ends at least 61 bytes short and PlaceAt can always pad to the exact start.
        text += MixedUtf8(boundary - 64 - text.size(), static_cast<std::uint32_t>(k));
        // The number in `cuts` says how many bytes of the character lie before the boundary. For k
        // = 1, あ with 1 starts at 2 * kChunkSize - 1: its first byte ends the second chunk and the
        // other two open the third.
        PlaceAt(text, boundary - cuts[k].second, cuts[k].first);
    }
    text += MixedUtf8(1000, 99);
    // Checks the layout after all the appending, since a failed assertion inside PlaceAt would not
    // have stopped this test.
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const std::size_t at = (k + 1) * kChunkSize - cuts[k].second;
        ASSERT_EQ(text.substr(at, cuts[k].first.size()), cuts[k].first);
    }

    const std::string expected = reference::Convert(m_table, text, ConvertDirection::ToCipher);
    WriteFile(Path("plain.txt"), text);
    const Result fromFile = RunCli({"encipher", "--key", m_key, Path("plain.txt")});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_TRUE(fromFile.out == expected);
    const Result fromPipe = RunCli({"encipher", "--key", m_key}, text);
    ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_TRUE(fromPipe.out == expected);
    const Result back = RunCli({"decipher", "--key", m_key}, fromPipe.out);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(Cp932Form(back.out) == Cp932Form(text));
}

// ---------------------------------------------------------------------------------------------
// Invalid UTF-8 and input errors

TEST_F(Cli, InvalidUtf8IsReportedWithItsByteOffset) {
    // The literal is split because d, e and f are hex digits and would be read as part of the
    // escape. The offset counts from zero, so after "abc" the bad byte is at 3, and the message
    // shows it together with the next byte, 0x64 for 'd'.
    ExpectError(RunCli({"encipher", "--key", m_key},
                       "abc\xFF"
                       "def"),
                1, "standard input: invalid UTF-8 at byte offset 3 (0xFF 0x64)");

    // Past the first chunk, in a file.
    std::string text = MixedUtf8(kChunkSize + 100, 5);
    // 0xE3 opens a sequence of three bytes, 0x81 can continue it, but 'A' cannot. The offset has
    // to be that of the 0xE3, counted from the start of the file and not from the start of the
    // second chunk.
    PlaceAt(text, kChunkSize + 200,
            "\xE3\x81"
            "A");
    WriteFile(Path("bad.txt"), text);
    ExpectError(RunCli({"decipher", "--key", m_key, Path("bad.txt")}), 1,
                Path("bad.txt") + ": invalid UTF-8 at byte offset " +
                    std::to_string(kChunkSize + 200) + " (0xE3 0x81 0x41)");

    // Across a chunk boundary.
    text = std::string(kChunkSize - 1, 'a') +
           "\xE3"
           "b";
    // The 0xE3 is the last byte of the first chunk, and only the 'b' in the second shows that it
    // is wrong, so the reported offset lies in a chunk already read.
    ExpectError(RunCli({"encipher", "--key", m_key}, text), 1,
                "invalid UTF-8 at byte offset " + std::to_string(kChunkSize - 1));

    // Cut off by the end of the input.
    ExpectError(RunCli({"encipher", "--key", m_key}, "あい\xE3\x81"), 1,
                "invalid UTF-8 at byte offset 6 (0xE3 0x81, cut off by the end of the input)");

    // What came before the error was converted.
    const Result r = RunCli({"encipher", "--key", m_key}, "abc\xC0\xAF");
    // Standard output receives the valid part before the error, whereas a file named by --output
    // is replaced only after complete success.
    EXPECT_EQ(r.out, reference::Convert(m_table, "abc", ConvertDirection::ToCipher));
}

TEST_F(Cli, MissingOrUnreadableInput) {
    ExpectError(RunCli({"encipher", "--key", m_key, Path("missing.txt")}), 1,
                Path("missing.txt") + ": cannot open: No such file or directory");
    // A folder can be opened for reading on Linux and fails only at the first read, hence "cannot
    // read" here and "cannot open" for the missing file.
    ExpectError(
        RunCli({"encipher", "--key", m_key, "--output", Path("out.txt"), m_folder.path().string()}),
        1, m_folder.path().string() + ": cannot read: Is a directory");
    EXPECT_FALSE(fs::exists(Path("out.txt")));
    EXPECT_FALSE(HasTempFile(m_folder.path()));
}

// ---------------------------------------------------------------------------------------------
// Output: whole or not at all

TEST_F(Cli, FailedConversionLeavesAnExistingOutputUntouched) {
    WriteFile(Path("out.txt"), "the old content");
    std::string text = MixedUtf8(3 * kChunkSize, 3) + "\xFF";
    // The long input fails after three chunks of good text, the short one at its very first byte.
    // In both cases the old output has to survive and no temporary file may stay.
    for (const std::string& input : {text, std::string("\xFF")}) {
        const Result r = RunCli({"encipher", "--key", m_key, "--output", Path("out.txt")}, input);
        ExpectError(r, 1, "invalid UTF-8");
        EXPECT_EQ(ReadFile(Path("out.txt")), "the old content");
        EXPECT_FALSE(HasTempFile(m_folder.path()));
    }
}

TEST_F(Cli, OverSizeWriteIsAnErrorAndLeavesTheOutputUntouched) {
    WriteFile(Path("out.txt"), "the old content");
    const std::string text = MixedUtf8(4 * kChunkSize, 4);
    RunOptions limited;
    // The limit is set in the child after the fork, so the test itself can still write its files.
    // Output to pipes does not count towards it.
    limited.fileSizeLimit = 100 * 1024;
    for (const std::string encoding : {"utf-8", "cp932"}) {
        const Result r = RunCli(
            {"encipher", "--key", m_key, "--encoding", encoding, "--output", Path("out.txt")},
            encoding == "utf-8" ? text : std::string(4 * kChunkSize, 'a'), limited);
        // Writing past the limit raises SIGXFSZ, which ends a process by default and would show as
        // a status above 128. Status 1 with this message means that the program lived on to see
        // the failed write and clean up.
        ExpectError(r, 1, Path("out.txt") + ": cannot write: File too large");
        EXPECT_EQ(ReadFile(Path("out.txt")), "the old content");
        EXPECT_FALSE(HasTempFile(m_folder.path()));
    }
}

TEST_F(Cli, UnwritableOutputFolder) {
    // The parent folder is missing, and like newkey the program reports that against the output
    // path.
    const std::string missing = Path("no/such/out.txt");
    ExpectError(RunCli({"encipher", "--key", m_key, "--output", missing}, "text"), 1,
                missing + ": cannot write: No such file or directory");
    ExpectError(RunCli({"encipher", "--key", m_key, "--output", m_folder.path().string()}, "text"),
                1, "Is a directory");

    if (::geteuid() == 0) return;  // root writes into a read-only folder anyway
    fs::create_directory(Path("locked"));
    WriteFile(Path("locked/out.txt"), "the old content");
    // The old file stays writable; what is taken away is the right to create or replace entries in
    // its folder. The conversion has to fail there instead of falling back on overwriting the file
    // in place.
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    ExpectError(RunCli({"encipher", "--key", m_key, "--output", Path("locked/out.txt")}, "text"), 1,
                "cannot write: Permission denied");
    // Write permission has to return before the test ends, as without it nothing in the folder
    // could be deleted.
    fs::permissions(Path("locked"), fs::perms::owner_all);
    EXPECT_EQ(ReadFile(Path("locked/out.txt")), "the old content");
    EXPECT_FALSE(HasTempFile(Path("locked")));
}

TEST_F(Cli, ReadOnlyOutputIsNotReplaced) {
    WriteFile(Path("out.txt"), "the old content");
    // The folder stays writable, so the system would let a new file take the place of this one.
    // The refusal therefore has to come from the program's own look at the file, and it is
    // expected for root too, as this test has no exception for it.
    fs::permissions(Path("out.txt"), fs::perms::owner_read | fs::perms::group_read);
    ExpectError(RunCli({"encipher", "--key", m_key, "--output", Path("out.txt")}, "text"), 1,
                Path("out.txt") + ": the file is read-only; it was not replaced");
    EXPECT_EQ(ReadFile(Path("out.txt")), "the old content");
    EXPECT_FALSE(HasTempFile(m_folder.path()));
}

TEST_F(Cli, OutputDashIsStandardOutput) {
    const Result r = RunCli({"encipher", "--key", m_key, "--output", "-"}, kProse);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, reference::Convert(m_table, kProse, ConvertDirection::ToCipher));
}

TEST_F(Cli, SuccessfulConversionReplacesTheOutputAndKeepsItsMode) {
    WriteFile(Path("out.txt"), "the old content");
    fs::permissions(Path("out.txt"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The target is relative and so is resolved in the folder that holds the link.
    fs::create_symlink("out.txt", Path("link.txt"));
    const Result r = RunCli({"encipher", "--key", m_key, "--output", Path("link.txt")}, kProse);
    ASSERT_EQ(r.status, 0) << r.err;
    // Renaming a new file onto the path as given would replace the link itself, so the program has
    // to follow it and replace out.txt.
    EXPECT_TRUE(fs::is_symlink(Path("link.txt"))) << "the link stays a link";
    EXPECT_EQ(ReadFile(Path("out.txt")),
              reference::Convert(m_table, kProse, ConvertDirection::ToCipher));
    struct stat st {};
    ASSERT_EQ(::stat(Path("out.txt").c_str(), &st), 0);
    // Owner read and write plus group read make 0640. The mode has to be carried over from the old
    // file, since a newly made one would not have it by itself.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(HasTempFile(m_folder.path()));
}

TEST_F(Cli, OutputToANamedPipeIsWrittenDirectly) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a named pipe for writing normally waits until a reader opens it, so the reader has
    // to run beside the program. It reads until the writer closes its end.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        received = s.str();
    });
    const Result r = RunCli({"encipher", "--key", m_key, "--output", fifo}, kProse);
    // `received` belongs to the thread until it has ended, so it is compared only after the join.
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(received, reference::Convert(m_table, kProse, ConvertDirection::ToCipher));
    // A regular file put in place of the pipe would mean that the output had been renamed over it.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Whether the process has a file open in `folder` other than those named: the output being
// written, named or not.
bool WritesIn(pid_t pid, const fs::path& folder) {
    std::error_code error;
    // On Linux this folder holds one symbolic link for each open descriptor. With the error code
    // passed, a process that has already gone gives an empty listing rather than an exception.
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        // The slash after the folder name keeps a neighbour whose name merely begins the same from
        // matching. A file without a name still shows a target inside its folder, so this finds
        // the output in both forms.
        if (target.rfind(folder.string() + "/", 0) == 0 &&
            target.find("/out.txt") == std::string::npos)
            return true;
    }
    return false;
}

TEST_F(Cli, InterruptedConversionLeavesNoTemporaryFile) {
    struct Case {
        bool named;
        int signal;
    };
    // SIGKILL is tried only with the unnamed file. It cannot be caught, so the program would have
    // no chance to delete a named one, while the system drops an unnamed file by itself when the
    // process ends.
    for (const Case c : {Case{false, SIGKILL}, Case{false, SIGTERM}, Case{true, SIGTERM},
                         Case{true, SIGINT}, Case{true, SIGHUP}}) {
        SCOPED_TRACE(std::string(c.named ? "named" : "unnamed") + " temporary file, signal " +
                     std::to_string(c.signal));
        WriteFile(Path("out.txt"), "the old content");
        RunOptions options;
        if (c.named) options.environment.push_back("KAKUREN_NO_O_TMPFILE=1");
        // Child is used directly, as RunCli would close standard input and wait for the end, and
        // this test has to stop the program halfway.
        Child child({"encipher", "--key", m_key, "--output", Path("out.txt")}, options);
        child.Feed(std::string(3 * kChunkSize, 'a'));  // the program waits for more
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Feed returns once the data is in the pipe, which may be before the program has dealt
        // with it, so the test looks every 5 milliseconds for up to 10 seconds.
        while (!WritesIn(child.pid(), m_folder.path()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // If this fails, the test returns and the destructor of Child kills and reaps the program.
        ASSERT_TRUE(WritesIn(child.pid(), m_folder.path()));
        // The unnamed file must not appear in the folder's listing, and the named one must, which
        // proves that the environment variable chose the intended path.
        EXPECT_EQ(HasTempFile(m_folder.path()), c.named);
        const Result r = child.Kill(c.signal);
        // Finish reports 128 plus the signal for a child ended by one, so SIGTERM, 15, gives 143.
        // A program that cleaned up and then exited with 143 itself would look the same here.
        EXPECT_EQ(r.status, 128 + c.signal);
        EXPECT_FALSE(HasTempFile(m_folder.path()));
        EXPECT_EQ(ReadFile(Path("out.txt")), "the old content");
    }
}

}  // namespace
}  // namespace kakuren
