// Keys that a dialog manager gives a meaning of its own, before controls and shortcuts see them.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QMenuBar;
class QWidget;

namespace platform {

// Watches the dialog and each of its controls:
// - Alt with a letter or digit presses the button whose mnemonic it is, ahead of the menu bar
//   (whose menus stay reachable by Alt alone, then the letter); letters no control has go on
//   to the menu bar.
// - F10 hands the keys to the menu bar, as Alt alone does: a letter then opens its menu, and
//   Escape, F10 or a chosen item gives them back to the control that had them.
// - Ctrl+Tab in a multi-line edit inserts a tab, where Tab alone moves the focus.
class DialogKeys : public QObject {
    Q_OBJECT

public:
    // client holds the controls; menuBar may be null; the filter belongs to dialog.
    DialogKeys(QWidget& dialog, QWidget& client, QMenuBar* menuBar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* MnemonicButton(const QKeyEvent& key) const;
    bool MenuBarKey(QObject* watched, QKeyEvent& key);
    void LeaveMenuBar();

    QWidget* m_client;
    QMenuBar* m_menuBar;
    bool m_enteredByF10 = false;  // Alt alone is the menu bar's own doing, and its own undoing
    QPointer<QWidget> m_returnFocus;
};

}  // namespace platform
