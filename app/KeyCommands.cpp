// The Key menu: make a new key, read one from a file, write the key in force to a file. The key
// store does the work; the window asks for the names and shows the pictures and the failures.
#include "app/CipherDlg.h"
#include "app/KeyInfoDlg.h"
#include "app/PassphraseDlg.h"
#include "app/PictureDlg.h"
#include "platform/FileDialog.h"
#include "platform/FileNames.h"
#include "platform/Resources.h"

namespace {

// Empty when the dialog is cancelled.
std::string AskKeyFileName(bool forOpen) {
    CFileDialog dlg(forOpen, QString(), platform::LoadString(IDS_KEY_FILE_NAME),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    if (dlg.DoModal() == IDCANCEL) return {};
    return platform::FileNameBytes(dlg.GetPathName());
}

}  // namespace

void CCipherDlg::OnKeyNew() {
    kakuren::CCodeTable fresh;
    m_keys.MakeKey(fresh);
    PutNewKeyInForce(fresh);
}

void CCipherDlg::OnKeyFromPhrase() {
    CPassphraseDlg dlgPhrase(this);
    if (dlgPhrase.DoModal() != IDOK) return;
    PutNewKeyInForce(dlgPhrase.key());
    // Both sides read the fingerprint to each other to be sure they typed the same phrase.
    OnKeyInfo();
}

bool CCipherDlg::PutNewKeyInForce(const kakuren::CCodeTable& fresh) {
    m_keys.PutInForce(fresh);
    KeyChanged();

    CKeyMakingDlg dlgMaking(this);
    dlgMaking.DoModal();

    // A key that could not be stored is reported in place of the picture that says it was
    // made; it stays in force so that 鍵を保存する can store it elsewhere.
    const CommandResult stored = m_keys.StoreAsDefault();
    if (!stored.done) {
        Report(stored);
        return false;
    }

    CKeyMadeDlg dlgMade(this);
    dlgMade.DoModal();
    return true;
}

void CCipherDlg::OnKeyLoad() {
    const std::string path = AskKeyFileName(true);
    if (!path.empty()) Report(m_keys.Load(path));
    KeyChanged();
}

void CCipherDlg::OnKeySave() {
    const std::string path = AskKeyFileName(false);
    if (!path.empty()) Report(m_keys.Save(path));
}

void CCipherDlg::OnKeyInfo() {
    CKeyInfoDlg dlgInfo(m_keys.key(), m_keys.filePath(), this);
    dlgInfo.DoModal();
}
