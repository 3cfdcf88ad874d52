// The Key menu: make a new key, read one from a file, write the key in force to a file.
#include <QFileInfo>

#include "CipherDlg.h"
#include "FileDialog.h"
#include "KeyFile.h"
#include "PictureDlg.h"
#include "Resources.h"
#include "WinApp.h"

namespace {

QString AskKeyFileName(bool forOpen) {
    CFileDialog dlg(forOpen, QString(), platform::LoadString(IDS_KEY_FILE_NAME),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    if (dlg.DoModal() == IDCANCEL) return {};
    return dlg.GetPathName();
}

void ReportKeyFileError(const kakuren::KeyFileStatus& status, const QString& path) {
    AfxMessageBox(QString::fromStdString(kakuren::DescribeJapanese(status, path.toStdString())),
                  MB_OK | MB_ICONSTOP);
}

}  // namespace

bool CCipherDlg::LoadKey(bool useDefaultName) {
    const QString path = useDefaultName ? m_defaultKeyPath : AskKeyFileName(true);
    if (path.isEmpty()) return false;
    // No key file where the program starts is the ordinary first run, not an error.
    if (useDefaultName && !QFileInfo::exists(path)) return false;
    const kakuren::KeyFileStatus status = kakuren::ReadKeyFile(path.toStdString(), m_codeTable);
    if (!status.ok()) ReportKeyFileError(status, path);
    return status.ok();
}

bool CCipherDlg::SaveKey(bool useDefaultName) {
    const QString path = useDefaultName ? m_defaultKeyPath : AskKeyFileName(false);
    if (path.isEmpty()) return false;
    const kakuren::KeyFileStatus status = kakuren::WriteKeyFile(path.toStdString(), m_codeTable);
    if (!status.ok()) ReportKeyFileError(status, path);
    return status.ok();
}

void CCipherDlg::OnKeyNew() {
    m_codeTable.GenerateKey();

    CKeyMakingDlg dlgMaking;
    dlgMaking.DoModal();

    // A key that could not be stored is reported in place of the picture that says it was
    // made; it stays in force so that 鍵を保存する can store it elsewhere.
    if (!SaveKey(true)) return;

    CKeyMadeDlg dlgMade;
    dlgMade.DoModal();
}

void CCipherDlg::OnKeyLoad() {
    LoadKey(false);
}

void CCipherDlg::OnKeySave() {
    SaveKey(false);
}
