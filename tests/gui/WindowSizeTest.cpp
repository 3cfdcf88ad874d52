// A window that grows: the main window starts at its template's size and place, may be resized
// and maximised (it has the maximise box) but never made smaller, and keeps its layout's rules
// at every size; the other windows stay fixed.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "app/AboutDlg.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "app/PictureDlg.h"

namespace {

QRect Geometry(const CDialog& dlg, int id) {
    const QWidget* control = dlg.GetDlgItem(id);
    return control ? control->geometry() : QRect();
}

double CentreX(const QRect& r) {
    return r.x() + r.width() / 2.0;
}
double CentreY(const QRect& r) {
    return r.y() + r.height() / 2.0;
}

// The rules the layout keeps at any size, against the layout at the template's size.
void CheckLayout(const CCipherDlg& dlg, const QSize& client) {
    const QRect left = Geometry(dlg, IDC_EDIT_LEFT);
    const QRect right = Geometry(dlg, IDC_EDIT_RIGHT);
    const QRect upper = Geometry(dlg, IDC_BUTTON_RIGHT);
    const QRect lower = Geometry(dlg, IDC_BUTTON_LEFT);
    const QRect cancel = Geometry(dlg, IDCANCEL);
    const QRect help = Geometry(dlg, ID_HELP);
    const QSize base = dlg.GetTemplateClientSize();
    const QRect baseLeft = dlg.GetTemplateRect(IDC_EDIT_LEFT);
    const QRect baseRight = dlg.GetTemplateRect(IDC_EDIT_RIGHT);
    const int dw = client.width() - base.width();
    const int dh = client.height() - base.height();

    // The panes share the added width and take the added height; their margins stay.
    QVERIFY(std::abs(left.width() - baseLeft.width() - (right.width() - baseRight.width())) <= 1);
    QCOMPARE(left.width() + right.width(), baseLeft.width() + baseRight.width() + dw);
    QCOMPARE(left.height(), baseLeft.height() + dh);
    QCOMPARE(right.height(), baseRight.height() + dh);
    QCOMPARE(left.topLeft(), baseLeft.topLeft());
    QCOMPARE(client.width() - right.right(), base.width() - baseRight.right());

    // The arrows stand one above the other, centred between the panes and beside them.
    const double between = (left.right() + right.left()) / 2.0;
    for (const QRect& arrow : {upper, lower}) {
        QVERIFY2(std::abs(CentreX(arrow) - between) <= 1, qPrintable(QString::number(dw)));
        QCOMPARE(arrow.size(), dlg.GetTemplateRect(IDC_BUTTON_RIGHT).size());
    }
    const QRect basePair =
        dlg.GetTemplateRect(IDC_BUTTON_RIGHT).united(dlg.GetTemplateRect(IDC_BUTTON_LEFT));
    QVERIFY(std::abs((CentreY(upper.united(lower)) - CentreY(left)) -
                     (CentreY(basePair) - CentreY(baseLeft))) <= 1);

    // ｷｬﾝｾﾙ and ﾍﾙﾌﾟ keep to the bottom right corner.
    for (int id : {IDCANCEL, ID_HELP}) {
        const QRect now = id == IDCANCEL ? cancel : help;
        const QRect was = dlg.GetTemplateRect(id);
        QCOMPARE(now.size(), was.size());
        QCOMPARE(client.width() - now.x(), base.width() - was.x());
        QCOMPARE(client.height() - now.y(), base.height() - was.y());
    }
}

}  // namespace

class WindowSizeTest : public QObject {
    Q_OBJECT

private slots:
    void layoutKeepsItsRules_data() {
        QTest::addColumn<int>("dw");
        QTest::addColumn<int>("dh");
        QTest::newRow("the template's size") << 0 << 0;
        QTest::newRow("wider and taller") << 400 << 250;
        QTest::newRow("an odd width") << 333 << 1;
        QTest::newRow("taller only") << 0 << 500;
        QTest::newRow("smaller than the template") << -120 << -80;
        // What maximising gives on a screen of that size (there is no window manager here to
        // ask for it).
        QTest::newRow("a full HD screen") << 1920 - 560 << 1040 - 360;
    }
    void layoutKeepsItsRules() {
        QFETCH(int, dw);
        QFETCH(int, dh);
        CCipherDlg dlg;
        QSize start;
        QSize asked;
        QSize got;
        QSize client;
        guitest::RunMainWindow(dlg, [&] {
            start = dlg.size();
            asked = start + QSize(dw, dh);
            dlg.resize(asked);
            QApplication::processEvents();
            got = dlg.size();
            client = dlg.GetDlgItem(IDC_EDIT_LEFT)->parentWidget()->size();
            CheckLayout(dlg, client);
        });
        QVERIFY(dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(got, asked.expandedTo(start));
        QCOMPARE(client, dlg.GetTemplateClientSize() + (got - start));
    }

    // The About box and the picture windows stay at their templates' sizes.
    void otherWindowsStayFixed() {
        CAboutDlg about;
        CSplashDlg splash;
        CKeyMakingDlg making;
        CKeyMadeDlg made;
        for (CDialog* dlg : std::initializer_list<CDialog*>{&about, &splash, &making, &made}) {
            QVERIFY(dlg->Create());
            QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
            QVERIFY(!dlg->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        }
    }
};

KAKUREN_GUI_TEST_MAIN(WindowSizeTest)
#include "WindowSizeTest.moc"
