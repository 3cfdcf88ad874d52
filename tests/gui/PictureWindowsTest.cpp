// The three timed picture windows, alone and over the main window.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <memory>

#include "GuiTestSupport.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "app/PictureDlg.h"
#include "platform/Resources.h"

namespace {

std::unique_ptr<CDialog> MakePicture(int templateId) {
    switch (templateId) {
        case IDD_SPLASH:
            return std::make_unique<CSplashDlg>();
        case IDD_KEY_MAKING:
            return std::make_unique<CKeyMakingDlg>();
        case IDD_KEY_MADE:
            return std::make_unique<CKeyMadeDlg>();
        default:
            return nullptr;
    }
}

// Timer events that reach a window other than those a test sends itself: its own timer firing.
class OwnTimerWatch : public QObject {
public:
    explicit OwnTimerWatch(QObject& window) { window.installEventFilter(this); }
    int fired = 0;
    bool sending = false;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Timer && !sending) ++fired;
        return false;
    }
};

// Runs a picture window; as soon as it is shown, act runs on it. Returns the modal result.
// `ownTimer` counts the window's own timer events while it ran: none when act ended it.
int RunPicture(CDialog& dlg, const std::function<void(CDialog&)>& act, int* ownTimer = nullptr) {
    OwnTimerWatch watch(dlg);
    QTimer::singleShot(0, &dlg, [&dlg, &watch, act] {
        watch.sending = true;
        if (dlg.isVisible()) act(dlg);
        watch.sending = false;
        // A picture that failed to end must not hold the rest of the run.
        QTimer::singleShot(5000, &dlg, [&dlg] {
            if (dlg.isVisible()) dlg.EndDialog(guitest::kLeftOpen);
        });
    });
    const int result = dlg.DoModal();
    if (ownTimer != nullptr) *ownTimer = watch.fired;
    return result;
}

void AddTemplateRows() {
    QTest::addColumn<int>("templateId");
    QTest::addColumn<int>("bitmap");
    QTest::addColumn<int>("displayMs");
    QTest::addColumn<int>("heightUnits");
    QTest::newRow("start-up") << IDD_SPLASH << 140 << 3000 << 153;
    QTest::newRow("key being made") << IDD_KEY_MAKING << 145 << 3000 << 154;
    QTest::newRow("new key made") << IDD_KEY_MADE << 146 << 1000 << 153;
}

}  // namespace

class PictureWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void staysUpForItsDisplayTime_data() { AddTemplateRows(); }
    void staysUpForItsDisplayTime() {
        QFETCH(int, templateId);
        QFETCH(int, displayMs);
        const std::unique_ptr<CDialog> dlg = MakePicture(templateId);
        // Timed from before the window starts its timer, so that a busy machine can only make
        // it look longer. Qt's coarse timers may fire up to 5 % early. How much longer a loaded
        // machine keeps it up is no fault; only that it never ends by itself would be.
        QElapsedTimer shown;
        shown.start();
        const int result = dlg->DoModal();
        const qint64 elapsed = shown.elapsed();
        QCOMPARE(result, IDOK);
        QVERIFY2(elapsed >= displayMs * 95 / 100 && elapsed <= displayMs * 20,
                 qPrintable(QStringLiteral("up for %1 ms").arg(elapsed)));
        QVERIFY(!dlg->isVisible());
    }

    void keysEndItAtOnce_data() {
        QTest::addColumn<int>("templateId");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        for (int id : {IDD_SPLASH, IDD_KEY_MAKING, IDD_KEY_MADE}) {
            QTest::addRow("%d Enter", id) << id << int(Qt::Key_Return) << IDOK;
            QTest::addRow("%d keypad Enter", id) << id << int(Qt::Key_Enter) << IDOK;
            QTest::addRow("%d Escape", id) << id << int(Qt::Key_Escape) << IDCANCEL;
        }
    }
    void keysEndItAtOnce() {
        QFETCH(int, templateId);
        QFETCH(int, key);
        QFETCH(int, result);
        const std::unique_ptr<CDialog> dlg = MakePicture(templateId);
        int ownTimer = -1;
        QCOMPARE(RunPicture(
                     *dlg, [key](CDialog& d) { QTest::keyClick(&d, Qt::Key(key)); }, &ownTimer),
                 result);
        QCOMPARE(ownTimer, 0);  // the key ended it, not its own timer
    }

    void anyTimerEndsIt_data() {
        QTest::addColumn<int>("templateId");
        QTest::addColumn<int>("timerId");
        for (int id : {IDD_SPLASH, IDD_KEY_MAKING, IDD_KEY_MADE}) {
            // Small numbers may be the one Qt gave the window's own timer; large ones are not.
            for (int timer : {1, 4711, 0x7FFFFFFF})
                QTest::addRow("%d timer %d", id, timer) << id << timer;
        }
    }
    void anyTimerEndsIt() {
        QFETCH(int, templateId);
        QFETCH(int, timerId);
        const std::unique_ptr<CDialog> dlg = MakePicture(templateId);
        int ownTimer = -1;
        const int result = RunPicture(
            *dlg,
            [timerId](CDialog& d) {
                QTimerEvent tick(timerId);
                QApplication::sendEvent(&d, &tick);
            },
            &ownTimer);
        QCOMPARE(result, IDOK);
        QCOMPARE(ownTimer, 0);  // the tick ended it, not its own timer
    }

    void layoutFollowsTheTemplate_data() { AddTemplateRows(); }
    void layoutFollowsTheTemplate() {
        QFETCH(int, templateId);
        QFETCH(int, bitmap);
        QFETCH(int, heightUnits);
        const std::unique_ptr<CDialog> dlg = MakePicture(templateId);
        QSize size;
        QSize label;
        QPoint labelPos;
        QSize picture;
        Qt::WindowFlags flags;
        QString title;
        RunPicture(*dlg, [&](CDialog& d) {
            size = d.size();
            flags = d.windowFlags();
            title = d.windowTitle();
            auto* pictureLabel = d.findChild<QLabel*>();
            QVERIFY(pictureLabel != nullptr);
            label = pictureLabel->size();
            labelPos = pictureLabel->mapTo(&d, QPoint(0, 0));
            picture = pictureLabel->pixmap().size();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        // Thin border: one pixel on every side of the template's client area, which is
        // 243 x 153 units, 425 x 230 pixels, in the base units of the font the template names.
        QCOMPARE(size, QSize(425 + 2, (heightUnits == 154 ? 231 : 230) + 2));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(title.isEmpty());
        QCOMPARE(picture, QSize(426, 230));
        QCOMPARE(label, QSize(426, 230));
        QCOMPARE(labelPos, QPoint(1, 1));
        QCOMPARE(platform::LoadBitmap(bitmap).size(), QSize(426, 230));
    }

    // What the window shows: a black border, inside it the picture from its top left corner up
    // to the border, and for the taller window one row of the window's colour below it.
    void pictureCoversTheWindow_data() { AddTemplateRows(); }
    void pictureCoversTheWindow() {
        QFETCH(int, templateId);
        QFETCH(int, bitmap);
        QFETCH(int, heightUnits);
        const std::unique_ptr<CDialog> dlg = MakePicture(templateId);
        QVERIFY(dlg->Create());
        const QImage shown = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage picture =
            platform::LoadBitmap(bitmap).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), dlg->size());
        const int w = shown.width();
        const int h = shown.height();
        int border = 0;
        int fromPicture = 0;
        int other = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb pixel = shown.pixel(x, y);
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                    border += pixel == qRgb(0, 0, 0);
                } else if (y - 1 < picture.height()) {
                    fromPicture += pixel == picture.pixel(x - 1, y - 1);
                } else {
                    other += pixel == dlg->palette().color(QPalette::Window).rgb();
                }
            }
        }
        QCOMPARE(border, 2 * (w + h) - 4);
        QCOMPARE(fromPicture, (w - 2) * qMin(h - 2, picture.height()));
        QCOMPARE(other, heightUnits == 154 ? w - 2 : 0);
        QCOMPARE(h - 2 - picture.height(), heightUnits == 154 ? 1 : 0);
        QCOMPARE(w - 2, picture.width() - 1);  // the last column under the border
    }

    void keyBeingMadeIsOneUnitTaller() {
        CSplashDlg splash;
        CKeyMakingDlg making;
        CKeyMadeDlg made;
        QVERIFY(splash.Create() && making.Create() && made.Create());
        const platform::DialogUnits& units = making.units();
        QVERIFY(units.Y(154) > units.Y(153));
        QCOMPARE(making.height() - splash.height(), units.Y(154) - units.Y(153));
        QCOMPARE(made.height(), splash.height());
        QCOMPARE(making.width(), splash.width());
    }

    // Without a main window the picture centres on the screen; over one it centres on it,
    // which takes no input until the picture has gone.
    void centresAndHoldsTheOwner() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        CSplashDlg alone;
        QPoint aloneCentre;
        RunPicture(alone, [&](CDialog& d) {
            aloneCentre = d.geometry().center();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        QVERIFY((aloneCentre - screen.center()).manhattanLength() <= 2);

        guitest::WorkingFolder folder;
        CCipherDlg main;
        QVERIFY(main.Create());
        main.move(screen.topLeft() + QPoint(20, 30));
        main.show();
        CKeyMadeDlg over(&main);
        QPoint overCentre;
        bool ownerEnabled = true;
        RunPicture(over, [&](CDialog& d) {
            overCentre = d.geometry().center();
            ownerEnabled = main.isEnabled();
            QTest::keyClick(&d, Qt::Key_Return);
        });
        QVERIFY(!ownerEnabled);
        QVERIFY(main.isEnabled());
        QVERIFY2((overCentre - main.frameGeometry().center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2 over %3,%4")
                                .arg(overCentre.x())
                                .arg(overCentre.y())
                                .arg(main.frameGeometry().center().x())
                                .arg(main.frameGeometry().center().y())));
        main.hide();
    }
};

KAKUREN_GUI_TEST_MAIN(PictureWindowsTest)
#include "PictureWindowsTest.moc"
