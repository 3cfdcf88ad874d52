// Converting a large pane in the real main window, against Qt's own floor: the same result
// text put into a fresh pane of the same size with setPlainText. Run it under
// QT_QPA_PLATFORM=offscreen; sizes in MB may be given as arguments (default 5 20), after
// --marking for the marking's cost alone.
//
// Marking: the same conversion with the cipher pane's marks of what passes through on and off,
// turn about, each in a fresh window, for a text of many lines and for one of a single line;
// best of seven each, by the clock and by CPU time.
//
// Time: the click to the result shown, best of three, into an empty pane and into one that
// already holds text. Memory: peak RSS of two child processes per size, each a window whose
// left pane holds the text: one converts it into the right pane, the other only sets the
// result there with setPlainText.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "app/resource.h"
#include "keyfile/KeyFile.h"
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

QPlainTextEdit* Pane(CCipherDlg& dlg, int id) {
    return qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(id));
}

// Whether the busy cursor was up while the right pane changed, and gone afterwards.
struct CursorWatch {
    explicit CursorWatch(QPlainTextEdit* pane) {
        m_connection = QObject::connect(pane, &QPlainTextEdit::textChanged, [this] {
            const QCursor* cursor = QApplication::overrideCursor();
            m_busy = m_busy || (cursor != nullptr && cursor->shape() == Qt::WaitCursor);
        });
    }
    ~CursorWatch() { QObject::disconnect(m_connection); }
    bool shownAndRestored() const { return m_busy && QApplication::overrideCursor() == nullptr; }

    QMetaObject::Connection m_connection;
    bool m_busy = false;
};

void MeasureTime(CCipherDlg& dlg, int megabytes) {
    QPlainTextEdit* left = Pane(dlg, IDC_EDIT_LEFT);
    QPlainTextEdit* right = Pane(dlg, IDC_EDIT_RIGHT);
    const QString text = JapaneseText(qsizetype{megabytes} * 1000 * 1000);
    std::vector<double> convert;
    std::vector<double> again;  // into a pane that already holds a converted text
    std::vector<double> floor;
    bool busy = true;
    for (int run = 0; run < kRuns; ++run) {
        left->setPlainText(text);
        right->setPlainText(QString());
        QApplication::processEvents();
        QElapsedTimer timer;
        {
            const CursorWatch watch(right);
            timer.start();
            dlg.SendCommand(IDC_BUTTON_RIGHT);
            QApplication::processEvents();
            convert.push_back(timer.nsecsElapsed() / 1e9);
            busy = busy && watch.shownAndRestored();
        }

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
        "%.3f s; ratios %.2f %.2f (best of %d); busy cursor %s\n",
        megabytes, c, a, f, c / f, a / f, kRuns,
        busy ? "shown and restored" : "NOT shown or not restored");
    std::fflush(stdout);
}

// This process's CPU time in seconds, all threads: steadier than the clock on a shared machine.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int RunWindow(const WindowServices& services,
              const std::function<void(CCipherDlg&, const QString&)>& work);

// Each run in a window of its own, the marks on or off as its services say.
void MeasureMarking(int megabytes) {
    constexpr int kMarkingRuns = 7;
    const QString lines = JapaneseText(qsizetype{megabytes} * 1000 * 1000);
    QString oneLine = lines;
    oneLine.replace(QLatin1Char('\n'), QChar(u'。'));
    for (const auto& [shape, text] : {std::pair{"many lines", &lines}, {"one line", &oneLine}}) {
        std::vector<double> wall[2];  // off, on
        std::vector<double> cpu[2];
        qsizetype marks = 0;
        for (int run = 0; run < 2 * kMarkingRuns; ++run) {
            const bool on = run % 2 == 1;
            WindowServices services;
            services.markPassThrough = on;
            RunWindow(services, [&](CCipherDlg& dlg, const QString&) {
                QPlainTextEdit* left = Pane(dlg, IDC_EDIT_LEFT);
                QPlainTextEdit* right = Pane(dlg, IDC_EDIT_RIGHT);
                left->setPlainText(*text);
                QApplication::processEvents();
                QElapsedTimer timer;
                const double cpuStart = CpuSeconds();
                timer.start();
                dlg.SendCommand(IDC_BUTTON_RIGHT);
                // The marks come in an event of their own and the repaint in another.
                for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
                wall[on].push_back(timer.nsecsElapsed() / 1e9);
                cpu[on].push_back(CpuSeconds() - cpuStart);
                if (on) marks = right->extraSelections().size();
            });
        }
        const double off = Best(wall[0]);
        const double on = Best(wall[1]);
        const double cpuOff = Best(cpu[0]);
        const double cpuOn = Best(cpu[1]);
        std::printf(
            "%3d MB pane, %s: convert with marking %.3f s, without %.3f s, ratio %.3f; CPU time "
            "%.3f s, %.3f s, ratio %.3f (best of %d, %lld marks in view)\n",
            megabytes, shape, on, off, on / off, cpuOn, cpuOff, cpuOn / cpuOff, kMarkingRuns,
            static_cast<long long>(marks));
        std::fflush(stdout);
    }
}

// The result, read from a file of raw UTF-16 so that nothing converts it.
QString ReadResult(const QString& resultFile) {
    QFile file(resultFile);
    if (!file.open(QIODevice::ReadOnly)) std::exit(2);
    QString result(file.size() / 2, Qt::Uninitialized);
    if (file.read(reinterpret_cast<char*>(result.data()), file.size()) != file.size()) std::exit(2);
    return result;
}

// A child's work: the window with the text in its left pane, then either the conversion or
// setPlainText of the result.
void ChildWork(CCipherDlg& dlg, int megabytes, bool convert, const QString& resultFile) {
    QPlainTextEdit* left = Pane(dlg, IDC_EDIT_LEFT);
    QPlainTextEdit* right = Pane(dlg, IDC_EDIT_RIGHT);
    left->setPlainText(JapaneseText(qsizetype{megabytes} * 1000 * 1000));
    QApplication::processEvents();
    if (convert) {
        dlg.SendCommand(IDC_BUTTON_RIGHT);
    } else {
        right->setPlainText(ReadResult(resultFile));
    }
    QApplication::processEvents();
}

// The high-water mark of this process's resident memory in KiB (the kernel's own count, which
// starts afresh at exec, unlike the rusage of a spawned child), or -1.
long PeakRss() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// Peak RSS in KiB of this program run with the given arguments, as the child reports it.
long PeakOfChild(const std::vector<std::string>& arguments) {
    QString command =
        QLatin1Char('\'') + QCoreApplication::applicationFilePath() + QLatin1Char('\'');
    for (const std::string& a : arguments)
        command += QStringLiteral(" '") + QString::fromStdString(a) + QLatin1Char('\'');
    FILE* child = popen(command.toLocal8Bit().constData(), "r");
    if (child == nullptr) return -1;
    long peak = -1;
    if (std::fscanf(child, "peak %ld", &peak) != 1) peak = -1;
    return pclose(child) == 0 ? peak : -1;
}

void MeasureMemory(CCipherDlg& dlg, int megabytes, const QString& folder) {
    // The result that the floor's child sets.
    QPlainTextEdit* left = Pane(dlg, IDC_EDIT_LEFT);
    QPlainTextEdit* right = Pane(dlg, IDC_EDIT_RIGHT);
    left->setPlainText(JapaneseText(qsizetype{megabytes} * 1000 * 1000));
    right->setPlainText(QString());
    dlg.SendCommand(IDC_BUTTON_RIGHT);
    const QString result = right->toPlainText();
    left->setPlainText(QString());
    right->setPlainText(QString());
    const QString resultFile = folder + QStringLiteral("/result.utf16");
    QFile file(resultFile);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(result.constData()), result.size() * 2) !=
            result.size() * 2) {
        std::printf("%3d MB pane: cannot write the result file\n", megabytes);
        return;
    }
    file.close();
    const std::string size = std::to_string(megabytes);
    const std::string path = resultFile.toStdString();
    const long converting = PeakOfChild({"--child", "convert", size, path});
    const long setting = PeakOfChild({"--child", "set", size, path});
    const long plain = PeakOfChild({"--child", "plain", size, path});
    const auto ratio = [&](long base) {
        return base > 0 ? static_cast<double>(converting) / base : 0.0;
    };
    std::printf(
        "%3d MB pane: peak RSS converting %.1f MB; only setting the result %.1f MB in the window "
        "(left pane full), %.1f MB in a lone QPlainTextEdit; ratios %.2f %.2f\n",
        megabytes, converting / 1024.0, setting / 1024.0, plain / 1024.0, ratio(setting),
        ratio(plain));
    std::fflush(stdout);
}

// Runs the window modally in a folder with a fresh key, doing `work` once it is up.
int RunWindow(const WindowServices& services,
              const std::function<void(CCipherDlg&, const QString&)>& work) {
    QTemporaryDir folder;
    const QString start = QDir::currentPath();
    QDir::setCurrent(folder.path());
    kakuren::CCodeTable table;
    table.GenerateKey();
    if (!kakuren::WriteKeyFile("CODE.TBL", table).ok()) return 1;
    CCipherDlg dlg(services);
    AfxGetApp()->m_pMainWnd = &dlg;
    QTimer::singleShot(0, &dlg, [&] {
        work(dlg, folder.path());
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    AfxGetApp()->m_pMainWnd = nullptr;
    QDir::setCurrent(start);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    CCipherApp theApp;
    if (!theApp.InitApplication()) return 1;

    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        const bool convert = std::strcmp(argv[2], "convert") == 0;
        const int megabytes = std::atoi(argv[3]);
        const QString resultFile = QString::fromLocal8Bit(argv[4]);
        if (std::strcmp(argv[2], "plain") == 0) {
            // Nothing but a pane of the window's size and the result set into it.
            QPlainTextEdit pane;
            pane.resize(300, 400);
            pane.show();
            QApplication::processEvents();
            pane.setPlainText(ReadResult(resultFile));
            QApplication::processEvents();
            std::printf("peak %ld\n", PeakRss());
            return 0;
        }
        const int status = RunWindow({}, [&](CCipherDlg& dlg, const QString&) {
            ChildWork(dlg, megabytes, convert, resultFile);
        });
        std::printf("peak %ld\n", PeakRss());
        return status;
    }

    const bool markingOnly = argc > 1 && std::strcmp(argv[1], "--marking") == 0;
    std::vector<int> sizes;
    for (int i = markingOnly ? 2 : 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {5, 20};
    for (int megabytes : sizes) MeasureMarking(megabytes);
    if (markingOnly) return 0;
    return RunWindow({}, [&](CCipherDlg& dlg, const QString& folder) {
        for (int megabytes : sizes) MeasureTime(dlg, megabytes);
        for (int megabytes : sizes) MeasureMemory(dlg, megabytes, folder);
    });
}
