// The platform layer on its own, with resources of the test's making: windows built from
// templates, the window menu's captions from the string table, the command boundary, and what
// answers message boxes and file dialogs in place of Qt's own.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/CommandGuard.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/DialogBuilder.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

namespace {

constexpr int kDialog = 7;
constexpr int kMenu = 8;
constexpr int kEdit = 10;
constexpr int kButton = 11;
constexpr int kMenuCommand = 12;
constexpr int kLabel = 13;
constexpr int kLine = 14;

bool WriteJson(const QString& path, const QJsonObject& json) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(json).toJson()) > 0;
}

QJsonObject Control(int id, const char* className, QStringList style, const char* text = "ab") {
    return {{"id", id},     {"class", className},
            {"x", 4},       {"y", 4},
            {"width", 40},  {"height", 12},
            {"text", text}, {"style", QJsonArray::fromStringList(style)}};
}

// Records the message boxes it is shown and gives them all one answer.
class Recorder final : public platform::MessageBoxes {
public:
    explicit Recorder(int answer = IDOK) : m_answer(answer) {}
    int Show(const QString& text, UINT type) override {
        records.push_back({text, platform::MessageBoxIcon(type)});
        return m_answer;
    }

    struct Record {
        QString text;
        QMessageBox::Icon icon;
    };
    std::vector<Record> records;

private:
    int m_answer;
};

// Answers file dialogs in order, then cancels them.
class Answers final : public platform::FileDialogs {
public:
    std::optional<Choice> Answer(const platform::FileDialogRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return std::nullopt;
        const std::optional<Choice> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<Choice>> answers;
    std::vector<platform::FileDialogRequest> requests;
};

// Counts the runs of its handlers: the window's own and the application's.
struct Runs {
    std::vector<QString> seen;
};

class Application final : public CCmdTarget {
public:
    explicit Application(Runs& runs) : m_runs(runs) {
        OnCommand(kButton, &Application::OnButton);
        OnCommand(kMenuCommand, &Application::OnMenu);
    }

private:
    void OnButton() { m_runs.seen.push_back(QStringLiteral("application button")); }
    void OnMenu() { m_runs.seen.push_back(QStringLiteral("application menu")); }
    Runs& m_runs;
};

// Holds the menu command itself and leaves the button to the application.
class Window final : public CDialog {
public:
    Window(Runs& runs, CDialog* owner = nullptr) : CDialog(kDialog, owner), m_runs(runs) {
        OnCommand(kMenuCommand, &Window::OnMenu);
    }

private:
    void OnMenu() { m_runs.seen.push_back(QStringLiteral("window menu")); }
    Runs& m_runs;
};

}  // namespace

class PlatformTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_resources;

    // Resources with the window-menu captions given (null: left out of the string table).
    bool writeResources(const QString& minimize, const QString& close) {
        QDir root(m_resources.path());
        if (!root.mkpath(QStringLiteral("dialogs")) || !root.mkpath(QStringLiteral("menus")))
            return false;
        QJsonObject strings{{QString::number(AFX_IDP_COMMAND_FAILURE), "failed"},
                            {QString::number(AFX_IDS_UNKNOWN_ERROR), "unknown"}};
        if (!minimize.isNull()) strings[QString::number(AFX_IDS_SYSMENU_MINIMIZE)] = minimize;
        if (!close.isNull()) strings[QString::number(AFX_IDS_SYSMENU_CLOSE)] = close;
        const QJsonObject dialog{
            {"caption", "test"},
            {"width", 100},
            {"height", 50},
            {"menu", kMenu},
            {"style", QJsonArray{"WS_CAPTION", "WS_SYSMENU"}},
            {"controls", QJsonArray{Control(kEdit, "EDIT", {"ES_MULTILINE", "WS_TABSTOP"}),
                                    Control(kButton, "BUTTON", {"WS_TABSTOP"}),
                                    Control(kLabel, "STATIC", {"SS_LEFT"}, "&Name:"),
                                    Control(kLine, "EDIT", {"ES_PASSWORD", "WS_TABSTOP"})}}};
        const QJsonObject menu{
            {"menus", QJsonArray{QJsonObject{
                          {"text", "menu"},
                          {"items", QJsonArray{QJsonObject{{"text", "item"}, {"id", kMenuCommand}},
                                               QJsonObject{{"separator", true}}}}}}}};
        if (!WriteJson(root.filePath(QStringLiteral("strings.json")), strings) ||
            !WriteJson(root.filePath(QStringLiteral("dialogs/%1.json").arg(kDialog)), dialog) ||
            !WriteJson(root.filePath(QStringLiteral("menus/%1.json").arg(kMenu)), menu))
            return false;
        platform::SetResourceRoot(m_resources.path() + QLatin1Char('/'));
        return true;
    }

private slots:
    // The platform holds none of the program's facts: until a root is named nothing loads.
    void nothingLoadsBeforeTheProgramNamesItsResources() {
        QVERIFY(platform::ResourceRoot().isEmpty());
        QVERIFY(platform::LoadString(AFX_IDP_COMMAND_FAILURE).isEmpty());
        QVERIFY(platform::LoadDialogTemplate(102).isEmpty());
        QVERIFY(platform::LoadIcon(128).isNull());
        QVERIFY(platform::LoadBitmap(140).isNull());
    }

    void builderFollowsTheTemplate_data() {
        QTest::addColumn<QString>("minimize");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QStringList>("windowMenu");
        QTest::newRow("both captions") << "Min"
                                       << "Close" << QStringList{"Min=61472", "Close=61536"};
        QTest::newRow("no caption for Close") << "Min" << QString() << QStringList{"Min=61472"};
        QTest::newRow("no captions") << QString() << QString() << QStringList{};
    }
    void builderFollowsTheTemplate() {
        QFETCH(QString, minimize);
        QFETCH(QString, close);
        QFETCH(QStringList, windowMenu);
        QVERIFY(writeResources(minimize, close));
        std::vector<UINT> systemCommands;
        const platform::DialogBuilder builder([&](UINT id) { systemCommands.push_back(id); });
        QDialog window;
        QVERIFY(!builder.Build(4242, window).has_value());
        const std::optional<platform::DialogParts> parts = builder.Build(kDialog, window);
        QVERIFY(parts.has_value());
        QCOMPARE(window.windowTitle(), QStringLiteral("test"));
        // A font the template does not name has its base units measured on the font drawn.
        QCOMPARE(parts->units.baseY(), QFontMetrics(window.font()).height());
        QCOMPARE(parts->dialogTemplate.controls.size(), size_t(4));

        QList<int> ids;
        for (QWidget* child : parts->client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            ids << GetDlgCtrlID(child);
        QCOMPARE(ids, (QList<int>{kEdit, kButton, kLabel, kLine}));
        // A multi-line edit is a pane; a single-line one a field, hidden for ES_PASSWORD, which
        // the "&" of the label before it reaches.
        QVERIFY(parts->client->findChild<QPlainTextEdit*>() != nullptr);
        auto* line = parts->client->findChild<QLineEdit*>();
        QVERIFY(line != nullptr);
        QCOMPARE(GetDlgCtrlID(line), kLine);
        QCOMPARE(line->echoMode(), QLineEdit::Password);
        auto* label = parts->client->findChild<QLabel*>();
        QVERIFY(label != nullptr);
        QCOMPARE(label->buddy(), line);
        // Buttons and menu items carry their command numbers for the window to connect.
        auto* button = parts->client->findChild<QPushButton*>();
        QVERIFY(button != nullptr);
        QCOMPARE(GetDlgCtrlID(button), kButton);
        QVERIFY(parts->menuBar != nullptr);
        QMenu* menu = parts->menuBar->actions().constFirst()->menu();
        QCOMPARE(menu->actions().size(), 2);
        QVERIFY(menu->actions()[1]->isSeparator());
        QCOMPARE(menu->actions().constFirst()->data().toInt(), kMenuCommand);

        QVERIFY(parts->systemMenu != nullptr);
        QStringList items;
        for (QAction* action : parts->systemMenu->actions()) {
            items << action->text() + QLatin1Char('=') + action->data().toString();
            action->trigger();
        }
        QCOMPARE(items, windowMenu);
        QCOMPARE(systemCommands.size(), size_t(windowMenu.size()));
        if (!systemCommands.empty()) QCOMPARE(systemCommands.front(), SC_MINIMIZE);
    }

    // A menu item or button runs the handler of its command, once: the window's own before
    // the application's, which a window opened over another reaches through its owner.
    void commandsRunTheirHandlers() {
        QVERIFY(writeResources(QStringLiteral("Min"), QStringLiteral("Close")));
        Runs runs;
        Application application(runs);
        Window main(runs);
        main.SetCommandFallback(&application);
        Window over(runs, &main);
        QVERIFY(main.Create() && over.Create());
        for (Window* window : {&main, &over}) {
            runs.seen.clear();
            auto* button = window->findChild<QPushButton*>();
            QVERIFY(button != nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            window->findChild<QMenuBar*>()->actions().constFirst()->menu()->actions()[0]->trigger();
            QVERIFY(window->SendCommand(kButton));
            QVERIFY(!window->SendCommand(kLabel));
            QCOMPARE(runs.seen, (std::vector<QString>{QStringLiteral("application button"),
                                                      QStringLiteral("window menu"),
                                                      QStringLiteral("application button")}));
        }
    }

    // The fonts whose base units the layer knows, under either name, at the size given.
    void namedFontBaseUnits() {
        QCOMPARE(platform::NamedFontBaseUnits(QStringLiteral("ＭＳ Ｐゴシック"), 9), QSize(7, 12));
        QCOMPARE(platform::NamedFontBaseUnits(QStringLiteral("MS PGothic"), 9), QSize(7, 12));
        QCOMPARE(platform::NamedFontBaseUnits(QStringLiteral("ＭＳ Ｐゴシック"), 10), std::nullopt);
        QCOMPARE(platform::NamedFontBaseUnits(QStringLiteral("IPAPGothic"), 9), std::nullopt);
        QCOMPARE(platform::NamedFontBaseUnits(QString(), 9), std::nullopt);
    }

    // A failing command is reported with its reason, or the table's unknown-error text when it
    // gives none, and goes no further.
    void commandFailuresAreReported_data() {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("text");
        QTest::newRow("std::exception") << true << "failed\n\n（disk on fire）";
        QTest::newRow("anything else") << false << "failed\n\n（unknown）";
    }
    void commandFailuresAreReported() {
        QFETCH(bool, standard);
        QFETCH(QString, text);
        QVERIFY(writeResources(QString(), QString()));
        Recorder recorder;
        const platform::MessageBoxesInForce inForce(&recorder);
        platform::GuardCommand([standard] {
            if (standard) throw std::runtime_error("disk on fire");
            throw 42;
        });
        QCOMPARE(recorder.records.size(), size_t(1));
        QCOMPARE(recorder.records.front().text, text);
        QCOMPARE(recorder.records.front().icon, QMessageBox::Critical);
    }

    // The latest put in force answers, and the one before comes back when it ends; none of them
    // shows a box.
    void messageBoxesInForceNest() {
        Recorder outer;
        const platform::MessageBoxesInForce outerInForce(&outer);
        QCOMPARE(AfxMessageBox(QStringLiteral("one")), IDOK);
        {
            Recorder inner(IDCANCEL);
            const platform::MessageBoxesInForce innerInForce(&inner);
            QCOMPARE(AfxMessageBox(QStringLiteral("two"), MB_OK | MB_ICONINFORMATION), IDCANCEL);
            QCOMPARE(inner.records.size(), size_t(1));
            QCOMPARE(inner.records.front().icon, QMessageBox::Information);
        }
        QCOMPARE(AfxMessageBox(QStringLiteral("three"), MB_OK | MB_ICONEXCLAMATION), IDOK);
        QCOMPARE(outer.records.size(), size_t(2));
        QCOMPARE(outer.records[0].text, QStringLiteral("one"));
        QCOMPARE(outer.records[0].icon, QMessageBox::Warning);  // MB_OK alone: exclamation
        QCOMPARE(outer.records[1].text, QStringLiteral("three"));
        QCOMPARE(outer.records[1].icon, QMessageBox::Warning);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // Answers are taken in order: a name in the folder the dialog opens in, an absolute path as
    // it is, a cancel; a dialog with no answer left is cancelled.
    void fileDialogAnswersInOrder() {
        Answers standIn;
        standIn.answers = {platform::FileDialogs::Choice{QStringLiteral("sub/a.tbl")},
                           platform::FileDialogs::Choice{QStringLiteral("/elsewhere/b.tbl")},
                           std::nullopt};
        const platform::FileDialogsInForce inForce(&standIn);
        QStringList answers;
        for (bool open : {true, false, true, false}) {
            CFileDialog dlg(open, QString(), QStringLiteral("CODE.TBL"), OFN_OVERWRITEPROMPT);
            answers << (dlg.DoModal() == IDOK ? dlg.GetPathName() : QStringLiteral("cancel"));
        }
        QCOMPARE(answers, (QStringList{QDir::currentPath() + QStringLiteral("/sub/a.tbl"),
                                       "/elsewhere/b.tbl", "cancel", "cancel"}));
        QCOMPARE(standIn.requests.size(), size_t(4));
        for (size_t i = 0; i < 4; ++i) {
            const platform::FileDialogRequest& request = standIn.requests[i];
            QCOMPARE(request.open, i % 2 == 0);
            QCOMPARE(request.fileName, QStringLiteral("CODE.TBL"));
            QCOMPARE(request.folder, QDir::currentPath());
            QCOMPARE(request.confirmOverwrite, !request.open);
        }
    }
};

QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
