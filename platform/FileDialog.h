// The file dialog for opening or saving a file, and the stand-in that tests put in its place.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Constants.h"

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

// A seam for tests: while one lives, file dialogs show nothing and touch no focus. Each takes
// the next answer given here: a name, taken in the folder the dialog would open in as the
// dialog takes a typed one, or a cancel. A dialog with no answer left is cancelled. The latest
// one made is the one in force. Each stand-in starts, as a new run does, with no folder
// remembered, and leaves the one from before it.
class FileDialogStandIn {
public:
    FileDialogStandIn();
    ~FileDialogStandIn();
    FileDialogStandIn(const FileDialogStandIn&) = delete;
    FileDialogStandIn& operator=(const FileDialogStandIn&) = delete;

    static FileDialogStandIn* Active();

    // filterIndex: the file type the user picks (1-based); 0 leaves the one proposed.
    void SetNextFileName(const QString& name, UINT filterIndex = 0);
    void SetNextCancel();
    const std::vector<FileDialogRequest>& requests() const { return m_requests; }
    // Told of each request as it is made.
    std::function<void(const FileDialogRequest&)> onRequest;

    struct Choice {
        QString path;
        UINT filterIndex;
    };
    // What was chosen, or none for a cancel.
    std::optional<Choice> Answer(const FileDialogRequest& request);

private:
    std::deque<std::optional<std::pair<QString, UINT>>> m_answers;
    std::vector<FileDialogRequest> m_requests;
    FileDialogStandIn* m_previous;
    QString m_lastFolder;
};

}  // namespace platform
