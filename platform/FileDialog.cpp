#include "platform/FileDialog.h"

#include <QApplication>
#include <QFileDialog>

#include "platform/FileNames.h"
#include "platform/FocusKeeper.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const QString& /*defaultExtension*/,
                         const QString& fileName, UINT flags, const QString& /*filter*/)
    : m_open(openFileDialog), m_fileName(fileName), m_flags(flags) {}

int CFileDialog::DoModal() {
    QFileDialog dialog(QApplication::activeWindow(), QString(), platform::CurrentFolder());
    dialog.setObjectName(QStringLiteral("CFileDialog"));
    // Qt's own dialog everywhere, so that it looks and behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // An open dialog also returns a name that does not exist; the reader then says so.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (m_flags & OFN_OVERWRITEPROMPT) == 0);
    dialog.selectFile(m_fileName);
    platform::FocusKeeper focus;
    const int result = dialog.exec();
    focus.Restore();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return IDCANCEL;
    m_pathName = dialog.selectedFiles().constFirst();
    return IDOK;
}
