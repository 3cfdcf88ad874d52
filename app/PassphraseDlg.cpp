/*
 * Asks for a phrase twice and derives a key from it, keeping readable copies of the phrase as
 * short-lived as it can. Each edit of the first field refreshes the strength hint. OK compares the
 * two entries, moves the phrase into a SecretBuffer, empties the fields and only then runs the
 * slow derivation into m_key. Success ends the dialog with IDOK; a failure shows a message and
 * leaves it open for another try.
 */
#include "app/PassphraseDlg.h"

#include <QLabel>
#include <QLineEdit>

#include "app/BusyCursor.h"
#include "core/PassphraseKey.h"
#include "core/SecretBuffer.h"
#include "platform/CommandGuard.h"
#include "platform/MessageBox.h"

namespace {

// Overwrites a string we hold alone; one still shared would only be copied, so the fields are
// emptied first.
void Wipe(QString& text) {
    if (!text.isEmpty() && !text.isDetached()) text = QString();
    if (!text.isEmpty()) text.fill(QChar(0));
    text.clear();
}

}  // namespace

CPassphraseDlg::CPassphraseDlg(CDialog* owner) : CDialog(IDD_KEY_FROM_PHRASE, owner) {}

QString CPassphraseDlg::StrengthHint(const QString& phrase) {
    if (phrase.isEmpty()) return QStringLiteral("あいことばを入れてください。");
    QByteArray utf8 = phrase.toUtf8();
    const int bits = kakuren::EstimatePassphraseBits({utf8.constData(), size_t(utf8.size())});
    // The estimate needs UTF-8 bytes, so a second copy of the phrase exists for a moment; it is
    // overwritten before any return that follows.
    kakuren::WipeMemory(utf8.data(), size_t(utf8.size()));
    // An estimate of 47 bits reads as weak, 48 to 71 as ordinary, and 72 or more as strong.
    if (bits < 48) return QStringLiteral("強さ: 弱い　短いあいことばは、すぐに当てられます。");
    if (bits < 72) return QStringLiteral("強さ: ふつう　言葉をもう一つ足すと、より安全です。");
    return QStringLiteral("強さ: 強い");
}

BOOL CPassphraseDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_editPhrase = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PHRASE));
    m_editAgain = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PHRASE_AGAIN));
    for (QLineEdit* edit : {m_editPhrase, m_editAgain}) {
        if (edit == nullptr) continue;
        // The field counts UTF-16 units while the limit is in bytes. Kana take three bytes each in
        // UTF-8, so a full field can still exceed the limit, and the TooLong case in OnOK remains
        // reachable.
        edit->setMaxLength(int(kakuren::PASSPHRASE_MAX_BYTES));
        // The echo is off whatever the style makes of it, and no undo keeps old text.
        edit->setEchoMode(QLineEdit::Password);
    }
    if (m_editPhrase != nullptr) {
        connect(m_editPhrase, &QLineEdit::textChanged, this,
                [this] { platform::GuardCommand([this] { UpdateStrength(); }); });
    }
    // No textChanged has come yet, so the first hint has to be set by hand.
    UpdateStrength();
    return true;
}

void CPassphraseDlg::UpdateStrength() {
    auto* hint = qobject_cast<QLabel*>(GetDlgItem(IDC_PHRASE_STRENGTH));
    if (hint == nullptr || m_editPhrase == nullptr) return;
    QString phrase = m_editPhrase->text();
    hint->setText(StrengthHint(phrase));
    phrase = QString();
}

void CPassphraseDlg::OnOK() {
    if (m_editPhrase == nullptr || m_editAgain == nullptr) return;
    QString phrase = m_editPhrase->text();
    QString again = m_editAgain->text();
    if (phrase.isEmpty()) {
        AfxMessageBox(QStringLiteral("あいことばを入れてください。"), MB_OK | MB_ICONEXCLAMATION);
        m_editPhrase->setFocus();
        return;
    }
    if (phrase != again) {
        Wipe(again);
        Wipe(phrase);
        m_editAgain->setText(QString());
        AfxMessageBox(QStringLiteral("二つのあいことばが違います。\n"
                                     "同じあいことばを「もう一度」にも入れてください。"),
                      MB_OK | MB_ICONEXCLAMATION);
        m_editAgain->setFocus();
        return;
    }
    Wipe(again);
    QByteArray utf8 = phrase.toUtf8();
    kakuren::SecretBuffer secret(size_t(utf8.size()));
    secret.Append({utf8.constData(), size_t(utf8.size())});
    kakuren::WipeMemory(utf8.data(), size_t(utf8.size()));
    // The fields must be emptied before Wipe(phrase): QLineEdit shares its string with the copy it
    // hands out, and Wipe merely lets go of a shared string instead of overwriting it. From here
    // on a failure means typing the phrase twice again.
    ForgetPhrases();
    Wipe(phrase);

    kakuren::PassphraseStatus status;
    {
        // Argon2 takes a noticeable moment on purpose: that is what slows down a guesser.
        const BusyCursor busy(true);
        // Writes straight into m_key, so key() is meaningful only after Ok. The enclosing block
        // ends the busy cursor before a message box opens.
        status = kakuren::KeyFromPassphrase(secret.view(), m_key);
    }
    switch (status) {
        case kakuren::PassphraseStatus::Ok:
            EndDialog(IDOK);
            return;
        case kakuren::PassphraseStatus::Empty:
            AfxMessageBox(QStringLiteral("あいことばを入れてください。"),
                          MB_OK | MB_ICONEXCLAMATION);
            break;
        case kakuren::PassphraseStatus::TooLong:
            // Divided by three because kana and the common kanji take three bytes each in UTF-8.
            AfxMessageBox(QStringLiteral("あいことばが長すぎます。%1 バイト（ひらがなや漢字なら "
                                         "%2 文字）までにしてください。")
                              .arg(kakuren::PASSPHRASE_MAX_BYTES)
                              .arg(kakuren::PASSPHRASE_MAX_BYTES / 3),
                          MB_OK | MB_ICONEXCLAMATION);
            break;
        case kakuren::PassphraseStatus::OutOfMemory:
            AfxMessageBox(QStringLiteral("メモリーが足りないため、鍵を作れませんでした。\n"
                                         "ほかのプログラムを閉じてから、もう一度お試しください。"),
                          MB_OK | MB_ICONSTOP);
            break;
        case kakuren::PassphraseStatus::NotUtf8:
        case kakuren::PassphraseStatus::Failed:
            AfxMessageBox(QStringLiteral("このあいことばからは鍵を作れませんでした。"),
                          MB_OK | MB_ICONSTOP);
            break;
    }
    // Reached by each status except Ok, which returns above.
    m_editPhrase->setFocus();
}

// Covers closing without OK, when the fields may still hold text; they are emptied while the base
// class has yet to do its part.
void CPassphraseDlg::OnDestroy() {
    ForgetPhrases();
    CDialog::OnDestroy();
}

void CPassphraseDlg::ForgetPhrases() {
    for (QLineEdit* edit : {m_editPhrase, m_editAgain}) {
        // setText, unlike clear(), also empties the field's undo history.
        if (edit != nullptr) edit->setText(QString());
    }
}
