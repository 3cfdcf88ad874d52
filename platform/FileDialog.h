// The file dialog for opening or saving a file, and where it goes instead when something else
// answers it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Constants.h"
#include "platform/InForce.h"

constexpr UINT OFN_HIDEREADONLY = 0x0004;
constexpr UINT OFN_OVERWRITEPROMPT = 0x0002;
// The choice is not remembered as the folder the next dialog opens in.
constexpr UINT OFN_NOCHANGEDIR = 0x0008;

// The part of the dialog's settings that callers read and set directly.
struct OPENFILENAME {
    // 1-based: the file type chosen in the filter, before DoModal and after it.
    UINT nFilterIndex = 1;
    // The folder the dialog opens in; empty: the one remembered.
    QString lpstrInitialDir;
};

class CFileDialog {
public:
    // defaultExtension (no dot), if any, is added by a save to a name typed without a dot that
    // names no file, when a type of file other than all files is chosen. A save asks before
    // it replaces a file, even one whose name is not UTF-8. filter: pairs
    // of a description and its patterns, each followed by "|", the whole ended by "||"
    // ("テキスト (*.txt)|*.txt|すべて (*)|*||"); empty for none. The initial folder is the one a
    // file was last chosen in during this run, at first the working folder; choosing a file
    // never changes the working folder.
    CFileDialog(BOOL openFileDialog, const QString& defaultExtension, const QString& fileName,
                UINT flags, const QString& filter = {});

    int DoModal();  // IDOK or IDCANCEL
    QString GetPathName() const { return m_pathName; }

    OPENFILENAME m_ofn;

private:
    // The name a save writes: the chosen one, with the default extension where it belongs.
    QString SavedName(const QString& chosen) const;

    bool m_open;
    QString m_defaultExtension;
    QString m_fileName;
    UINT m_flags;
    QStringList m_filters;  // the descriptions, as Qt's dialog shows them
    QString m_pathName;
};

namespace platform {

// What a file dialog was asked to show.
struct FileDialogRequest {
    bool open;              // else save
    QString fileName;       // the name it proposes
    QString folder;         // the folder it opens in
    bool confirmOverwrite;  // asks before it returns a file that exists
    QStringList filters;    // the file types it offers
    UINT filterIndex;       // the one chosen at first, 1-based
    QString defaultExtension;
};

// What answers CFileDialog in place of Qt's own dialog. Answer returns a name, taken in the
// request's folder as the dialog takes a typed one (an absolute path as it is), and the file
// type picked (0 keeps the one proposed); or none, for a cancel. The dialog then does what it
// does with a name the user chose: adds the default extension and asks before it replaces a
// file.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    struct Choice {
        QString name;
        UINT filterIndex = 0;
    };
    virtual std::optional<Choice> Answer(const FileDialogRequest& request) = 0;

    // Where a file was last chosen while these answer, for the next dialog to open in. Starts
    // empty, as a new run does; Qt's own dialog keeps one of its own.
    QString lastFolder;
};

// While one lives, file dialogs go to the dialogs it names (null: Qt's own dialog).
using FileDialogsInForce = InForce<FileDialogs>;

}  // namespace platform
