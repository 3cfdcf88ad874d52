/*
 * Finds the manual and shows it in a single text browser, created on first use and reused while it
 * is open. ShowHelp takes the first candidate that is a readable file, so the installed folder has
 * to be set before it for the second candidate to be tried. Closing the window deletes it and the
 * guarded pointer turns null, so the next ShowHelp builds a new one.
 */
#include "platform/Help.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace platform {

namespace {
QPointer<QTextBrowser> g_helpWindow;
QString g_installedFolder;
}  // namespace

void SetInstalledHelpFolder(const QString& folder) {
    g_installedFolder = folder;
}

QStringList HelpFileCandidates() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // Only the last suffix goes: "/opt/my.tool.bin" gives "/opt/my.tool" and so
    // "/opt/my.tool.HLP".
    const QString base = program.suffix().isEmpty()
                             ? program.filePath()
                             : program.path() + QLatin1Char('/') + program.completeBaseName();
    QStringList candidates{base + QStringLiteral(".HLP")};
    // Installed as a web page, so that a file manager opens it as one too.
    if (!g_installedFolder.isEmpty()) {
        candidates << g_installedFolder + QLatin1Char('/') + program.completeBaseName() +
                          QStringLiteral(".html");
    }
    return candidates;
}

bool ShowHelp() {
    for (const QString& candidate : HelpFileCandidates()) {
        const QFileInfo file(candidate);
        if (!file.isFile() || !file.isReadable()) continue;
        if (!g_helpWindow) {
            g_helpWindow = new QTextBrowser;
            g_helpWindow->setAttribute(Qt::WA_DeleteOnClose);
            g_helpWindow->setObjectName(QStringLiteral("HelpWindow"));
            g_helpWindow->setOpenExternalLinks(false);
            g_helpWindow->resize(640, 560);
        }
        g_helpWindow->setSearchPaths({file.absolutePath()});
        g_helpWindow->setSource(QUrl::fromLocalFile(file.absoluteFilePath()),
                                QTextDocument::HtmlResource);
        // The title comes from the loaded document, so this has to follow setSource.
        g_helpWindow->setWindowTitle(g_helpWindow->documentTitle());
        g_helpWindow->show();
        g_helpWindow->raise();
        g_helpWindow->activateWindow();
        return true;
    }
    return false;
}

void CloseHelp() {
    if (g_helpWindow) g_helpWindow->close();
}

bool IsHelpOpen() {
    return g_helpWindow && g_helpWindow->isVisible();
}

}  // namespace platform
