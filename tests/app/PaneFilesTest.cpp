// The pane files without a window: each pane's text from a file and back in the file's own form,
// what is refused, and which encoding the save dialog's choice writes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/PaneFiles.h"
#include "keyfile/KeyFile.h"
#include "platform/FileNames.h"
#include "platform/PaneEdit.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Enc = kakuren::TextFileEncoding;
using Side = PaneFiles::Side;
using kakuren::test::Hex;
using kakuren::test::ReadAll;
using kakuren::test::TempFolder;
using kakuren::test::WriteAll;

// An environment variable set for as long as the object lives.
class Environment {
public:
    Environment(const char* name, const std::string& value)
        : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name)) {
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~Environment() {
        if (m_was) {
            qputenv(m_name, m_previous);
        } else {
            qunsetenv(m_name);
        }
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* m_name;
    bool m_was;
    QByteArray m_previous;
};

// What a pane shows once it is edited: every line break a '\n'.
QString Edited(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

// Opens path into side, as the window would show it.
CommandResult Open(PaneFiles& files, Side side, const std::string& path, QString& shown) {
    return files.Open(side, path, [&](const QString& text) { shown = text; });
}

// Whatever the form, a text opened and saved again gives the file's bytes back, left alone or
// edited in the pane; each pane keeps the form of its own file.
TEST(PaneFiles, EachPaneSavesItsTextInTheFormItCameIn) {
    const struct {
        const char* name;
        std::string bytes;
        Enc encoding;
    } cases[] = {
        {"UTF-8, mixed line ends", "a\r\nb\nc\rd\r\n", Enc::Utf8},
        {"UTF-8 with a mark", "\xef\xbb\xbf\xe3\x81\x82\r\n", Enc::Utf8WithBom},
        {"Shift_JIS, CR LF, the IBM row", "\x82\xa0\xed\x40\r\n\x8a\xbf\r\n", Enc::Cp932},
        {"UTF-16 LE", std::string("\xff\xfe\x42\x30\r\0\n\0", 8), Enc::Utf16Le},
    };
    TempFolder folder;
    for (const auto& left : cases) {
        for (const auto& right : cases) {
            SCOPED_TRACE(std::string(left.name) + " | " + right.name);
            PaneFiles files;
            WriteAll(folder.file("left.txt"), left.bytes);
            WriteAll(folder.file("right.txt"), right.bytes);
            QString leftText;
            QString rightText;
            ASSERT_TRUE(Open(files, Side::Left, folder.file("left.txt"), leftText).done);
            ASSERT_TRUE(Open(files, Side::Right, folder.file("right.txt"), rightText).done);
            EXPECT_EQ(files.Encoding(Side::Left), left.encoding);
            EXPECT_EQ(files.Encoding(Side::Right), right.encoding);
            EXPECT_EQ(files.Path(Side::Right), folder.file("right.txt"));
            for (const bool edit : {false, true}) {
                const std::string leftOut = folder.file("left-out.txt");
                const std::string rightOut = folder.file("right-out.txt");
                ASSERT_TRUE(files
                                .Save(Side::Left, edit ? Edited(leftText) : leftText, leftOut,
                                      files.Encoding(Side::Left), {})
                                .done);
                ASSERT_TRUE(files
                                .Save(Side::Right, edit ? Edited(rightText) : rightText, rightOut,
                                      files.Encoding(Side::Right), {})
                                .done);
                EXPECT_EQ(Hex(ReadAll(leftOut)), Hex(left.bytes));
                EXPECT_EQ(Hex(ReadAll(rightOut)), Hex(right.bytes));
                // The pane now belongs to the file it was written to.
                EXPECT_EQ(files.Path(Side::Left), leftOut);
            }
        }
    }
}

// What cannot be opened is refused in words that name the file; the pane is not shown anything
// and keeps the file it had.
TEST(PaneFiles, AFileThatCannotBeOpenedLeavesThePaneAsItWas) {
    TempFolder folder;
    const std::string good = folder.file("good.txt");
    WriteAll(good, "\x82\xa0\r\n");
    const std::string withNul = folder.file("nul.txt");
    WriteAll(withNul, std::string("a\0b", 3));
    const std::string longLine = folder.file("long.txt");
    WriteAll(longLine,
             std::string(std::size_t(platform::PaneEdit::kMaxLineCharacters) + 1, 'a') + "\n");
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {folder.file("missing.txt"), "開けません"},
        {withNul, "テキストファイルではない"},
        {longLine, "長い行"},
        {folder.path().string(), "フォルダー"},
    };
    PaneFiles files;
    QString shown;
    ASSERT_TRUE(Open(files, Side::Left, good, shown).done);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        bool showed = false;
        const CommandResult opened =
            files.Open(Side::Left, c.path, [&](const QString&) { showed = true; });
        EXPECT_FALSE(opened.done);
        EXPECT_FALSE(showed);
        EXPECT_TRUE(opened.failure.contains(platform::DisplayName(c.path)));
        EXPECT_TRUE(opened.failure.contains(QString::fromUtf8(c.says)))
            << opened.failure.toStdString();
        EXPECT_EQ(files.Path(Side::Left), good);
        EXPECT_EQ(files.Encoding(Side::Left), Enc::Cp932);
    }
}

// One pane holds one text: of the files dropped, the first; none is nothing to do or to say.
TEST(PaneFiles, ADropOpensTheFirstFile) {
    TempFolder folder;
    WriteAll(folder.file("a.txt"), "first");
    WriteAll(folder.file("b.txt"), "second");
    PaneFiles files;
    QString shown;
    const auto show = [&](const QString& text) { shown = text; };
    const CommandResult none = files.OpenDropped(Side::Right, {}, show);
    EXPECT_FALSE(none.done);
    EXPECT_TRUE(none.failure.isEmpty());
    ASSERT_TRUE(
        files.OpenDropped(Side::Right, {folder.file("a.txt"), folder.file("b.txt")}, show).done);
    EXPECT_EQ(shown, QStringLiteral("first"));
    EXPECT_EQ(files.Path(Side::Right), folder.file("a.txt"));
    EXPECT_TRUE(files.Path(Side::Left).empty());
}

// A save is refused, the file left as it was and the pane's file kept, over a key (the key in
// force's file or any that reads as a key) and when Shift_JIS cannot carry the text.
TEST(PaneFiles, ASaveThatWouldLoseSomethingIsRefused) {
    TempFolder folder;
    kakuren::CCodeTable key;
    key.GenerateKey();
    const std::string keyInForce = folder.file("CODE.TBL");
    const std::string otherKey = folder.file("other.tbl");
    ASSERT_TRUE(kakuren::WriteKeyFile(keyInForce, key).ok());
    ASSERT_TRUE(kakuren::WriteKeyFile(otherKey, key).ok());
    const std::string letter = folder.file("letter.txt");
    WriteAll(letter, "before");
    const struct {
        std::string path;
        QString text;
        Enc encoding;
        const char* says;
    } cases[] = {
        {keyInForce, QStringLiteral("手紙"), Enc::Utf8, "いま使っている鍵"},
        {otherKey, QStringLiteral("手紙"), Enc::Utf8, "鍵ファイルです"},
        {letter, QStringLiteral("絵文字😀"), Enc::Cp932, "😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PaneFiles files;
        const std::string before = ReadAll(c.path);
        const CommandResult saved =
            files.Save(Side::Left, c.text, c.path, c.encoding, {keyInForce});
        EXPECT_FALSE(saved.done);
        EXPECT_TRUE(saved.failure.contains(QString::fromUtf8(c.says)))
            << saved.failure.toStdString();
        EXPECT_EQ(ReadAll(c.path), before);
        EXPECT_TRUE(files.Path(Side::Left).empty());
        EXPECT_EQ(files.Encoding(Side::Left), Enc::Utf8);
    }
}

// The save dialog proposes the type of the pane's file, and each type picked writes: UTF-8
// (keeping a mark the file had), Shift_JIS, or all files, the file's own encoding.
TEST(PaneFiles, TheSaveDialogsTypesOfFile) {
    const struct {
        std::string bytes;
        Enc read;
        PaneFiles::Filter proposed;
        Enc utf8;
        Enc all;
    } cases[] = {
        {"a", Enc::Utf8, PaneFiles::kUtf8, Enc::Utf8, Enc::Utf8},
        {"\xef\xbb\xbf"
         "a",
         Enc::Utf8WithBom, PaneFiles::kUtf8, Enc::Utf8WithBom, Enc::Utf8WithBom},
        {"\x82\xa0", Enc::Cp932, PaneFiles::kShiftJis, Enc::Utf8, Enc::Cp932},
        {std::string("\xff\xfe\x42\x30", 4), Enc::Utf16Le, PaneFiles::kAll, Enc::Utf8,
         Enc::Utf16Le},
        {std::string("\xfe\xff\x30\x42", 4), Enc::Utf16Be, PaneFiles::kAll, Enc::Utf8,
         Enc::Utf16Be},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        WriteAll(folder.file("in.txt"), c.bytes);
        PaneFiles files;
        QString shown;
        ASSERT_TRUE(Open(files, Side::Right, folder.file("in.txt"), shown).done);
        ASSERT_EQ(files.Encoding(Side::Right), c.read);
        EXPECT_EQ(files.ProposedFilter(Side::Right), c.proposed);
        EXPECT_EQ(files.EncodingFor(Side::Right, PaneFiles::kUtf8), c.utf8);
        EXPECT_EQ(files.EncodingFor(Side::Right, PaneFiles::kShiftJis), Enc::Cp932);
        EXPECT_EQ(files.EncodingFor(Side::Right, PaneFiles::kAll), c.all);
        // The other pane has no file: UTF-8.
        EXPECT_EQ(files.ProposedFilter(Side::Left), PaneFiles::kUtf8);
    }
}

// The text dialogs open in the user's documents, then where a text file was last chosen, until
// that folder goes.
TEST(PaneFiles, WhereTheTextDialogsOpen) {
    TempFolder home;
    const Environment homeVariable("HOME", home.path().string());
    const Environment config("XDG_CONFIG_HOME", home.file("config"));
    const auto folderOf = [](const std::string& path) { return QString::fromStdString(path); };
    PaneFiles files;
    EXPECT_EQ(files.Folder(), folderOf(home.path().string()));
    fs::create_directory(home.file("Documents"));
    EXPECT_EQ(files.Folder(), folderOf(home.file("Documents")));
    fs::create_directory(home.file("letters"));
    files.Chosen(QString::fromStdString(home.file("letters/memo.txt")));
    EXPECT_EQ(files.Folder(), folderOf(home.file("letters")));
    fs::remove(home.file("letters"));
    EXPECT_EQ(files.Folder(), folderOf(home.file("Documents")));
}

}  // namespace
