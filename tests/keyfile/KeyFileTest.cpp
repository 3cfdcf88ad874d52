/*
 * Writes key tables to disk, reads them back and checks the statuses and messages when that fails.
 * The fixture makes two different keys for each test: one to write, and one already in the table
 * that most reads fill, so that a good read must change it and a refused one must leave it alone.
 * Files are also compared as raw bytes through standard streams, apart from the reader under test,
 * and folder listings show whether a write left something beside its target. The helpers turn
 * entry numbers into file offsets, so damage can be placed exactly and matched with the reported
 * position.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/CodeTable.h"
#include "keyfile/KeyFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Code = KeyFileStatus::Code;
using Kind = FileError::Kind;

// Lowest byte first, so A0 82 00 00 gives 0x82A0. The bytes are widened before the shift, because
// they would otherwise become signed ints and a shift by 24 could reach the sign bit. The caller
// keeps offset + 3 inside the vector.
std::uint32_t WordAt(const Bytes& bytes, std::size_t offset) {
    return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
           std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

// Where entry k (0..95 bytes, 96..373 words) lies in the file.
std::size_t OffsetOfEntry(int entry) {
    // Entry 103 is the eighth word, at 0x60 + 4 * 7 = 0x7C. Entry 373 lies at 0x60 + 4 * 277 =
    // 0x4B4, and its four bytes end the 1208.
    return entry < 96 ? static_cast<std::size_t>(entry)
                      : 0x60 + 4 * static_cast<std::size_t>(entry - 96);
}

// The reverse of WordAt, for entries from 96 up: on a byte entry the four bytes written would run
// over its neighbours.
void PutWord(Bytes& bytes, int entry, std::uint32_t value) {
    const std::size_t at = OffsetOfEntry(entry);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Gives a position within the word half, 0 to 277, which is 96 less than the entry number that
// OffsetOfEntry and the statuses use. The tests index m_wordPairs with it unchecked, so they must
// pass codes that are in the table.
int WordEntryOf(std::uint32_t plain) {
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
        if (WordPlainAt(k) == plain) return k;
    return -1;
}

std::string HexOffset(std::size_t offset) {
    // Pads to three digits: 5 becomes 0x005, 1204 becomes 0x4B4. The messages are searched for
    // exactly this spelling, so the two formats must change together.
    char text[16];
    std::snprintf(text, sizeof text, "0x%03zX", offset);
    return text;
}

class KeyFileTest : public ::testing::Test {
protected:
    // The seeds must differ: if both tables held the same key, a read that did nothing would pass
    // for a good one.
    void SetUp() override {
        test::Mt15Source random(3);
        m_key.GenerateKey(random);
        test::Mt15Source other(9);
        m_loaded.GenerateKey(other);
    }

    std::string PathOf(const std::string& name) const { return m_folder.file(name); }

    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    static void WriteBytes(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    static Bytes ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::set<std::string> FolderContents() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder.path()))
            names.insert(entry.path().filename());
        return names;
    }
    Bytes KeyBytesOf(const CCodeTable& table) const {
        const KeyBytes bytes = EncodeKey(table);
        return Bytes(bytes.begin(), bytes.end());
    }

    test::TempFolder m_folder;
    CCodeTable m_key;     // the key the tests write
    CCodeTable m_loaded;  // a different key, in force before a read
};

TEST_F(KeyFileTest, WrittenFileHasTheDocumentedLayout) {
    test::GiveWord(m_key, 0, 0x82A0);  // the cipher of 0x829F
    const std::string path = PathOf("CODE.TBL");
    ASSERT_TRUE(WriteKeyFile(path, m_key).ok());
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), 1208u);

    for (int k = 0; k < 96; ++k) EXPECT_EQ(file[k], m_key.m_bytePairs[k].cipher) << k;
    EXPECT_EQ(file[0x41], m_key.m_bytePairs[0x61 - 0x20].cipher) << "the byte of 'a'";
    EXPECT_EQ(Bytes(file.begin() + 0x60, file.begin() + 0x64), (Bytes{0xA0, 0x82, 0x00, 0x00}));
    // These offsets are the ends of the three blocks. 0x829F to 0x82F1 is 83 codes, so its last is
    // word 82, at 0x60 + 4 * 82 = 0x1A8. 0x8340 to 0x8396 adds 87, up to word 169 at 0x304, and
    // 0x8141 to 0x81AC adds 108, up to word 277 at 0x4B4.
    EXPECT_EQ(WordAt(file, 0x1A8), m_key.m_wordPairs[WordEntryOf(0x82F1)].cipher);
    EXPECT_EQ(WordAt(file, 0x1AC), m_key.m_wordPairs[WordEntryOf(0x8340)].cipher);
    EXPECT_EQ(WordAt(file, 0x304), m_key.m_wordPairs[WordEntryOf(0x8396)].cipher);
    EXPECT_EQ(WordAt(file, 0x308), m_key.m_wordPairs[WordEntryOf(0x8141)].cipher);
    EXPECT_EQ(WordAt(file, 0x4B4), m_key.m_wordPairs[WordEntryOf(0x81AC)].cipher);
    // 0x837F keeps its slot, at 0x1AC + 4 * 63 = 0x2A8, although 0x7F is no valid trail byte.
    // Leaving it out would move the words after it by four bytes.
    EXPECT_EQ(WordAt(file, 0x1AC + 4 * (0x7F - 0x40)),
              m_key.m_wordPairs[WordEntryOf(0x837F)].cipher);
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
        EXPECT_EQ(WordAt(file, 0x60 + 4 * k), m_key.m_wordPairs[k].cipher) << k;
    EXPECT_EQ(file, KeyBytesOf(m_key));
}

// The codes of a valid key fit in 16 bits, but the encoder neither checks nor cuts what it is
// given. These values are no key; they show that the upper two bytes come from the table too.
TEST_F(KeyFileTest, EncodingKeepsAll32BitsOfAWord) {
    CCodeTable table;
    table.m_wordPairs[0].cipher = 0x12345678;
    table.m_wordPairs[277].cipher = 0xFFFFFFFF;
    const Bytes bytes = KeyBytesOf(table);
    EXPECT_EQ(Bytes(bytes.begin() + 0x60, bytes.begin() + 0x64), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(WordAt(bytes, 0x4B4), 0xFFFFFFFFu);
}

TEST_F(KeyFileTest, GeneratedKeysRoundTrip) {
    const std::string path = PathOf("key");
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        test::Mt15Source random(seed);
        m_key.GenerateKey(random);
        ASSERT_TRUE(WriteKeyFile(path, m_key).ok());
        CCodeTable read;
        ASSERT_TRUE(ReadKeyFile(path, read).ok());
        test::ExpectSameTable(read, m_key);
    }
    EXPECT_EQ(FolderContents(), std::set<std::string>{"key"}) << "a temporary file was left";
}

// Zeros throughout are a valid file that means no key, unlike a lone zero among good entries,
// which the damage cases expect to be refused. Reading one succeeds and takes away the key that
// was loaded.
TEST_F(KeyFileTest, AResetTableIsWrittenAsZerosAndReadsAsNoKey) {
    const std::string path = PathOf("key");
    const CCodeTable reset;
    ASSERT_TRUE(WriteKeyFile(path, reset).ok());
    EXPECT_EQ(ReadBytes(path), Bytes(1208, 0));

    ASSERT_TRUE(ReadKeyFile(path, m_loaded).ok());
    EXPECT_FALSE(m_loaded.HasKey());
    test::ExpectSameTable(m_loaded, reset);
}

TEST_F(KeyFileTest, BytesAfterTheFirst1208AreIgnored) {
    const std::string path = PathOf("long");
    Bytes bytes = KeyBytesOf(m_key);
    bytes.insert(bytes.end(), {0x00, 0xFF, 0x41, 0x41, 0x82, 0xA0});
    WriteBytes(path, bytes);
    ASSERT_TRUE(ReadKeyFile(path, m_loaded).ok());
    test::ExpectSameTable(m_loaded, m_key);

    // The extra byte must not count when the reader decides whether the file is all zeros.
    Bytes zeros(1208, 0);
    zeros.push_back(0x41);
    WriteBytes(path, zeros);
    ASSERT_TRUE(ReadKeyFile(path, m_loaded).ok());
    EXPECT_FALSE(m_loaded.HasKey());
}

TEST_F(KeyFileTest, DamagedFilesLeaveTheKeyInForceAndNameTheEntry) {
    const Bytes good = KeyBytesOf(m_key);
    auto with = [&](int entry, std::uint32_t value) {
        Bytes bytes = good;
        if (entry < 96)
            bytes[entry] = static_cast<std::uint8_t>(value);
        else
            PutWord(bytes, entry, value);
        return bytes;
    };
    // Taken from the key itself: a copy of word96 is certain to be a duplicate, and setting bit 16
    // of word103 leaves a good code in its low half, so only a check of the full 32 bits refuses
    // it.
    const std::uint32_t word96 = WordAt(good, 0x60);
    const std::uint32_t word103 = WordAt(good, OffsetOfEntry(103));
    struct Case {
        const char* name;
        Bytes bytes;
        Code code;
        int entry;  // or the size, for a short file
        std::uint32_t value;
        int otherEntry;
    };
    // The bad values sit right beside the valid ranges: 0x1F and 0x80 around 0x20..0x7F, and
    // 0x8140 one below the symbol block. The cut at 98 bytes falls inside the first word. A
    // duplicate is reported at the later of its two places, whichever was altered: good[40]
    // written into entry 10 still gives entry 40, with 10 as the other.
    const Case cases[] = {
        {"empty", {}, Code::TooShort, 0, 0, -1},
        {"one byte", {0x41}, Code::TooShort, 1, 0, -1},
        {"98 bytes", Bytes(good.begin(), good.begin() + 98), Code::TooShort, 98, 0, -1},
        {"1207 bytes", Bytes(good.begin(), good.end() - 1), Code::TooShort, 1207, 0, -1},
        {"byte 0x1F", with(5, 0x1F), Code::BadValue, 5, 0x1F, -1},
        {"byte 0x80", with(95, 0x80), Code::BadValue, 95, 0x80, -1},
        {"first byte zero, the rest not", with(0, 0), Code::BadValue, 0, 0, -1},
        {"duplicate byte", with(40, good[10]), Code::Duplicate, 40, good[10], 10},
        {"duplicate byte, named at its second place", with(10, good[40]), Code::Duplicate, 40,
         good[40], 10},
        {"word with high bits set", with(103, word103 | 0x10000), Code::BadValue, 103,
         word103 | 0x10000, -1},
        {"word outside the blocks", with(300, 0x8140), Code::BadValue, 300, 0x8140, -1},
        {"zero word", with(96, 0), Code::BadValue, 96, 0, -1},
        {"a single-byte value among the words", with(200, 0x41), Code::BadValue, 200, 0x41, -1},
        {"duplicate word", with(373, word96), Code::Duplicate, 373, word96, 96},
    };
    const std::string path = PathOf("damaged");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        // Captured before each read, because a refused read must not have stored even the good
        // entries that precede the bad one.
        CCodeTable before;
        test::CopyTable(m_loaded, before);

        const KeyFileStatus status = ReadKeyFile(path, m_loaded);
        EXPECT_EQ(status.code, c.code);
        test::ExpectSameTable(m_loaded, before);
        const std::string english = DescribeEnglish(status, path);
        const std::string japanese = DescribeJapanese(status, path);
        EXPECT_NE(english.find(path), std::string::npos) << english;
        EXPECT_NE(japanese.find(path), std::string::npos) << japanese;
        if (c.code == Code::TooShort) {
            EXPECT_EQ(status.size, static_cast<std::size_t>(c.entry));
            EXPECT_NE(english.find(std::to_string(c.entry) + " bytes"), std::string::npos)
                << english;
            continue;
        }
        EXPECT_EQ(status.entry, c.entry);
        EXPECT_EQ(status.offset, OffsetOfEntry(c.entry));
        EXPECT_EQ(status.value, c.value);
        EXPECT_EQ(status.otherEntry, c.otherEntry);
        EXPECT_NE(english.find(HexOffset(status.offset)), std::string::npos) << english;
        EXPECT_NE(japanese.find(HexOffset(status.offset)), std::string::npos) << japanese;
    }
}

TEST_F(KeyFileTest, OverwritingALongerFileLeavesExactly1208Bytes) {
    const std::string path = PathOf("key");
    WriteBytes(path, Bytes(5000, 0xEE));
    ASSERT_TRUE(WriteKeyFile(path, m_key).ok());
    // Compared as raw bytes, since reading the file as a key would ignore leftovers after byte
    // 1208 and hide them.
    EXPECT_EQ(ReadBytes(path), KeyBytesOf(m_key));
}

// A key kept elsewhere behind a link is updated where it lies; the new file is made beside it,
// so that it never crosses folders, and nothing is left behind in either.
TEST_F(KeyFileTest, WritingThroughALinkReplacesTheFileItPointsTo) {
    fs::create_directory(m_folder.path() / "keys");
    const std::string real = PathOf("keys/real.tbl");
    WriteBytes(real, Bytes(1208, 0));
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, m_folder.path() / "link.tbl");

    ASSERT_TRUE(WriteKeyFile(PathOf("link.tbl"), m_key).ok());

    // Renaming the new file onto the given path would have replaced the link and left real.tbl
    // with its zeros.
    EXPECT_TRUE(fs::is_symlink(m_folder.path() / "link.tbl"));
    EXPECT_EQ(ReadBytes(real), KeyBytesOf(m_key));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "a key file is private, whatever the mode of the file it replaced";
    EXPECT_EQ(FolderContents(), (std::set<std::string>{"keys", "link.tbl"}));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(m_folder.path() / "keys"), fs::directory_iterator()),
        1);
}

TEST_F(KeyFileTest, ANewFileIsReadableByItsOwnerOnly) {
    // Under this umask a file created with the usual 0666 would come out as 0644, so 0600 has to
    // be the writer's doing. The mask belongs to the whole process and is put back before the
    // first ASSERT, which could return early and leave it set for later tests.
    const mode_t old = ::umask(022);
    const std::string path = PathOf("key");
    const KeyFileStatus status = WriteKeyFile(path, m_key);
    ::umask(old);
    ASSERT_TRUE(status.ok());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Tests may run as root, for whom the file system ignores a missing write bit; the owner's
// choice must hold all the same.
TEST_F(KeyFileTest, AReadOnlyFileIsNotReplacedButStillReads) {
    const std::string path = PathOf("CODE.TBL");
    ASSERT_TRUE(WriteKeyFile(path, m_loaded).ok());
    const Bytes old = ReadBytes(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    // Replacing a file by rename needs write permission on its folder, not on the file, so the
    // system alone would not refuse this.
    const KeyFileStatus status = WriteKeyFile(path, m_key);
    EXPECT_EQ(status.code, Code::File);
    EXPECT_EQ(status.file.kind, Kind::ReadOnly);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderContents(), std::set<std::string>{"CODE.TBL"});
    EXPECT_NE(DescribeEnglish(status, path).find(path), std::string::npos);
    EXPECT_NE(DescribeJapanese(status, path).find(path), std::string::npos);

    CCodeTable read;
    ASSERT_TRUE(ReadKeyFile(path, read).ok());
    test::ExpectSameTable(read, m_loaded);
}

TEST_F(KeyFileTest, AFolderIsNeitherWrittenNorRead) {
    const std::string folder = PathOf("folder");
    fs::create_directory(folder);

    const KeyFileStatus write = WriteKeyFile(folder, m_key);
    EXPECT_EQ(write.code, Code::File);
    EXPECT_EQ(write.file.kind, Kind::WriteFailed);
    EXPECT_EQ(write.file.osError, EISDIR);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(FolderContents(), std::set<std::string>{"folder"});

    CCodeTable before;
    test::CopyTable(m_loaded, before);
    const KeyFileStatus read = ReadKeyFile(folder, m_loaded);
    // The kind is left open here: Linux lets a folder be opened for reading and fails only at the
    // read itself. The reason is EISDIR.
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.file.osError, EISDIR);
    test::ExpectSameTable(m_loaded, before);
}

TEST_F(KeyFileTest, AMissingFileOrFolderIsAnErrorWithTheReason) {
    CCodeTable before;
    test::CopyTable(m_loaded, before);
    for (const std::string& path : {PathOf("none"), PathOf("no-folder/key")}) {
        SCOPED_TRACE(path);
        const KeyFileStatus read = ReadKeyFile(path, m_loaded);
        EXPECT_EQ(read.code, Code::File);
        EXPECT_EQ(read.file.kind, Kind::OpenFailed);
        EXPECT_EQ(read.file.osError, ENOENT);
        test::ExpectSameTable(m_loaded, before);
    }
    const KeyFileStatus write = WriteKeyFile(PathOf("no-folder/key"), m_key);
    EXPECT_EQ(write.code, Code::File);
    EXPECT_EQ(write.file.kind, Kind::WriteFailed);
    EXPECT_EQ(write.file.osError, ENOENT);
    EXPECT_TRUE(FolderContents().empty());
}

TEST_F(KeyFileTest, AWriteThatFailsHalfWayKeepsTheOldFile) {
    const std::string path = PathOf("CODE.TBL");
    ASSERT_TRUE(WriteKeyFile(path, m_loaded).ok());
    const Bytes old = ReadBytes(path);

    // The size limit holds for a whole process, and a lowered hard limit cannot be raised again
    // without privilege, so a child takes it on.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1) << std::strerror(errno);
    if (child == 0) {
        // No file may grow past 1,000 bytes, and the write is told so by EFBIG, not a signal.
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        // 1208 bytes do not fit under 1000, so the old file survives only if the new bytes went
        // into another one. The child answers through its exit status: the errno of a failed
        // write, or 200 and up for another outcome. _exit runs no destructors, so the child does
        // not tear down the fixture that the parent still uses.
        const KeyFileStatus status = WriteKeyFile(path, m_key);
        ::_exit(status.file.kind == Kind::WriteFailed ? status.file.osError
                                                      : 200 + static_cast<int>(status.code));
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    // A child ended by a signal has no exit status to read, so this comes before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), EFBIG);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderContents(), std::set<std::string>{"CODE.TBL"});
}

TEST_F(KeyFileTest, MessagesNameTheFileAndTheSystemsReason) {
    const std::string missing = PathOf("鍵.TBL");
    const KeyFileStatus open = ReadKeyFile(missing, m_loaded);
    ASSERT_EQ(open.file.kind, Kind::OpenFailed);
    const std::string folder = PathOf("");
    const KeyFileStatus isFolder = WriteKeyFile(folder, m_key);
    ASSERT_EQ(isFolder.file.kind, Kind::WriteFailed);

    KeyFileStatus full;
    full.code = Code::File;
    full.file.kind = Kind::WriteFailed;
    full.file.osError = ENOSPC;
    KeyFileStatus unusual;
    unusual.code = Code::File;
    unusual.file.kind = Kind::ReadFailed;
    unusual.file.osError = EMLINK;

    std::set<std::string> japaneseReasons;
    for (const auto& [status, path] : {std::pair{open, missing}, std::pair{isFolder, folder},
                                       std::pair{full, missing}, std::pair{unusual, missing}}) {
        SCOPED_TRACE(std::strerror(status.file.osError));
        const std::string english = DescribeEnglish(status, path);
        const std::string japanese = DescribeJapanese(status, path);
        EXPECT_NE(english.find(path), std::string::npos) << english;
        EXPECT_NE(english.find(std::strerror(status.file.osError)), std::string::npos) << english;
        EXPECT_NE(japanese.find(path), std::string::npos) << japanese;
        // Takes what follows the first line break. Without one, npos + 1 wraps to 0 and the whole
        // message is kept.
        const std::string reason = japanese.substr(japanese.find('\n') + 1);
        EXPECT_FALSE(reason.empty()) << japanese;
        japaneseReasons.insert(reason);
    }
    EXPECT_EQ(japaneseReasons.size(), 4u) << "each reason is told apart";
    // For EMLINK the Japanese message must carry the system's own text, so the reader still learns
    // the cause.
    EXPECT_NE(DescribeJapanese(unusual, missing).find(std::strerror(EMLINK)), std::string::npos);
}

}  // namespace
}  // namespace kakuren
