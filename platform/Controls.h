// Wrappers that bind a member to one control of a dialog.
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
