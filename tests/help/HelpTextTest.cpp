// The help page names menus, items and buttons in the characters the window shows them in, and
// quotes the key file messages as the program words them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cerrno>

#include "keyfile/KeyFile.h"

namespace kakuren {
namespace {

// Paths are relative to the source tree that KAKUREN_SOURCE_DIR names. A file that cannot be
// opened is recorded as a failure but does not stop the test: the function goes on and returns an
// empty string, so callers must cope with empty text.
QString ReadSource(const QString& relative) {
    QFile file(QStringLiteral(KAKUREN_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << qPrintable(relative);
    return QString::fromUtf8(file.readAll());
}

// Text that does not parse, or whose top level is not an object, gives an empty object, so a
// damaged resource shows up later as missing menus or buttons.
QJsonObject ReadJson(const QString& relative) {
    return QJsonDocument::fromJson(ReadSource(relative).toUtf8()).object();
}

// A resource text as the window shows it: no key-name column, no mnemonic marker.
QString Shown(const QString& text) {
    QString shown = text.section(QLatin1Char('\t'), 0, 0);
    // The whole "(&C)" has to go before the lone "&" does, or "(C)" would stay behind:
    // "ｺﾋﾟｰ(&C)\tCtrl+C" loses its tab column first, then its marker, and ends as "ｺﾋﾟｰ".
    shown.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    shown.remove(QLatin1Char('&'));
    return shown;
}

// How a half-width name reads when somebody retypes it in full-width characters.
QString Widened(const QString& text) {
    // Compatibility composition also joins a kana with its separate sound mark, so the two
    // characters ﾊﾞ become the single バ, as a typist would enter it.
    return text.normalized(QString::NormalizationForm_KC);
}

// The range takes in half-width Japanese punctuation and sound marks as well as the kana. It lies
// within 16 bits, so looking at one QChar at a time is enough.
bool HasHalfWidthKana(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) return true;
    return false;
}

// The text of the help page without its markup, and its messages section with it.
struct HelpPage {
    QString text;
    QString messages;
};

HelpPage ReadHelp() {
    const QString html = ReadSource(QStringLiteral("res/help/kakuren.html"));
    HelpPage page;
    page.text = html;
    // Tags vanish without leaving a space, so a name with markup inside its brackets, such as
    // ［<b>鍵</b>］, still reads ［鍵］ and matches the tests' patterns.
    page.text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    // The section is cut from the HTML and not from the stripped text, because the message test
    // finds its quotations by their <li> tags. It runs from the anchor to the next <h2>, or to the
    // end of the page when none follows (a length of -1).
    const qsizetype from = html.indexOf(QStringLiteral("name=\"messages\""));
    const qsizetype to = html.indexOf(QStringLiteral("<h2>"), from);
    EXPECT_GE(from, 0);
    page.messages = html.mid(from, to < 0 ? -1 : to - from);
    return page;
}

// Each test gets the page and the names read anew from the resource files, so renaming a menu,
// item or button there makes these tests fail until the page follows.
class HelpText : public ::testing::Test {
protected:
    void SetUp() override {
        m_help = ReadHelp();
        const QJsonArray menus = ReadJson(QStringLiteral("res/menus/129.json"))[u"menus"].toArray();
        for (const QJsonValue& menu : menus) {
            QStringList items;
            for (const QJsonValue& item : menu[u"items"].toArray())
                if (!item[u"separator"].toBool()) items << Shown(item[u"text"].toString());
            // The map holds one entry per shown title, so two menus with the same title would
            // leave a single entry and upset the count of menus.
            m_menus.insert(Shown(menu[u"text"].toString()), items);
        }
        const QJsonArray controls =
            ReadJson(QStringLiteral("res/dialogs/102.json"))[u"controls"].toArray();
        for (const QJsonValue& control : controls)
            if (control[u"class"].toString() == u"BUTTON" && !control[u"text"].toString().isEmpty())
                m_buttons << Shown(control[u"text"].toString());
        m_windowMenuAbout = Shown(ReadJson(QStringLiteral("res/strings.json"))[u"101"].toString());
    }

    HelpPage m_help;
    QMap<QString, QStringList> m_menus;  // title: its items
    QStringList m_buttons;               // the main window's buttons that carry a text
    // String 101 of the string table; the page must quote it in 「」 besides the help menu's own
    // item.
    QString m_windowMenuAbout;
};

// Checked both ways: whatever stands in ［］ on the page must be a menu title, and each title must
// appear there at least once. The page therefore cannot use these brackets for anything else.
TEST_F(HelpText, NamesEveryMenuAsTheMenuBarShowsIt) {
    ASSERT_EQ(m_menus.size(), 5);
    QSet<QString> named;
    static const QRegularExpression bracketed(QStringLiteral("［([^］]*)］"));
    for (const auto& match : bracketed.globalMatch(m_help.text)) {
        EXPECT_TRUE(m_menus.contains(match.captured(1)))
            << "no menu " << qPrintable(match.captured(0));
        named.insert(match.captured(1));
    }
    for (const QString& title : m_menus.keys())
        EXPECT_TRUE(named.contains(title)) << "not named: " << qPrintable(title);
}

TEST_F(HelpText, NamesItemsUnderTheMenuThatHoldsThem) {
    // ［鍵］→「新しい鍵を作る」, ［編集］メニューの「切り取り」「ｺﾋﾟｰ」…
    static const QRegularExpression path(
        QStringLiteral("［([^］]*)］(?:→|メニューの)((?:「[^」]*」)+)"));
    // A repeated group keeps only its last repetition, so the path pattern captures the whole run
    // 「切り取り」「ｺﾋﾟｰ」 and this second pattern takes it apart into two items.
    static const QRegularExpression quoted(QStringLiteral("「([^」]*)」"));
    int items = 0;
    for (const auto& match : path.globalMatch(m_help.text)) {
        // An unknown menu gives an empty list, so each item quoted under it fails.
        const QStringList inMenu = m_menus.value(match.captured(1));
        for (const auto& item : quoted.globalMatch(match.captured(2))) {
            EXPECT_TRUE(inMenu.contains(item.captured(1)))
                << qPrintable(match.captured(0)) << ": no item " << qPrintable(item.captured(0));
            ++items;
        }
    }
    // Without a lower limit the test would pass if the page's wording changed and the path pattern
    // matched nothing.
    EXPECT_GE(items, 10);
}

TEST_F(HelpText, NeverRetypesAHalfWidthNameInFullWidth) {
    QSet<QString> realItems;
    for (const QStringList& items : m_menus)
        realItems.unite(QSet<QString>(items.begin(), items.end()));
    QStringList wrong;
    // A widened form is wrong only if no real title has that spelling; the same rule holds for the
    // items below.
    for (const QString& title : m_menus.keys())
        if (HasHalfWidthKana(title) && !m_menus.contains(Widened(title)))
            wrong << QStringLiteral("［") + Widened(title) + QStringLiteral("］");
    for (const QString& item : realItems)
        if (HasHalfWidthKana(item) && !realItems.contains(Widened(item)))
            wrong << QStringLiteral("「") + Widened(item) + QStringLiteral("」");
    // Buttons get the suffix ボタン because the bare widened form can be a proper name elsewhere:
    // ﾍﾙﾌﾟ widens to ヘルプ, which is a menu title, so only ヘルプボタン is looked for.
    for (const QString& button : m_buttons)
        if (HasHalfWidthKana(button)) wrong << Widened(button) + QStringLiteral("ボタン");
    ASSERT_GE(wrong.size(), 5);  // ﾌｧｲﾙ, ｺﾋﾟｰ, ﾊﾞｰｼﾞｮﾝ情報, ｷｬﾝｾﾙ, ﾍﾙﾌﾟ
    for (const QString& form : wrong)
        EXPECT_FALSE(m_help.text.contains(form)) << "the window shows no " << qPrintable(form);
}

TEST_F(HelpText, NamesTheButtonsAndBothWaysToTheAboutBox) {
    ASSERT_EQ(m_buttons.size(), 2);
    for (const QString& button : m_buttons)
        EXPECT_TRUE(m_help.text.contains(button + QStringLiteral("ボタン"))) << qPrintable(button);

    // Desktops take Alt+Space for their own window menu, so the help menu's item is the way in.
    const QStringList help = m_menus.value(QStringLiteral("ヘルプ"));
    ASSERT_TRUE(help.contains(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報")));
    EXPECT_TRUE(m_help.text.contains(QStringLiteral("［ヘルプ］→「ﾊﾞｰｼﾞｮﾝ情報」")));
    EXPECT_TRUE(
        m_help.text.contains(QStringLiteral("「") + m_windowMenuAbout + QStringLiteral("」")));
}

TEST_F(HelpText, QuotesTheKeyFileMessagesAsTheProgramWordsThem) {
    const std::string name = "…";
    QSet<QString> firstLines;
    using Code = KeyFileStatus::Code;
    using Kind = FileError::Kind;
    // The casts walk the enumerators by number from the first to the last named here, so an
    // enumerator added after BackupFailed or Exists needs these limits moved. Combinations that
    // may not arise in use do no harm: they only add lines to the set.
    for (int c = static_cast<int>(Code::Ok); c <= static_cast<int>(Code::BackupFailed); ++c)
        for (int k = static_cast<int>(Kind::None); k <= static_cast<int>(Kind::Exists); ++k)
            for (const unsigned type : {S_IFDIR, S_IFIFO, S_IFCHR, S_IFSOCK}) {
                KeyFileStatus s;
                s.code = static_cast<Code>(c);
                s.file.kind = static_cast<Kind>(k);
                s.file.osError = ENOENT;
                s.file.fileType = type;
                s.file.seconds = 3;
                const QString message = QString::fromStdString(DescribeJapanese(s, name));
                // Only the first line of a message is kept, and the file name in it is "…", so a
                // quotation on the page must be that one line with "…" for the name.
                firstLines.insert(message.section(QLatin1Char('\n'), 0, 0));
            }

    EXPECT_FALSE(m_help.text.contains(QStringLiteral("『")));
    EXPECT_FALSE(m_help.text.contains(QStringLiteral("』")));
    // An item with markup inside it does not match and is not checked; the minimum count below
    // keeps the list from dropping out of the test altogether.
    static const QRegularExpression listed(QStringLiteral("<li>([^<]*)</li>"));
    int quotedMessages = 0;
    for (const auto& match : listed.globalMatch(m_help.messages)) {
        EXPECT_TRUE(firstLines.contains(match.captured(1)))
            << "the program never says " << qPrintable(match.captured(1));
        ++quotedMessages;
    }
    EXPECT_GE(quotedMessages, 6);
}

}  // namespace
}  // namespace kakuren
