// The key store without a window: the key in force and the files it lives in, and what it says
// when a file will not do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/KeyStore.h"
#include "keyfile/KeyFile.h"
#include "platform/FileNames.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using kakuren::CCodeTable;
using kakuren::test::ReadAll;
using kakuren::test::TempFolder;
using kakuren::test::WriteAll;

std::string BytesOf(const CCodeTable& table) {
    const kakuren::KeyBytes bytes = kakuren::EncodeKey(table);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class FailingRandom final : public kakuren::RandomSource15 {
public:
    std::uint16_t Draw() override { throw std::runtime_error("getrandom: no entropy"); }
};

int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

const QString kStoredNowhere = QStringLiteral("まだどこにも保存されていません");

class KeyStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    const std::string codeTbl = folder.file("CODE.TBL");
};

// CODE.TBL holds the key start when each test begins.
class KeyStoreWithKeyTest : public KeyStoreTest {
protected:
    void SetUp() override {
        kakuren::test::Mt15Source random(9);
        start.GenerateKey(random);
        ASSERT_TRUE(kakuren::WriteKeyFile(codeTbl, start).ok());
    }

    CCodeTable start;
};

TEST_F(KeyStoreTest, NoKeyFileAtStartIsNothingToReport) {
    KeyStore store(codeTbl, nullptr);
    const CommandResult loaded = store.LoadDefault();
    EXPECT_FALSE(loaded.done);
    EXPECT_TRUE(loaded.failure.isEmpty());
    EXPECT_FALSE(store.key().HasKey());
    EXPECT_TRUE(store.filePath().empty());
}

// Only a CODE.TBL that is not there is the quiet start without a key: one that cannot even be
// looked at is said. A folder without search permission is the everyday case, but root may
// search any folder; a name too long for the file system stands in for it.
TEST_F(KeyStoreTest, AKeyFileThatCannotBeLookedAtIsReported) {
    KeyStore store(folder.file(std::string(300, 'k')), nullptr);
    const CommandResult loaded = store.LoadDefault();
    EXPECT_FALSE(loaded.done);
    EXPECT_FALSE(loaded.failure.isEmpty());
    EXPECT_FALSE(store.key().HasKey());
}

// A key made, saved anywhere and loaded by another store is the same key, and each store names
// the file its key came from or went to; a key made and put in force is stored nowhere.
TEST_F(KeyStoreTest, ASavedKeyLoadsAgain) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        kakuren::test::Mt15Source random(seed);
        KeyStore store(codeTbl, &random);
        CCodeTable fresh;
        store.MakeKey(fresh);
        ASSERT_TRUE(fresh.HasKey());
        EXPECT_FALSE(store.key().HasKey());  // made apart
        store.PutInForce(fresh);
        EXPECT_TRUE(store.filePath().empty());
        const std::string path = folder.file("saved" + std::to_string(seed) + ".tbl");
        ASSERT_TRUE(store.Save(path).done);
        EXPECT_EQ(store.filePath(), path);

        KeyStore other(codeTbl, nullptr);
        ASSERT_TRUE(other.Load(path).done);
        EXPECT_EQ(other.filePath(), path);
        EXPECT_EQ(BytesOf(other.key()), BytesOf(fresh));
    }
}

// A file that is no key file, or no file at all, is refused in words that name it; the key in
// force and the file it came from stay.
TEST_F(KeyStoreWithKeyTest, AFileThatWillNotDoLeavesTheKeyInForce) {
    const std::string shortFile = folder.file("short.tbl");
    WriteAll(shortFile, std::string(100, 'x'));
    const std::string pipe = folder.file("pipe.tbl");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string subfolder = folder.file("keys");
    fs::create_directory(subfolder);

    KeyStore store(codeTbl, nullptr);
    ASSERT_TRUE(store.LoadDefault().done);
    for (const std::string& path : {folder.file("missing.tbl"), shortFile, pipe, subfolder}) {
        SCOPED_TRACE(path);
        const CommandResult loaded = store.Load(path);
        EXPECT_FALSE(loaded.done);
        EXPECT_TRUE(loaded.failure.contains(platform::DisplayName(path)))
            << loaded.failure.toStdString();
        EXPECT_EQ(BytesOf(store.key()), BytesOf(start));
        EXPECT_EQ(store.filePath(), codeTbl);
    }
}

TEST_F(KeyStoreWithKeyTest, AFailingRandomSourceLeavesTheKeyInForce) {
    FailingRandom failing;
    KeyStore store(codeTbl, &failing);
    ASSERT_TRUE(store.LoadDefault().done);
    CCodeTable fresh;
    EXPECT_THROW(store.MakeKey(fresh), std::runtime_error);
    EXPECT_EQ(BytesOf(store.key()), BytesOf(start));
    EXPECT_EQ(store.filePath(), codeTbl);
}

// A new key stored as CODE.TBL keeps the one it replaces as CODE.TBL.bak, private.
TEST_F(KeyStoreWithKeyTest, StoringANewKeyKeepsThePreviousOne) {
    kakuren::test::Mt15Source random(5);
    KeyStore store(codeTbl, &random);
    ASSERT_TRUE(store.LoadDefault().done);
    CCodeTable fresh;
    store.MakeKey(fresh);
    store.PutInForce(fresh);
    ASSERT_TRUE(store.StoreAsDefault().done);
    EXPECT_EQ(store.filePath(), codeTbl);
    EXPECT_EQ(ReadAll(codeTbl), BytesOf(fresh));
    EXPECT_EQ(ReadAll(codeTbl + ".bak"), BytesOf(start));
    EXPECT_EQ(ModeOf(codeTbl + ".bak"), 0600);
}

// A new key that cannot be stored stays in force, stored nowhere, and the message says so; a
// key saved under a name of the user's choosing has nothing of the kind to add.
TEST_F(KeyStoreTest, AKeyThatCannotBeStoredStaysInForce) {
    fs::create_directory(codeTbl);
    kakuren::test::Mt15Source random(6);
    KeyStore store(codeTbl, &random);
    CCodeTable fresh;
    store.MakeKey(fresh);
    store.PutInForce(fresh);
    const CommandResult stored = store.StoreAsDefault();
    EXPECT_FALSE(stored.done);
    EXPECT_TRUE(stored.failure.contains(kStoredNowhere)) << stored.failure.toStdString();
    EXPECT_EQ(BytesOf(store.key()), BytesOf(fresh));
    EXPECT_TRUE(store.filePath().empty());

    const CommandResult saved = store.Save(codeTbl);
    EXPECT_FALSE(saved.done);
    EXPECT_FALSE(saved.failure.isEmpty());
    EXPECT_FALSE(saved.failure.contains(kStoredNowhere));
}

}  // namespace
