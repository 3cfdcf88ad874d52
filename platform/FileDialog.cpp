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

void FileDialogStandIn::SetNextFileName(const QString& name, UINT filterIndex) {
    m_answers.emplace_back(std::pair{name, filterIndex});
}

void FileDialogStandIn::SetNextCancel() {
    m_answers.emplace_back(std::nullopt);
}

std::optional<FileDialogStandIn::Choice> FileDialogStandIn::Answer(
    const FileDialogRequest& request) {
    m_requests.push_back(request);
    if (onRequest) onRequest(m_requests.back());
    if (m_answers.empty()) return std::nullopt;
    const auto answer = m_answers.front();
    m_answers.pop_front();
    if (!answer) return std::nullopt;
    QString name = answer->first;
    // As Qt's dialog does with a name typed without an extension.
    if (!request.defaultExtension.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + request.defaultExtension;
    return Choice{QDir(request.folder).filePath(name),
                  answer->second != 0 ? answer->second : request.filterIndex};
}

}  // namespace platform

CFileDialog::CFileDialog(BOOL openFileDialog, const QString& defaultExtension,
                         const QString& fileName, UINT flags, const QString& filter)
    : m_open(openFileDialog),
      m_defaultExtension(defaultExtension),
      m_fileName(fileName),
      m_flags(flags) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Descriptions stand at the even places; Qt reads the patterns from them.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty()) m_filters << parts[i];
    }
}

int CFileDialog::DoModal() {
    // Only a save can replace a file, so only a save asks.
    if (m_filters.isEmpty() || m_ofn.nFilterIndex < 1 ||
        m_ofn.nFilterIndex > UINT(m_filters.size())) {
        m_ofn.nFilterIndex = 1;
    }
    const bool ownFolder =
        !m_ofn.lpstrInitialDir.isEmpty() && QFileInfo(m_ofn.lpstrInitialDir).isDir();
    const platform::FileDialogRequest request{
        m_open,
        m_fileName,
        ownFolder ? m_ofn.lpstrInitialDir : platform::StartFolder(),
        !m_open && (m_flags & OFN_OVERWRITEPROMPT) != 0,
        m_filters,
        m_ofn.nFilterIndex,
        m_defaultExtension};
    if (platform::FileDialogStandIn* standIn = platform::FileDialogStandIn::Active()) {
        const auto choice = standIn->Answer(request);
        if (!choice) return IDCANCEL;
        m_pathName = choice->path;
        m_ofn.nFilterIndex = choice->filterIndex;
        if (!(m_flags & OFN_NOCHANGEDIR)) platform::Remember(m_pathName);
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
    if (!m_filters.isEmpty()) {
        dialog.setNameFilters(m_filters);
        dialog.selectNameFilter(m_filters[qsizetype(m_ofn.nFilterIndex) - 1]);
    }
    dialog.setDefaultSuffix(m_defaultExtension);
    dialog.selectFile(m_fileName);
    platform::FocusKeeper focus;
    const int result = dialog.exec();
    focus.Restore();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
    m_pathName = dialog.selectedFiles().constFirst();
    const qsizetype chosen = m_filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0) m_ofn.nFilterIndex = UINT(chosen + 1);
    if (!(m_flags & OFN_NOCHANGEDIR)) platform::Remember(m_pathName);
    return IDOK;
}
