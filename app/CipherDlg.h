// The main window: two panes, plain text on the left and cipher text on the right.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app/resource.h"
#include "codec/TextFile.h"
#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "core/RandomSource.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"

class CCipherDlg : public CDialog {
    Q_OBJECT

public:
    explicit CCipherDlg(CDialog* owner = nullptr);

    // For tests and the key commands: the one key of the program.
    const kakuren::CCodeTable& codeTable() const { return m_codeTable; }
    const std::string& defaultKeyPath() const { return m_defaultKeyPath; }
    // The file the key in force was last read from or written to; empty: stored nowhere.
    const std::string& keyFilePath() const { return m_keyFilePath; }
    // Tests make key generation fail through this; null is the system's random source.
    void SetRandomSourceForTesting(kakuren::RandomSource15* random) { m_random = random; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, long lParam) override;
    void OnDestroy() override;
    BOOL PreTranslateMessage(const QKeyEvent& key) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    void ConvertLeftToRight();
    void ConvertRightToLeft();
    void Convert(const QString& source, QString& destination, kakuren::ConvertDirection direction);
    void OnKeyNew();
    void OnKeyFromPhrase();
    // A key made by a command: in force, then stored in CODE.TBL between the two pictures.
    // False when it could not be stored (which was reported).
    bool PutNewKeyInForce(const kakuren::CCodeTable& fresh);
    void OnKeyLoad();
    void OnKeySave();
    void OnEditClear();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void SendToFocusedPane(UINT message);
    void OnAbout();
    void OnKeyInfo();

    // Text files, into and out of the focused pane (the left one when neither has the focus).
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    bool SaveIntoFile(int paneId, const std::string& path, kakuren::TextFileEncoding encoding);
    void OnDropFiles(int paneId, const std::vector<std::string>& files);
    bool OpenIntoPane(int paneId, const std::string& path);
    int FocusedPaneOrLeft() const;
    QString& PaneString(int paneId);

    // Key files: the default one, or one the user picks. Failures reach the user in words and
    // leave the key in force as it was.
    bool LoadKey(bool useDefaultName);
    bool SaveKey(bool useDefaultName, bool keepBackup = false);
    // Tells the cipher pane's marks whether a key is in force: without one nothing is hidden.
    void KeyChanged();

    kakuren::CCodeTable m_codeTable;
    CEdit m_editLeft;
    CEdit m_editRight;
    CButton m_buttonLeft;
    CButton m_buttonRight;
    QString m_strRight;
    QString m_strLeft;
    QIcon m_hIcon;
    QIcon m_hIconRight;
    QIcon m_hIconLeft;
    // "CODE.TBL" in the folder the program started in, as the system's bytes (the folder's
    // name need not be UTF-8); no dialog moves it.
    std::string m_defaultKeyPath;
    std::string m_keyFilePath;
    // How each pane's text was last read from a file, so that a save writes it the same way.
    struct PaneFileForm {
        kakuren::TextFileEncoding encoding = kakuren::TextFileEncoding::Utf8;
        kakuren::TextFileForm form;  // line ends and spellings, for a text edited since
        std::string path;            // the file it was read from or last written to; empty: none
    };
    PaneFileForm m_formLeft;
    PaneFileForm m_formRight;
    PaneFileForm& PaneForm(int paneId) {
        return paneId == IDC_EDIT_RIGHT ? m_formRight : m_formLeft;
    }
    // Where the text file dialogs open: the user's documents at first, then where a text file
    // was last chosen. The key dialogs keep a folder of their own.
    QString m_textFolder;
    QString TextFolder();
    class PassThroughMarker* m_marker = nullptr;
    kakuren::RandomSource15* m_random = nullptr;
};
