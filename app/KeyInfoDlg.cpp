#include "app/KeyInfoDlg.h"

#include <QLabel>

#include "keyfile/Fingerprint.h"
#include "platform/FileNames.h"

CKeyInfoDlg::CKeyInfoDlg(const kakuren::CCodeTable& table, const std::string& keyFile,
                         QWidget* parent)
    : CDialog(IDD_KEY_INFO, parent) {
    const std::string fingerprint = kakuren::KeyFingerprint(table);
    if (fingerprint.empty()) {
        m_strFingerprint = QStringLiteral("（鍵がありません）");
        m_strKeyFile = QStringLiteral(
            "［鍵］メニューの「新しい鍵を作る」か「鍵を交換する」で鍵を用意できます。");
    } else {
        m_strFingerprint = QString::fromStdString(fingerprint);
        m_strKeyFile = keyFile.empty() ? QStringLiteral("この鍵はまだどこにも保存されていません。")
                                       : platform::DisplayName(keyFile);
    }
}

void CKeyInfoDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_KEY_FINGERPRINT, m_strFingerprint);
    DDX_Text(pDX, IDC_KEY_FILE, m_strKeyFile);
}

BOOL CKeyInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Large enough to read aloud from across a desk; the file's name may be long and is shown
    // whole, wrapped, and can be selected to copy.
    if (auto* fingerprint = qobject_cast<QLabel*>(GetDlgItem(IDC_KEY_FINGERPRINT))) {
        QFont large = fingerprint->font();
        large.setPointSizeF(large.pointSizeF() * 1.8);
        large.setBold(true);
        fingerprint->setFont(large);
        fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    if (auto* file = qobject_cast<QLabel*>(GetDlgItem(IDC_KEY_FILE))) {
        file->setWordWrap(true);
        file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    return true;
}
