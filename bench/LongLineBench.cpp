// What one long line costs the window, against the same text in lines of ordinary length: the
// same number of characters put into the left pane, converted into the right one and shown, in
// a child process each, by CPU time and peak RSS. Run it under QT_QPA_PLATFORM=offscreen;
// the total size in characters may be given (default 4,000,000).
//
// Qt lays a paragraph out whole: a line of megabytes costs several times the memory and the
// time of the same text in short lines, and under a memory limit a 16 MB line crashed inside
// the layout. The window refuses lines longer than kMaxPaneLineCharacters; this measures
// where that limit keeps a text within 4x the memory and 2x the time of ordinary lines.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "app/resource.h"
#include "keyfile/KeyFile.h"

namespace {

// Japanese prose with kana to encipher and kanji that stay, cut into lines of `line`
// characters, `total` characters in all.
QString Text(qsizetype line, qsizetype total) {
    const QString prose = QStringLiteral(
        "春の朝、川沿いの道を歩いていると、桜の花びらが風に乗って静かに舞い落ちてきた。"
        "「今日は少し寒いですね。」とおばあさんが声をかけた。ABC abc 123 ");
    QString text;
    text.reserve(total + total / line + 1);
    qsizetype inLine = 0;
    for (qsizetype n = 0; n < total; ++n) {
        if (inLine == line) {
            text += u'\n';
            inLine = 0;
        }
        text += prose[n % prose.size()];
        ++inLine;
    }
    return text;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The child: the text into the left pane, converted, the window painted. Prints CPU seconds
// and peak RSS in KiB.
int Child(qsizetype line, qsizetype total) {
    CCipherApp theApp;
    if (!theApp.InitApplication()) return 1;
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    kakuren::CCodeTable table;
    table.GenerateKey();
    if (!kakuren::WriteKeyFile("CODE.TBL", table).ok()) return 1;
    const QString text = Text(line, total);
    CCipherDlg dlg;
    AfxGetApp()->m_pMainWnd = &dlg;
    double cpu = 0;
    QTimer::singleShot(0, &dlg, [&] {
        const double start = CpuSeconds();
        qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_EDIT_LEFT))->setPlainText(text);
        dlg.SendCommand(IDC_BUTTON_RIGHT);
        dlg.grab();  // lays out and paints what shows
        cpu = CpuSeconds() - start;
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld\n", cpu, usage.ru_maxrss);
    return 0;
}

struct Cost {
    double cpu = 0;
    long rssKiB = 0;
};

Cost RunChild(const char* self, qsizetype line, qsizetype total) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        const std::string l = std::to_string(line);
        const std::string t = std::to_string(total);
        execl(self, self, "--child", l.c_str(), t.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char buffer[128] = {};
    const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Cost cost;
    if (n > 0) std::sscanf(buffer, "%lf %ld", &cost.cpu, &cost.rssKiB);
    return cost;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        QApplication application(argc, argv);
        return Child(std::atoll(argv[2]), std::atoll(argv[3]));
    }
    const qsizetype total = argc > 1 ? std::atoll(argv[1]) : 4'000'000;
    // Best of three children for each length, taken in turn so that a busy moment spreads.
    const std::vector<qsizetype> lines{80, 16 * 1024, 64 * 1024, 256 * 1024, 1024 * 1024, total};
    std::vector<Cost> best(lines.size());
    for (int run = 0; run < 3; ++run) {
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Cost c = RunChild(argv[0], lines[k], total);
            if (run == 0 || c.cpu < best[k].cpu) best[k].cpu = c.cpu;
            if (run == 0 || c.rssKiB < best[k].rssKiB) best[k].rssKiB = c.rssKiB;
        }
    }
    std::printf("%lld characters; CPU and peak RSS against lines of 80 characters\n",
                static_cast<long long>(total));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::printf("lines of %8lld: %6.2f s %7.1f MB   time %.2fx  memory %.2fx\n",
                    static_cast<long long>(lines[k]), best[k].cpu, best[k].rssKiB / 1024.0,
                    best[k].cpu / best[0].cpu,
                    static_cast<double>(best[k].rssKiB) / static_cast<double>(best[0].rssKiB));
    }
    return 0;
}
