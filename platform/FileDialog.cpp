#include "platform/FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "platform/FileNames.h"
#include "platform/FocusKeeper.h"

namespace platform {

namespace {
FileDialogStandIn* g_standIn = nullptr;
// Remembered for this run only: where keys live is nobody else's business.
QString g_lastFolder;

// A folder removed since is forgotten.
QString StartFolder() {
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir()) return g_lastFolder;
    return CurrentFolder();
}

void Remember(const QString& path) {
    g_lastFolder = QFileInfo(path).absolutePath();
}

// Qt's file dialog keeps the folders it visited, and so where the keys live, in a settings
// file of its own. Its settings go to a folder that cannot exist, so nothing is written.
void KeepNoSettings() {
    static const bool done = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("/dev/null"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    (void)done;
}
}  // namespace

FileDialogStandIn::FileDialogStandIn() : m_previous(g_standIn), m_lastFolder(g_lastFolder) {
    g_standIn = this;
    g_lastFolder.clear();
}

FileDialogStandIn::~FileDialogStandIn() {
    if (g_standIn == this) g_standIn = m_previous;
    g_lastFolder = m_lastFolder;
}

FileDialogStandIn* FileDialogStandIn::Active() {
    return g_standIn;
}

void FileDialogStandIn::SetNextFileName(const QString& name) {
    m_answers.emplace_back(name);
}

void FileDialogStandIn::SetNextCancel() {
    m_answers.emplace_back(std::nullopt);
}

std::optional<QString> FileDialogStandIn::Answer(const FileDialogRequest& request) {
    m_requests.push_back(request);
    if (onRequest) onRequest(m_requests.back());
    if (m_answers.empty()) return std::nullopt;
    const std::optional<QString> name = m_answers.front();
    m_answers.pop_front();
    if (!name) return std::nullopt;
    return QDir(request.folder).filePath(*name);
}

}  // namespace platform

CFileDialog::CFileDialog(BOOL openFileDialog, const QString& /*defaultExtension*/,
                         const QString& fileName, UINT flags, const QString& /*filter*/)
    : m_open(openFileDialog), m_fileName(fileName), m_flags(flags) {}

int CFileDialog::DoModal() {
    // Only a save can replace a file, so only a save asks.
    const platform::FileDialogRequest request{m_open, m_fileName, platform::StartFolder(),
                                              !m_open && (m_flags & OFN_OVERWRITEPROMPT) != 0};
    if (platform::FileDialogStandIn* standIn = platform::FileDialogStandIn::Active()) {
        const std::optional<QString> path = standIn->Answer(request);
        if (!path) return IDCANCEL;
        m_pathName = *path;
        platform::Remember(m_pathName);
        return IDOK;
    }
    platform::KeepNoSettings();
    QFileDialog dialog(QApplication::activeWindow(), QString(), request.folder);
    dialog.setObjectName(QStringLiteral("CFileDialog"));
    // Qt's own dialog everywhere, so that it looks and behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // An open dialog also returns a name that does not exist; the reader then says so.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.selectFile(m_fileName);
    platform::FocusKeeper focus;
    const int result = dialog.exec();
    focus.Restore();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
    m_pathName = dialog.selectedFiles().constFirst();
    platform::Remember(m_pathName);
    return IDOK;
}
