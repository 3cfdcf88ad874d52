// Converting a large pane in the real main window, timed against Qt's own floor: the same
// result text put into a fresh pane of the same size with setPlainText. Run it under
// QT_QPA_PLATFORM=offscreen; sizes in MB may be given as arguments (default 5 20).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "app/resource.h"
#include "keyfile/KeyFile.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

namespace {

constexpr int kRuns = 3;

QString JapaneseText(qsizetype utf8Bytes) {
    const QString line = QStringLiteral(
        "春の朝、川沿いの道を歩いていると、桜の花びらが風に乗って静かに舞い落ちてきた。"
        "「今日は少し寒いですね。」とおばあさんが声をかけた。ABC abc 123\n");
    const qsizetype lineBytes = line.toUtf8().size();
    QString text;
    text.reserve(utf8Bytes / 3 + line.size());
    for (qsizetype n = 0; n < utf8Bytes; n += lineBytes) text += line;
    return text;
}

double Best(const std::vector<double>& times) {
    double best = times.front();
    for (double t : times) best = t < best ? t : best;
    return best;
}

void Measure(CCipherDlg& dlg, int megabytes) {
    auto* left = qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_EDIT_LEFT));
    auto* right = qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_EDIT_RIGHT));
    const QString text = JapaneseText(qsizetype{megabytes} * 1000 * 1000);
    std::vector<double> convert;
    std::vector<double> again;  // into a pane that already holds a converted text
    std::vector<double> floor;
    for (int run = 0; run < kRuns; ++run) {
        left->setPlainText(text);
        right->setPlainText(QString());
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        dlg.SendCommand(IDC_BUTTON_RIGHT);
        QApplication::processEvents();
        convert.push_back(timer.nsecsElapsed() / 1e9);

        left->setPlainText(QStringLiteral("あ") + text);
        QApplication::processEvents();
        timer.restart();
        dlg.SendCommand(IDC_BUTTON_RIGHT);
        QApplication::processEvents();
        again.push_back(timer.nsecsElapsed() / 1e9);

        const QString result = right->toPlainText();
        QPlainTextEdit fresh;
        fresh.resize(right->size());
        fresh.show();
        QApplication::processEvents();
        timer.restart();
        fresh.setPlainText(result);
        QApplication::processEvents();
        floor.push_back(timer.nsecsElapsed() / 1e9);
    }
    const double c = Best(convert);
    const double a = Best(again);
    const double f = Best(floor);
    std::printf(
        "%3d MB pane: convert into empty %.3f s, into full %.3f s; setPlainText floor "
        "%.3f s; ratios %.2f %.2f (best of %d)\n",
        megabytes, c, a, f, c / f, a / f, kRuns);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    platform::InstallFontSubstitutes();
    CCipherApp theApp;

    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    kakuren::CCodeTable table;
    table.GenerateKey();
    if (!kakuren::WriteKeyFile("CODE.TBL", table).ok()) return 1;

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {5, 20};

    CCipherDlg dlg;
    theApp.m_pMainWnd = &dlg;
    QTimer::singleShot(0, &dlg, [&] {
        for (int megabytes : sizes) Measure(dlg, megabytes);
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    theApp.m_pMainWnd = nullptr;
    return 0;
}
