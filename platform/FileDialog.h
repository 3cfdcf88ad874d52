// The file dialog for opening or saving a file.
#pragma once

#include <QString>

#include "platform/Constants.h"

constexpr UINT OFN_HIDEREADONLY = 0x0004;
constexpr UINT OFN_OVERWRITEPROMPT = 0x0002;

class CFileDialog {
public:
    // No default extension: a name is used as typed. No filter. The initial folder is the
    // working folder, and choosing a file never changes the working folder.
    CFileDialog(BOOL openFileDialog, const QString& defaultExtension, const QString& fileName,
                UINT flags, const QString& filter = {});

    int DoModal();  // IDOK or IDCANCEL
    QString GetPathName() const { return m_pathName; }

private:
    bool m_open;
    QString m_fileName;
    UINT m_flags;
    QString m_pathName;
};
