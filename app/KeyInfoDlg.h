// 鍵の情報: the fingerprint of the key in force, for two people to read to each other, and
// the key file it was last read from or written to.
#pragma once

#include <QString>
#include <string>

#include "app/resource.h"
#include "core/CodeTable.h"
#include "platform/Dialog.h"

class CKeyInfoDlg : public CDialog {
    Q_OBJECT

public:
    // keyFile: as the system's bytes; empty when the key in force is stored nowhere.
    CKeyInfoDlg(const kakuren::CCodeTable& table, const std::string& keyFile,
                CDialog* owner = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    QString m_strFingerprint;
    QString m_strKeyFile;
    bool m_isPath = false;  // m_strKeyFile names a file, rather than saying there is none
};
