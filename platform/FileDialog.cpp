#include "platform/FileDialog.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "platform/FileNames.h"
#include "platform/FocusKeeper.h"
#include "platform/MessageBox.h"

namespace platform {

namespace {
// Qt's own dialog's, remembered for this run only: where keys live is nobody else's business.
QString g_lastFolder;

// The folder remembered by whatever answers the dialogs now.
QString& LastFolder() {
    FileDialogs* dialogs = FileDialogsInForce::Current();
    return dialogs != nullptr ? dialogs->lastFolder : g_lastFolder;
}

// A folder removed since is forgotten.
QString StartFolder() {
    const QString& last = LastFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    return CurrentFolder();
}

bool Exists(const QString& path) {
    struct stat st {};
    return ::lstat(FileNameBytes(path).c_str(), &st) == 0;
}

// Qt's dialog adds the default extension to any name typed without one, so that README could
// not be replaced and /dev/full became /dev/full.txt. It is added here instead, and only where
// the user picked a type of file, typed a name without a dot, and no file has that name.
QString WithExtension(const QString& path, const QString& extension, const QString& filter) {
    if (extension.isEmpty() || filter.contains(QLatin1String("(*)"))) return path;
    if (QFileInfo(path).fileName().contains(QLatin1Char('.')) || Exists(path)) return path;
    return path + QLatin1Char('.') + extension;
}

// Qt asks before it returns a name that it sees on disk. It cannot see one whose name is not
// UTF-8 (it comes back with U+FFFD), nor the name the extension made: those are asked here.
bool MayReplace(const QString& chosen, const QString& path) {
    if (!Exists(path)) return true;
    const bool qtAsked = path == chosen && QFileInfo::exists(chosen) &&
                         !chosen.contains(QChar::ReplacementCharacter);
    if (qtAsked) return true;
    const QString text = QStringLiteral("「%1」は既にあります。\n置き換えますか？")
                             .arg(DisplayName(FileNameBytes(path)));
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void Remember(const QString& path) {
    LastFolder() = QFileInfo(path).absolutePath();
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

QString CFileDialog::SavedName(const QString& chosen) const {
    const QString filter = m_filters.value(qsizetype(m_ofn.nFilterIndex) - 1);
    return platform::WithExtension(chosen, m_defaultExtension, filter);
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
    if (platform::FileDialogs* dialogs = platform::FileDialogsInForce::Current()) {
        const auto choice = dialogs->Answer(request);
        if (!choice) return IDCANCEL;
        // As Qt's dialog takes a typed name, and keeps the type of file unless one is picked.
        const QString chosen = QDir(request.folder).filePath(choice->name);
        if (choice->filterIndex != 0) m_ofn.nFilterIndex = choice->filterIndex;
        m_pathName = m_open ? chosen : SavedName(chosen);
        if (!m_open && request.confirmOverwrite && !platform::MayReplace(chosen, m_pathName))
            return IDCANCEL;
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
    dialog.selectFile(m_fileName);
    platform::FocusKeeper focus;
    // A name the user declines to replace takes them back to the dialog, as Qt's own question
    // does.
    for (;;) {
        const int result = dialog.exec();
        if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            focus.Restore();
            return IDCANCEL;
        }
        const qsizetype chosen = m_filters.indexOf(dialog.selectedNameFilter());
        if (chosen >= 0) m_ofn.nFilterIndex = UINT(chosen + 1);
        const QString selected = dialog.selectedFiles().constFirst();
        m_pathName = m_open ? selected : SavedName(selected);
        if (m_open || !request.confirmOverwrite || platform::MayReplace(selected, m_pathName))
            break;
    }
    focus.Restore();
    if (!(m_flags & OFN_NOCHANGEDIR)) platform::Remember(m_pathName);
    return IDOK;
}
