// The Key menu: make a new key, read one from a file, write the key in force to a file.
#include <sys/stat.h>

#include "app/CipherDlg.h"
#include "app/KeyInfoDlg.h"
#include "app/PassphraseDlg.h"
#include "app/PictureDlg.h"
#include "keyfile/KeyFile.h"
#include "platform/FileDialog.h"
#include "platform/FileNames.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

namespace {

std::string AskKeyFileName(bool forOpen) {
    CFileDialog dlg(forOpen, QString(), platform::LoadString(IDS_KEY_FILE_NAME),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    if (dlg.DoModal() == IDCANCEL) return {};
    return platform::FileNameBytes(dlg.GetPathName());
}

QString KeyFileError(const kakuren::KeyFileStatus& status, const std::string& path) {
    return QString::fromStdString(
        kakuren::DescribeJapanese(status, platform::DisplayName(path).toStdString()));
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool CCipherDlg::LoadKey(bool useDefaultName) {
    const std::string path = useDefaultName ? m_defaultKeyPath : AskKeyFileName(true);
    if (path.empty()) return false;
    // No key file where the program starts is the ordinary first run, not an error.
    if (useDefaultName && !Exists(path)) return false;
    // Only a regular file, opened so that a named pipe or a device can never stall the window.
    const kakuren::KeyFileStatus status =
        kakuren::ReadKeyFile(path, m_codeTable, kakuren::ReadMode::RegularFileOnly);
    if (!status.ok()) {
        AfxMessageBox(KeyFileError(status, path), MB_OK | MB_ICONSTOP);
        return false;
    }
    m_keyFilePath = path;
    return true;
}

bool CCipherDlg::SaveKey(bool useDefaultName, bool keepBackup) {
    const std::string path = useDefaultName ? m_defaultKeyPath : AskKeyFileName(false);
    if (path.empty()) return false;
    kakuren::KeyWriteOptions options;
    options.keepBackup = keepBackup;
    const kakuren::KeyFileStatus status = kakuren::WriteKeyFile(path, m_codeTable, options);
    if (status.ok()) {
        m_keyFilePath = path;
        return true;
    }
    QString message = KeyFileError(status, path);
    if (keepBackup) {
        message += QStringLiteral(
            "\n\n新しい鍵は使える状態ですが、まだどこにも保存されていません。"
            "［鍵］メニューの「鍵を保存する」で保存できます。");
    }
    AfxMessageBox(message, MB_OK | MB_ICONSTOP);
    return false;
}

void CCipherDlg::OnKeyNew() {
    // Made apart and put in force only when whole: a failing random source leaves the key in
    // force as it was.
    kakuren::CCodeTable fresh;
    if (m_random != nullptr) {
        fresh.GenerateKey(*m_random);
    } else {
        fresh.GenerateKey();
    }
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
    m_codeTable.m_bytePairs = fresh.m_bytePairs;
    m_codeTable.m_wordPairs = fresh.m_wordPairs;
    m_keyFilePath.clear();
    KeyChanged();

    CKeyMakingDlg dlgMaking(this);
    dlgMaking.DoModal();

    // The key it replaces stays beside it as CODE.TBL.bak, so that messages made with it can
    // still be read. A key that could not be stored is reported in place of the picture that
    // says it was made; it stays in force so that 鍵を保存する can store it elsewhere.
    if (!SaveKey(true, true)) return false;

    CKeyMadeDlg dlgMade(this);
    dlgMade.DoModal();
    return true;
}

void CCipherDlg::OnKeyLoad() {
    LoadKey(false);
    KeyChanged();
}

void CCipherDlg::OnKeySave() {
    SaveKey(false);
}

void CCipherDlg::OnKeyInfo() {
    CKeyInfoDlg dlgInfo(m_codeTable, m_keyFilePath, this);
    dlgInfo.DoModal();
}
