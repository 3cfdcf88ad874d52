// Text files as the window reads and writes them: the file layer's answers passed on, the
// modes of what is written, and the messages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/TextFileIO.h"
#include "tests/support/HostileFolders.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

namespace fs = std::filesystem;
using Code = TextFileStatus::Code;
using Kind = FileError::Kind;

using test::ReadAll;
using test::WriteAll;

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A text is the user's file, not a secret: a new one takes the umask's mode, a replaced one
// keeps its own, and what the file layer refuses comes back as the file's status.
TEST(TextFileIO, TextsAreTheUsersFilesAndRefusalsComeBack) {
    test::ScratchFolder scratch("kakuren-text");
    const fs::path dir = scratch.CaseFolder();
    const mode_t old = ::umask(022);
    const TextFileStatus fresh = WriteTextFileBytes((dir / "new.txt").string(), "新しい\n");
    WriteAll(dir / "kept.txt", "old", 0640);
    const TextFileStatus kept = WriteTextFileBytes((dir / "kept.txt").string(), "new");
    ::umask(old);
    EXPECT_TRUE(fresh.ok());
    EXPECT_EQ(ModeOf(dir / "new.txt"), 0644u);
    EXPECT_TRUE(kept.ok());
    EXPECT_EQ(ModeOf(dir / "kept.txt"), 0640u);

    const TextFileBytes read = ReadTextFileBytes((dir / "new.txt").string());
    EXPECT_TRUE(read.status.ok());
    EXPECT_EQ(read.bytes, "新しい\n");

    const TextFileBytes large = ReadTextFileBytes((dir / "new.txt").string(), 4);
    EXPECT_EQ(large.status.code, Code::File);
    EXPECT_EQ(large.status.file.kind, Kind::TooLarge);
    EXPECT_EQ(large.status.file.limit, 4u);
    EXPECT_EQ(large.bytes, "");

    const TextFileBytes folder = ReadTextFileBytes(dir.string());
    EXPECT_EQ(folder.status.code, Code::File);
    EXPECT_EQ(folder.status.file.kind, Kind::NotRegularFile);

    WriteAll(dir / "ro.txt", "keep me", 0444);
    const TextFileStatus readOnly = WriteTextFileBytes((dir / "ro.txt").string(), "lost");
    EXPECT_EQ(readOnly.code, Code::File);
    EXPECT_EQ(readOnly.file.kind, Kind::ReadOnly);
    EXPECT_EQ(ReadAll(dir / "ro.txt"), "keep me");
    EXPECT_EQ(test::Leftovers(dir), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// Messages

TEST(TextFileMessages, NameTheFileAndSayWhatToDo) {
    struct Case {
        TextFileStatus status;
        std::vector<std::string> says;
    };
    const auto status = [](Code code) {
        TextFileStatus s;
        s.code = code;
        return s;
    };
    const auto file = [](Kind kind, int osError = 0, unsigned fileType = 0, std::size_t limit = 0) {
        TextFileStatus s;
        s.code = Code::File;
        s.file.kind = kind;
        s.file.osError = osError;
        s.file.fileType = fileType;
        s.file.limit = limit;
        return s;
    };
    const TextFileStatus fifo = file(Kind::NotRegularFile, 0, S_IFIFO);
    const TextFileStatus folder = file(Kind::NotRegularFile, EISDIR, S_IFDIR);
    const TextFileStatus device = file(Kind::NotRegularFile, 0, S_IFCHR);
    const TextFileStatus big = file(Kind::TooLarge, 0, 0, kMaxTextFileBytes);
    const TextFileStatus small = file(Kind::TooLarge, 0, 0, 1000);
    TextFileStatus korean = status(Code::Unencodable);
    korean.character = "「한」(U+D55C)";
    TextFileStatus lone = status(Code::Unencodable);
    lone.character = "U+FFFD";

    const std::vector<Case> cases = {
        {file(Kind::OpenFailed, ENOENT), {"開けません", "ファイルが見つかりません"}},
        {file(Kind::OpenFailed, EACCES), {"開けません", "アクセスが許可されていません"}},
        {file(Kind::ReadFailed, EIO), {"読み込めません", "入出力エラー"}},
        {fifo, {"名前付きパイプ", "通常のファイルではありません", "テキストファイルを選んで"}},
        {folder, {"フォルダー", "通常のファイルではありません"}},
        {device, {"デバイス", "通常のファイルではありません"}},
        {big, {"大きすぎる", "64 MB"}},
        {small, {"大きすぎる", "1000 バイト"}},
        {file(Kind::ReadOnly), {"読み取り専用", "書き換えませんでした", "別の名前"}},
        {file(Kind::UnsafeLink, EACCES), {"シンボリックリンク", "たどりませんでした"}},
        {file(Kind::UnsafeSpecial, EACCES, S_IFIFO),
         {"だれでも書き込めるフォルダーにある、ほかのユーザーの名前付きパイプ",
          "書き込みませんでした"}},
        {file(Kind::WriteFailed, ENOSPC), {"書き込めません", "ディスクの空きが足りません"}},
        {file(Kind::WriteFailed, ENXIO), {"書き込めません", "読み取る側のいないパイプ"}},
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
