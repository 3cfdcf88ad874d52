// The File menu's text files: a pane's text read from a file, or written to one. The pane files
// do the work; the window asks for the names and shows the failures.
#include "app/CipherDlg.h"
#include "platform/FileDialog.h"
#include "platform/FileNames.h"

namespace {

// Opening tells the encodings apart by itself; a save writes the encoding of the type chosen.
const QString kOpenFilter =
    QStringLiteral("テキスト ファイル (*.txt)|*.txt|すべてのファイル (*)|*||");
const QString kSaveFilter = QStringLiteral(
    "UTF-8 テキスト (*.txt)|*.txt|Shift_JIS テキスト (*.txt)|*.txt|すべてのファイル (*)|*||");

PaneFiles::Side SideOf(int paneId) {
    return paneId == IDC_EDIT_RIGHT ? PaneFiles::Side::Right : PaneFiles::Side::Left;
}

}  // namespace

int CCipherDlg::FocusedPaneOrLeft() const {
    return GetDlgCtrlID(GetFocus()) == IDC_EDIT_RIGHT ? IDC_EDIT_RIGHT : IDC_EDIT_LEFT;
}

QString& CCipherDlg::PaneString(int paneId) {
    return paneId == IDC_EDIT_RIGHT ? m_strRight : m_strLeft;
}

void CCipherDlg::OnFileOpen() {
    const int pane = FocusedPaneOrLeft();
    CFileDialog dlg(true, QString(), QString(), OFN_HIDEREADONLY | OFN_NOCHANGEDIR, kOpenFilter);
    dlg.m_ofn.lpstrInitialDir = m_files.Folder();
    if (dlg.DoModal() == IDCANCEL) return;
    m_files.Chosen(dlg.GetPathName());
    OpenIntoPane(pane, platform::FileNameBytes(dlg.GetPathName()));
}

void CCipherDlg::OnDropFiles(int paneId, const std::vector<std::string>& files) {
    Report(m_files.OpenDropped(SideOf(paneId), files,
                               [&](const QString& text) { ShowInPane(paneId, text); }));
}

bool CCipherDlg::OpenIntoPane(int paneId, const std::string& path) {
    const CommandResult opened =
        m_files.Open(SideOf(paneId), path, [&](const QString& text) { ShowInPane(paneId, text); });
    Report(opened);
    return opened.done;
}

// The pane gives the text back as it was given, line ends and all, until it is edited.
void CCipherDlg::ShowInPane(int paneId, const QString& text) {
    UpdateData(true);
    PaneString(paneId) = text;
    UpdateData(false);
}

void CCipherDlg::OnFileSave() {
    const int pane = FocusedPaneOrLeft();
    const std::string& path = m_files.Path(SideOf(pane));
    if (path.empty()) {
        OnFileSaveAs();
        return;
    }
    SaveIntoFile(pane, path, m_files.Encoding(SideOf(pane)));
}

void CCipherDlg::OnFileSaveAs() {
    const int pane = FocusedPaneOrLeft();
    CFileDialog dlg(false, QStringLiteral("txt"), QString(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, kSaveFilter);
    dlg.m_ofn.nFilterIndex = m_files.ProposedFilter(SideOf(pane));
    dlg.m_ofn.lpstrInitialDir = m_files.Folder();
    if (dlg.DoModal() == IDCANCEL) return;
    m_files.Chosen(dlg.GetPathName());
    SaveIntoFile(pane, platform::FileNameBytes(dlg.GetPathName()),
                 m_files.EncodingFor(SideOf(pane), dlg.m_ofn.nFilterIndex));
}

// Through the same safe writer whichever command saves; the pane then belongs to the file.
bool CCipherDlg::SaveIntoFile(int paneId, const std::string& path,
                              kakuren::TextFileEncoding encoding) {
    UpdateData(true);
    const CommandResult saved = m_files.Save(SideOf(paneId), PaneString(paneId), path, encoding,
                                             {m_keys.filePath(), m_keys.defaultPath()});
    Report(saved);
    return saved.done;
}
