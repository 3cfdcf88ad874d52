// Help when no help file sits beside the program.
#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "platform/Help.h"
#include "platform/Resources.h"

// Asks for help by button, by menu item and by F1, and expects the same single warning from each
// when no help file can be found. The rows differ only in how the request is made. One body makes
// it under Drive, which collects the windows that come up, then converts a text in the same window
// to show that the failure neither ended nor blocked it. Values are gathered while the window runs
// and compared after RunMainWindow has returned.
class HelpMissingTest : public QObject {
    Q_OBJECT

private slots:
    // A QVERIFY2 that fails in initTestCase makes Qt Test skip the test functions, so the rows run
    // only when none of the candidate paths exists.
    void initTestCase() {
        for (const QString& candidate : platform::HelpFileCandidates())
            QVERIFY2(!QFileInfo::exists(candidate), qPrintable(candidate));
    }

    void saysHelpFailedAndGoesOn_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Help button") << "button";
        QTest::newRow("Help 目次") << "menu";
        QTest::newRow("F1") << "F1";
    }
    void saysHelpFailedAndGoesOn() {
        QFETCH(QString, how);
        guitest::WorkingFolder folder;
        CCipherDlg dlg;
        QStringList seen;
        QString convertedAfter;
        const int result = guitest::RunMainWindow(dlg, [&] {
            seen = guitest::Drive([&] {
                if (how == QLatin1String("button")) {
                    QTest::mouseClick(guitest::Button(dlg, ID_HELP), Qt::LeftButton);
                } else if (how == QLatin1String("menu")) {
                    guitest::MenuAction(dlg, ID_HELP)->trigger();
                } else {
                    QTest::keyClick(guitest::Pane(dlg, IDC_EDIT_LEFT), Qt::Key_F1);
                }
            });
            // The window still works.
            guitest::TypeText(guitest::Pane(dlg, IDC_EDIT_LEFT), QStringLiteral("まだ"));
            QTest::mouseClick(guitest::Button(dlg, IDC_BUTTON_RIGHT), Qt::LeftButton);
            convertedAfter = guitest::Pane(dlg, IDC_EDIT_RIGHT)->toPlainText();
        });
        QCOMPARE(seen, QStringList{"message(warning): ﾍﾙﾌﾟの起動に失敗しました。"});
        QVERIFY(!platform::IsHelpOpen());
        QCOMPARE(convertedAfter, QStringLiteral("まだ"));
        QCOMPARE(result, guitest::kLeftOpen);
    }
};

KAKUREN_GUI_TEST_MAIN(HelpMissingTest)
#include "HelpMissingTest.moc"
