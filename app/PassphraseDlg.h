// あいことばから鍵を作る: the phrase twice, hidden, with a hint of how hard it is to guess. OK
// makes the key; the dialog closes only once it is made.
#pragma once

#include <QString>

#include "app/resource.h"
#include "core/CodeTable.h"
#include "platform/Dialog.h"

class QLineEdit;

class CPassphraseDlg : public CDialog {
    Q_OBJECT

public:
    explicit CPassphraseDlg(CDialog* owner = nullptr);

    // The key made from the phrase, after IDOK.
    const kakuren::CCodeTable& key() const { return m_key; }

    // The hint for a phrase, as it reads under the fields.
    static QString StrengthHint(const QString& phrase);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void UpdateStrength();
    // Both fields emptied, and what they held no longer kept anywhere we can reach.
    void ForgetPhrases();

    QLineEdit* m_editPhrase = nullptr;
    QLineEdit* m_editAgain = nullptr;
    kakuren::CCodeTable m_key;
};
