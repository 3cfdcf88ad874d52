// File errors in words: each kind told apart from the others in both languages, naming the
// file, with the system's reason where there is one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fileio/FileError.h"

namespace kakuren {
namespace {

using Kind = FileError::Kind;

// Fills in the three fields that the cases vary most. The limit and the seconds keep their
// defaults here, so a case whose message prints one of them sets it on a named variable first.
FileError Error(Kind kind, int osError = 0, unsigned fileType = 0) {
    FileError e;
    e.kind = kind;
    e.osError = osError;
    e.fileType = fileType;
    return e;
}

TEST(FileErrorWords, EveryKindIsToldApartInBothLanguages) {
    struct Case {
        FileError error;
        std::string english;
        std::string japanese;
    };
    // 64 * 1024 * 1024 is 67108864, the number the English sentence must print in full. The second
    // limit, 1000, shows that the figure comes from the error and is not fixed in the text.
    FileError big = Error(Kind::TooLarge);
    big.limit = 64 * 1024 * 1024;
    FileError small = Error(Kind::TooLarge);
    small.limit = 1000;
    FileError slow = Error(Kind::TimedOut);
    slow.seconds = 3;
    // Several cases share a kind and an error number and differ only in the file type: ENXIO
    // stands here three times, for a pipe, a socket and a character device, and each must get
    // words of its own.
    const std::vector<Case> cases = {
        {Error(Kind::OpenFailed, ENOENT), std::strerror(ENOENT),
         "を開けません。\nファイルが見つかりません"},
        {Error(Kind::ReadFailed, EIO), std::strerror(EIO), "を読み込めません。\n入出力エラー"},
        {Error(Kind::NotRegularFile, EISDIR, S_IFDIR), "is a folder, not a regular file",
         "はフォルダーで、通常のファイルではありません。"},
        {Error(Kind::NotRegularFile, 0, S_IFIFO), "is a named pipe, not a regular file",
         "は名前付きパイプで"},
        {big, "larger than 67108864 bytes", "大きすぎる"},
        {small, "larger than 1000 bytes", "1000 バイト"},
        {slow, "within 3 seconds", "3 秒待っても"},
        {Error(Kind::WriteFailed, ENOSPC), std::strerror(ENOSPC), "ディスクの空きが足りません"},
        {Error(Kind::WriteFailed, ENXIO, S_IFIFO), "nothing reads the pipe",
         "読み取る側のいないパイプ"},
        {Error(Kind::WriteFailed, ENXIO, S_IFSOCK), "a socket is not written as a file",
         "ソケットは、ファイルとして書き込めません"},
        {Error(Kind::WriteFailed, ENXIO, S_IFCHR), "the device is not available",
         "このデバイスは、いまは使えません"},
        {Error(Kind::ReadOnly, EACCES), "read-only", "読み取り専用"},
        {Error(Kind::UnsafeLink, EACCES), "symbolic link that another user owns",
         "ほかのユーザーのシンボリックリンクを通っています"},
        {Error(Kind::UnsafeSpecial, EACCES, S_IFIFO), "in a folder that everyone may write",
         "だれでも書き込めるフォルダーにある、ほかのユーザーの名前付きパイプ"},
        {Error(Kind::UnsafeForSecret, EACCES, S_IFSOCK), "is a socket that another user owns",
         "は、ほかのユーザーのソケットです"},
        {Error(Kind::Exists, EEXIST), "already exists", "すでにある"},
    };
    const std::string path = "/書類/メモ.txt";
    const std::string subject = "ファイル「" + path + "」";
    // Path and subject are the same for every case, so two errors described with the same words
    // give equal strings and fall together in the set.
    std::set<std::string> english, japanese;
    for (const Case& c : cases) {
        const std::string e = DescribeEnglish(c.error, path);
        const std::string j = DescribeJapanese(c.error, subject);
        SCOPED_TRACE(e + " / " + j);
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the path.
        EXPECT_EQ(e.rfind(path + ": ", 0), 0u);
        EXPECT_NE(e.find(c.english), std::string::npos);
        EXPECT_EQ(j.rfind(subject, 0), 0u);
        EXPECT_NE(j.find(c.japanese), std::string::npos);
        english.insert(e);
        japanese.insert(j);
    }
    // With 16 cases, 16 different messages are needed in each language; one shared sentence would
    // leave 15 in the set.
    EXPECT_EQ(english.size(), cases.size());
    EXPECT_EQ(japanese.size(), cases.size());
}

// A reason the table does not know still says something the user can look up.
TEST(FileErrorWords, AnUnusualReasonIsTheSystemsOwn) {
    // Looks for the system's own text inside the answer, not for equality, so the words around it
    // may change freely.
    EXPECT_NE(JapaneseReason(EMLINK).find(std::strerror(EMLINK)), std::string::npos);
    std::set<std::string> reasons;
    for (const int error :
         {ENOENT, EACCES, EISDIR, ENOTDIR, ENOSPC, EDQUOT, EFBIG, EROFS, EIO, ENXIO, EAGAIN, ELOOP,
          EINVAL, ENAMETOOLONG, EBUSY, ENOMEM, EMFILE, EXDEV, EMLINK})
        reasons.insert(JapaneseReason(error));
    // The list above holds 19 error numbers. One that is added there must raise this count too,
    // and must have a Japanese reason unlike the rest.
    EXPECT_EQ(reasons.size(), 19u) << "each reason is told apart";
}

}  // namespace
}  // namespace kakuren
