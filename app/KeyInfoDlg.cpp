#include "app/KeyInfoDlg.h"

#include <QLabel>

#include "keyfile/Fingerprint.h"
#include "platform/DataExchange.h"
#include "platform/FileNames.h"

CKeyInfoDlg::CKeyInfoDlg(const kakuren::CCodeTable& table, const std::string& keyFile,
                         CDialog* owner)
    : CDialog(IDD_KEY_INFO, owner) {
    const std::string fingerprint = kakuren::KeyFingerprint(table);
    if (fingerprint.empty()) {
        m_strFingerprint = QStringLiteral("（鍵がありません）");
        m_strKeyFile = QStringLiteral(
            "［鍵］メニューの「新しい鍵を作る」か「鍵を交換する」で鍵を用意できます。");
    } else {
        m_strFingerprint = QString::fromStdString(fingerprint);
        m_isPath = !keyFile.empty();
        m_strKeyFile = m_isPath ? platform::DisplayName(keyFile)
                                : QStringLiteral("この鍵はまだどこにも保存されていません。");
    }
}

void CKeyInfoDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_KEY_FINGERPRINT, m_strFingerprint);
    DDX_Text(pDX, IDC_KEY_FILE, m_strKeyFile);
}

BOOL CKeyInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Large enough to read aloud from across a desk, and selectable to copy.
    if (auto* fingerprint = qobject_cast<QLabel*>(GetDlgItem(IDC_KEY_FINGERPRINT))) {
        QFont large = fingerprint->font();
        large.setPointSizeF(large.pointSizeF() * 1.8);
        large.setBold(true);
        fingerprint->setFont(large);
        fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // A path has few places to break a line: a long one is shortened in the middle, and shown
    // whole as the label's tip.
    auto* file = qobject_cast<QLabel*>(GetDlgItem(IDC_KEY_FILE));
    if (file != nullptr && m_isPath) {
        file->setToolTip(m_strKeyFile);
        file->setText(file->fontMetrics().elidedText(m_strKeyFile, Qt::ElideMiddle,
                                                     file->contentsRect().width()));
    }
    return true;
}
