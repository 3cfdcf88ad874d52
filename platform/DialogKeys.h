// Keys that a dialog manager gives a meaning of its own, before controls and shortcuts see them.
#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace platform {

// Watches the dialog and each of its controls:
// - Alt with a letter or digit presses the button whose mnemonic it is, ahead of the menu bar
//   (whose menus stay reachable by Alt alone, then the letter); letters no control has go on
//   to the menu bar.
// - Ctrl+Tab in a multi-line edit inserts a tab, where Tab alone moves the focus.
class DialogKeys : public QObject {
public:
    // client holds the controls; the filter belongs to dialog.
    DialogKeys(QWidget& dialog, QWidget& client);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* MnemonicButton(const QKeyEvent& key) const;
    QWidget* m_client;
};

}  // namespace platform
