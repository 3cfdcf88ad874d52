// The File menu's text files: a pane's text read from a file, or written to one.
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/BusyCursor.h"
#include "app/CipherDlg.h"
#include "codec/TextFile.h"
#include "codec/TextFileIO.h"
#include "keyfile/KeyFile.h"
#include "platform/FileDialog.h"
#include "platform/FileNames.h"
#include "platform/PaneEdit.h"
#include "platform/WinApp.h"

namespace {

// Opening tells the encodings apart by itself; a save writes the encoding of the type chosen.
const QString kOpenFilter =
    QStringLiteral("テキスト ファイル (*.txt)|*.txt|すべてのファイル (*)|*||");
const QString kSaveFilter = QStringLiteral(
    "UTF-8 テキスト (*.txt)|*.txt|Shift_JIS テキスト (*.txt)|*.txt|すべてのファイル (*)|*||");
constexpr UINT kFilterUtf8 = 1;
constexpr UINT kFilterShiftJis = 2;
constexpr UINT kFilterAll = 3;  // the text as it was read

bool IsUtf16(kakuren::TextFileEncoding encoding) {
    return encoding == kakuren::TextFileEncoding::Utf16Le ||
           encoding == kakuren::TextFileEncoding::Utf16Be;
}

void ReportTextFile(const kakuren::TextFileStatus& status, const std::string& path) {
    AfxMessageBox(QString::fromStdString(
                      kakuren::DescribeJapanese(status, platform::DisplayName(path).toStdString())),
                  MB_OK | MB_ICONSTOP);
}

}  // namespace

int CCipherDlg::FocusedPaneOrLeft() const {
    return GetDlgCtrlID(GetFocus()) == IDC_EDIT_RIGHT ? IDC_EDIT_RIGHT : IDC_EDIT_LEFT;
}

QString& CCipherDlg::PaneString(int paneId) {
    return paneId == IDC_EDIT_RIGHT ? m_strRight : m_strLeft;
}

// A letter belongs with the user's documents, not in the hidden folder where the key lives.
QString CCipherDlg::TextFolder() {
    if (!m_textFolder.isEmpty() && QFileInfo(m_textFolder).isDir()) return m_textFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void CCipherDlg::OnFileOpen() {
    const int pane = FocusedPaneOrLeft();
    CFileDialog dlg(true, QString(), QString(), OFN_HIDEREADONLY | OFN_NOCHANGEDIR, kOpenFilter);
    dlg.m_ofn.lpstrInitialDir = TextFolder();
    if (dlg.DoModal() == IDCANCEL) return;
    m_textFolder = QFileInfo(dlg.GetPathName()).absolutePath();
    OpenIntoPane(pane, platform::FileNameBytes(dlg.GetPathName()));
}

void CCipherDlg::OnDropFiles(int paneId, const std::vector<std::string>& files) {
    // One pane holds one text: the first file dropped.
    if (!files.empty()) OpenIntoPane(paneId, files.front());
}

bool CCipherDlg::OpenIntoPane(int paneId, const std::string& path) {
    const kakuren::TextFileBytes file = kakuren::ReadTextFileBytes(path);
    if (!file.status.ok()) {
        ReportTextFile(file.status, path);
        return false;
    }
    const BusyCursor busy(file.bytes.size() > std::size_t(kBusyCharacters));
    const kakuren::DecodedTextFile text = kakuren::DecodeTextFile(file.bytes);
    if (!text.isText) {
        kakuren::TextFileStatus notText;
        notText.code = kakuren::TextFileStatus::Code::NotText;
        ReportTextFile(notText, path);
        return false;
    }
    const std::u16string_view units(text.text);
    if (platform::PaneEdit::LongestLine(QStringView(units.data(), qsizetype(units.size()))) >
        platform::PaneEdit::kMaxLineCharacters) {
        kakuren::TextFileStatus tooLong;
        tooLong.code = kakuren::TextFileStatus::Code::LineTooLong;
        tooLong.limit = std::size_t(platform::PaneEdit::kMaxLineCharacters);
        ReportTextFile(tooLong, path);
        return false;
    }
    // Replaces the pane's text as one step of its undo history, as a conversion does. The pane
    // gives the text back as it was read, line ends and all, until it is edited.
    UpdateData(true);
    PaneString(paneId) = QString::fromStdU16String(text.text);
    UpdateData(false);
    PaneForm(paneId) = {text.encoding, text.form, path};
    return true;
}

void CCipherDlg::OnFileSave() {
    const int pane = FocusedPaneOrLeft();
    const PaneFileForm& form = PaneForm(pane);
    if (form.path.empty()) {
        OnFileSaveAs();
        return;
    }
    SaveIntoFile(pane, form.path, form.encoding);
}

void CCipherDlg::OnFileSaveAs() {
    const int pane = FocusedPaneOrLeft();
    const PaneFileForm form = PaneForm(pane);
    CFileDialog dlg(false, QStringLiteral("txt"), QString(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, kSaveFilter);
    dlg.m_ofn.nFilterIndex = form.encoding == kakuren::TextFileEncoding::Cp932 ? kFilterShiftJis
                             : IsUtf16(form.encoding)                          ? kFilterAll
                                                                               : kFilterUtf8;
    dlg.m_ofn.lpstrInitialDir = TextFolder();
    if (dlg.DoModal() == IDCANCEL) return;
    m_textFolder = QFileInfo(dlg.GetPathName()).absolutePath();
    // "All files" writes the text as it was read. UTF-8 keeps a byte order mark the file had
    // and adds none.
    kakuren::TextFileEncoding encoding = form.encoding;
    if (dlg.m_ofn.nFilterIndex == kFilterUtf8 &&
        (encoding == kakuren::TextFileEncoding::Cp932 || IsUtf16(encoding)))
        encoding = kakuren::TextFileEncoding::Utf8;
    if (dlg.m_ofn.nFilterIndex == kFilterShiftJis) encoding = kakuren::TextFileEncoding::Cp932;
    SaveIntoFile(pane, platform::FileNameBytes(dlg.GetPathName()), encoding);
}

// Through the same safe writer whichever command saves; the pane then belongs to the file.
bool CCipherDlg::SaveIntoFile(int paneId, const std::string& path,
                              kakuren::TextFileEncoding encoding) {
    PaneFileForm& form = PaneForm(paneId);
    // The file dialog of a desktop start opens where CODE.TBL lives; a text saved over it
    // would end the key.
    const kakuren::HeldKey held = kakuren::KeyHeldAt(path, {m_keyFilePath, m_defaultKeyPath});
    if (held != kakuren::HeldKey::None) {
        kakuren::TextFileStatus holdsKey;
        holdsKey.code = kakuren::TextFileStatus::Code::HoldsKey;
        holdsKey.keyInForce = held == kakuren::HeldKey::KeyInForce;
        ReportTextFile(holdsKey, path);
        return false;
    }
    UpdateData(true);
    const QString& text = PaneString(paneId);
    const BusyCursor busy(text.size() > kBusyCharacters);
    const kakuren::EncodedTextFile bytes =
        kakuren::EncodeTextFile(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    static_cast<std::size_t>(text.size())),
                                encoding, form.form);
    if (!bytes.complete) {
        kakuren::TextFileStatus unencodable;
        unencodable.code = kakuren::TextFileStatus::Code::Unencodable;
        unencodable.character = kakuren::CharacterName(bytes.character);
        ReportTextFile(unencodable, path);
        return false;
    }
    const kakuren::TextFileStatus status = kakuren::WriteTextFileBytes(path, bytes.bytes);
    if (!status.ok()) {
        ReportTextFile(status, path);
        return false;
    }
    form.encoding = encoding;
    form.path = path;
    return true;
}
