// Key files under hostile folders: the backup of the previous key beside links and pipes that
// other users planted, names that are not UTF-8, and the messages. What the writer and the
// readers make of each target is the file layer's (tests/fileio).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/CodeTable.h"
#include "keyfile/KeyFile.h"
#include "tests/support/HostileFolders.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

namespace fs = std::filesystem;
using Code = KeyFileStatus::Code;

using test::Leftovers;
using test::PlantFifo;
using test::PlantLink;
using test::ReadAll;
using test::WriteAll;

// The bytes a key file should hold, as a string to compare with ReadAll. It is built from the
// range and not from a C string, so zero bytes do not cut it short.
std::string KeyText(const CCodeTable& table) {
    const KeyBytes bytes = EncodeKey(table);
    return std::string(bytes.begin(), bytes.end());
}

// Follows links, and gives 0 for a path that cannot be examined, so a missing file fails a
// comparison with 0600 instead of ending the test. The mask keeps the permission bits with setuid,
// setgid and sticky, and drops the file type.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Two keys from different fixed seeds stand for the file's content before and after a write, so
// comparing bytes tells which of them a file holds.
class KeyFileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        test::Mt15Source random(21);
        m_key.GenerateKey(random);
        test::Mt15Source other(22);
        m_old.GenerateKey(other);
    }

    fs::path CaseFolder(const std::string& name) { return m_scratch.CaseFolder(name); }

    // The cases of a table that plant files as another user run where that can be done, and
    // are reported as skipped elsewhere, never passed unseen.
    static void SkipUnlessAnotherUser() {
        std::string why;
        if (!test::CanActAsAnotherUser(&why)) GTEST_SKIP() << why;
    }

    void FailedBackups(bool plantedByAnotherUser);

    test::ScratchFolder m_scratch{"kakuren-safety"};
    CCodeTable m_key;  // what the tests write
    CCodeTable m_old;  // what stood before
};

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
    // The file was just opened up to 0644, so the mode checks below show that neither the new key
    // file nor the backup takes over the old file's wider permissions.
    ASSERT_TRUE(WriteKeyFile(path, m_key, keep).ok());
    EXPECT_EQ(ReadAll(path), KeyText(m_key));
    EXPECT_EQ(ReadAll(bak), KeyText(m_old));
    EXPECT_EQ(ModeOf(bak), 0600u);
    EXPECT_EQ(ModeOf(path), 0600u);

    // A third key tells the generations apart: after this write the backup must hold m_key, the
    // file just replaced, and no longer m_old.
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

    // The default options leave the backup alone. The file replaced here held m_key, yet the
    // backup must still hold the third key from the write before.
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

// The body of both tests above. It runs only the cases whose anotherUser equals the argument, so
// the cases that need a second user can be skipped without losing the others. Each case writes the
// old key, puts an obstacle at the backup's name, and then expects the write to be refused.
void KeyFileSafety::FailedBackups(bool plantedByAnotherUser) {
    struct Case {
        const char* name;
        bool anotherUser;
        // Called once the old key file is in place, with the case's folder and the full path of
        // the backup.
        std::function<void(const fs::path& dir, const std::string& bak)> setUp;
    };
    // The last case links the backup's name to the key file itself. The link is relative, so it
    // resolves inside the case's own folder, and a backup written through it would land on the
    // very file it should preserve.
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
    // Counts only the cases that run, since it is raised after the skip below, and gives each its
    // own folder: bak0, bak1 and so on.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.anotherUser != plantedByAnotherUser) continue;
        const fs::path dir = CaseFolder("bak" + std::to_string(n++)) / "shared";
        const std::string path = (dir / "CODE.TBL").string();
        WriteAll(path, KeyText(m_old), 0600);
        c.setUp(dir, path + ".bak");

        const KeyFileStatus status = WriteKeyFile(path, m_key, keep);
        // The backup has to succeed before the key file is replaced. If the order were reversed,
        // the previous key would already be gone when the backup failed, and the comparison below
        // would find m_key.
        EXPECT_EQ(status.code, Code::BackupFailed);
        EXPECT_EQ(ReadAll(path), KeyText(m_old));
        // Only the case with the planted link makes this file. Its text must be unchanged, which
        // shows that the backup was not written through the link.
        if (fs::exists(dir / "victim.txt")) {
            EXPECT_EQ(ReadAll(dir / "victim.txt"), "notes");
        }
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
        // The messages must name the backup and not just the key file, because the backup's name
        // is where the user has to clear something away.
        EXPECT_NE(DescribeEnglish(status, path).find(path + ".bak"), std::string::npos);
        EXPECT_NE(DescribeJapanese(status, path).find("「" + path + ".bak」"), std::string::npos);
        // These two branches pick their case by what stands at the backup's name, so they also
        // show that the obstacle is still there after the refusal.
        if (fs::is_directory(path + ".bak")) {
            EXPECT_NE(DescribeJapanese(status, path).find(".bak」はフォルダーです。移すか"),
                      std::string::npos)
                << DescribeJapanese(status, path);
        }
        if (fs::is_fifo(path + ".bak")) {
            EXPECT_EQ(status.file.kind, FileError::Kind::UnsafeForSecret);
            EXPECT_NE(DescribeJapanese(status, path).find("ほかのユーザーの名前付きパイプ"),
                      std::string::npos)
                << DescribeJapanese(status, path);
        }
    }
}

TEST_F(KeyFileSafety, AKeyIsWrittenAndReadInAFolderWhoseNameIsNotUtf8) {
    // No UTF-8 text can start with 0x83 or contain 0xFF, so a name passed through a UTF-8
    // conversion on its way to the system would come out changed and the folder would not be
    // found.
    const fs::path odd = CaseFolder("odd") / "\x83\x4C\x81\x5B\xFF";
    fs::create_directory(odd);
    const std::string path = (odd / "CODE.TBL").string();
    KeyWriteOptions keep;
    keep.keepBackup = true;
    ASSERT_TRUE(WriteKeyFile(path, m_old).ok());
    // The second write replaces a file, so the backup's name is also made and used under the odd
    // folder.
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
    // The checks at the end address the messages by position in this list: 0 is the file that is
    // not regular, 2 the timeout and 3 the failed backup. Reordering the list means changing those
    // numbers.
    for (const auto& [code, kind] : {std::pair{Code::File, FileError::Kind::NotRegularFile},
                                     std::pair{Code::File, FileError::Kind::UnsafeLink},
                                     std::pair{Code::File, FileError::Kind::TimedOut},
                                     std::pair{Code::BackupFailed, FileError::Kind::WriteFailed},
                                     std::pair{Code::File, FileError::Kind::Exists}}) {
        KeyFileStatus s;
        s.code = code;
        s.file.kind = kind;
        // Only the failed backup carries a system error; its English text must include what
        // strerror says for it.
        s.file.osError = code == Code::BackupFailed ? ENOSPC : 0;
        // Set for all five, though it is the first that is checked for it: its message has to say
        // "named pipe".
        s.file.fileType = S_IFIFO;
        s.file.seconds = 3;
        statuses.push_back(s);
    }
    std::vector<std::string> english, japanese;
    for (const KeyFileStatus& s : statuses) {
        english.push_back(DescribeEnglish(s, path));
        japanese.push_back(DescribeJapanese(s, path));
        EXPECT_NE(english.back().find(path), std::string::npos) << english.back();
        EXPECT_NE(japanese.back().find("「" + path + "」"), std::string::npos) << japanese.back();
    }
    // Compares each message with those after it, ten pairs in each language for the five statuses,
    // so no two refusals can share a wording.
    for (std::size_t i = 0; i < english.size(); ++i)
        for (std::size_t j = i + 1; j < english.size(); ++j) {
            EXPECT_NE(english[i], english[j]);
            EXPECT_NE(japanese[i], japanese[j]);
        }
    EXPECT_NE(english[0].find("named pipe"), std::string::npos);
    EXPECT_NE(english[0].find("a key file is a regular file"), std::string::npos);
    EXPECT_NE(japanese[0].find("鍵ファイルを選んでください"), std::string::npos);
    EXPECT_NE(english[2].find("3 seconds"), std::string::npos);
    EXPECT_NE(english[3].find(std::strerror(ENOSPC)), std::string::npos);
    EXPECT_NE(japanese[3].find("ディスクの空きが足りません"), std::string::npos);
}

// The window shows these: a file name stands in 「」 wherever it appears, in every message,
// and no other quotation marks are used for it.
TEST(KeyFileMessages, JapaneseMessagesQuoteEveryFileNameInCornerBrackets) {
    // The space and the Japanese characters show that the name is quoted whole and unaltered.
    const std::string path = "/鍵 置き場/CODE.TBL";
    const std::string opening = "「";
    const std::string closing = "」";
    // Runs through all pairs of code and kind by number, including ones that may not occur
    // together, so that no branch of the wording is missed. A new last enumerator needs the limits
    // moved.
    for (int c = static_cast<int>(Code::Ok); c <= static_cast<int>(Code::BackupFailed); ++c) {
        for (int k = static_cast<int>(FileError::Kind::None);
             k <= static_cast<int>(FileError::Kind::Exists); ++k) {
            for (const int error : {ENOENT, ENOSPC}) {
                // The details are filled in whatever the code is, so a message that quotes an
                // entry, a size or a limit has a value to show.
                KeyFileStatus s;
                s.code = static_cast<Code>(c);
                s.size = 10;
                s.entry = 100;
                s.offset = 0x60 + 4 * 4;
                s.value = 0x82A0;
                s.otherEntry = 96;
                s.file.kind = static_cast<FileError::Kind>(k);
                s.file.osError = error;
                s.file.fileType = S_IFDIR;
                s.file.limit = 1000;
                s.file.seconds = 3;
                const std::string message = DescribeJapanese(s, path);
                SCOPED_TRACE(message);
                // Searching backwards from position 0 can match only at the start, so this asks
                // whether the message begins with the quoted name.
                EXPECT_EQ(message.rfind("鍵ファイル" + opening + path + closing, 0), 0u);
                EXPECT_EQ(message.find("『"), std::string::npos);
                EXPECT_EQ(message.find("』"), std::string::npos);
                for (auto at = message.find(path); at != std::string::npos;
                     at = message.find(path, at + 1)) {
                    // Stops before the subtraction below can wrap round when the name stands at
                    // the very start of the message.
                    ASSERT_GE(at, opening.size());
                    EXPECT_EQ(message.compare(at - opening.size(), opening.size(), opening), 0);
                    // Takes enough bytes for ".bak" and the closing bracket: 4 + 3 = 7 in UTF-8.
                    // After a backup's name the first four are dropped and 」 is left; after the
                    // plain name 」 comes first and the extra bytes are ignored.
                    std::string after = message.substr(at + path.size(), 4 + closing.size());
                    if (after.rfind(".bak", 0) == 0) after.erase(0, 4);
                    EXPECT_EQ(after.rfind(closing, 0), 0u) << "unclosed at " << at;
                }
            }
        }
    }
}

TEST(CountFixedPoints, CountsTheEntriesThatKeepTheirCharacter) {
    CCodeTable table;
    // A table without a key counts as 0, not as a table whose characters all stay the same.
    EXPECT_EQ(CountFixedPoints(table), 0) << "no key";

    for (auto& pair : table.m_bytePairs) pair.cipher = pair.plain;
    for (auto& pair : table.m_wordPairs) pair.cipher = pair.plain;
    // Here each character stands for itself, so the count is the number of byte and word pairs
    // together.
    EXPECT_EQ(CountFixedPoints(table), 374);

    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        test::FillRandomPermutation(table, rng);
        // Counted apart from the function under test, from the plain value that belongs to each
        // position; a comparison that holds adds 1.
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
    // One byte entry and one word entry now have their own characters, so the count is at least 2
    // whatever the generated key held.
    EXPECT_GE(CountFixedPoints(table), 2);
    EXPECT_LE(CountFixedPoints(table), before + 2);
}

}  // namespace
}  // namespace kakuren
