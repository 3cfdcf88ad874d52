// The main window: two panes, plain text on the left and cipher text on the right. It routes
// the commands; the key's files are the key store's business, the panes' files the pane
// files', and what it takes from outside comes in its services.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app/CommandResult.h"
#include "app/KeyStore.h"
#include "app/PaneFiles.h"
#include "app/WindowServices.h"
#include "app/resource.h"
#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

class CCipherDlg : public CDialog {
    Q_OBJECT

public:
    explicit CCipherDlg(const WindowServices& services = WindowServices(),
                        CDialog* owner = nullptr);

    // For tests and the key commands: the one key of the program.
    const kakuren::CCodeTable& codeTable() const { return m_keys.key(); }
    const std::string& defaultKeyPath() const { return m_keys.defaultPath(); }
    // The file the key in force was last read from or written to; empty: stored nowhere.
    const std::string& keyFilePath() const { return m_keys.filePath(); }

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
    // A failure in words, in a message box.
    void Report(const CommandResult& result);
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
    // Replaces the pane's text as one step of its undo history, as a conversion does.
    void ShowInPane(int paneId, const QString& text);
    int FocusedPaneOrLeft() const;
    QString& PaneString(int paneId);

    // Tells the cipher pane's marks whether a key is in force: without one nothing is hidden.
    void KeyChanged();

    WindowServices m_services;
    // In force for as long as the window lives.
    platform::MessageBoxesInForce m_messageBoxes;
    platform::FileDialogsInForce m_fileDialogs;
    KeyStore m_keys;
    PaneFiles m_files;
    CEdit m_editLeft;
    CEdit m_editRight;
    CButton m_buttonLeft;
    CButton m_buttonRight;
    QString m_strRight;
    QString m_strLeft;
    QIcon m_hIcon;
    QIcon m_hIconRight;
    QIcon m_hIconLeft;
    class PassThroughMarker* m_marker = nullptr;
};
