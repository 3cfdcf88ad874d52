// Wrappers that bind a member to one control of a dialog, and the data exchange between them.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "platform/Constants.h"

class QPlainTextEdit;
class QPushButton;
class QWidget;
class CDialog;

// The control number a dialog template gave a widget; -1 for none.
int GetDlgCtrlID(const QWidget* widget);

// The widget that has the keyboard focus, or null.
QWidget* GetFocus();

class CEdit {
public:
    void Attach(QWidget* widget);
    int GetWindowTextLength() const;
    // Cut, copy, paste or clear, carried out by the pane on its own selection.
    void SendMessage(UINT message, int wParam = 0, int lParam = 0);
    // Files dropped on the pane go to onDrop, local paths as the system's bytes in the order
    // dragged, once the drop is over, inside the command boundary; dragged text is still the
    // pane's own business.
    void DragAcceptFiles(std::function<void(const std::vector<std::string>&)> onDrop);

private:
    QPlainTextEdit* m_edit = nullptr;
};

class CButton {
public:
    void Attach(QWidget* widget);
    void SetIcon(const QIcon& icon);

private:
    QPushButton* m_button = nullptr;
};

struct CDataExchange {
    bool m_bSaveAndValidate;  // true: controls to members
    CDialog* m_pDlgWnd;
};

void DDX_Control(CDataExchange* pDX, int id, CEdit& edit);
void DDX_Control(CDataExchange* pDX, int id, CButton& button);
// A pane whose text already equals the string is left alone, so its caret and selection stay.
// A static control shows the string; a single-line edit holds it.
void DDX_Text(CDataExchange* pDX, int id, QString& value);
