// A modal dialog built from a numbered template (by DialogBuilder). Its menu items and buttons
// run their handlers straight: its own message map's, OK and Cancel, then the application's.
#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/CmdTarget.h"
#include "platform/Constants.h"
#include "platform/DialogBuilder.h"
#include "platform/DialogTemplate.h"

class QEventLoop;
class QMenu;
class CDialog;

// What UpdateData hands to DoDataExchange.
struct CDataExchange {
    bool m_bSaveAndValidate;  // true: controls to members
    CDialog* m_pDlgWnd;
};

// The window menu of a dialog: opened with Alt+Space; its items send system commands.
class CMenu {
public:
    explicit CMenu(QMenu* menu) : m_menu(menu) {}
    void AppendMenu(UINT flags, UINT id = 0, const QString& text = {});
    QMenu* menu() const { return m_menu; }

private:
    QMenu* m_menu;
};

class CDialog : public QDialog, public CCmdTarget {
    Q_OBJECT

public:
    // `owner`: the window this one opens over, which takes no input while it runs; none for
    // the main window and what comes before it.
    explicit CDialog(int templateId, CDialog* owner = nullptr);
    ~CDialog() override;

    // Builds the window, runs it until EndDialog and returns the result: IDOK, IDCANCEL, or -1
    // when the window cannot be built. The owner (the main window) takes no input meanwhile.
    virtual int DoModal();
    void EndDialog(int result);

    BOOL UpdateData(BOOL saveAndValidate = true);

    // Runs a command as its menu item or button would (keys and tests send commands this
    // way). A command that no map holds does nothing. Returns whether one ran.
    bool SendCommand(int id);
    // Where commands go that this window does not handle: the application, for the main
    // window. A window with an owner uses its owner's. Set it before the window is built,
    // so that its menu items are connected to the fallback's handlers.
    void SetCommandFallback(CCmdTarget* fallback) { m_fallback = fallback; }
    void SendSysCommand(UINT id);

    QWidget* GetDlgItem(int id) const;
    // Where the template puts control id, in pixels of the client area.
    QRect GetTemplateRect(int id) const;
    // The client area's size at the template's size.
    QSize GetTemplateClientSize() const;
    // WS_THICKFRAME lets the user resize the window, never below the template's size;
    // WS_MAXIMIZEBOX adds the maximise box. Called before the window shows.
    void ModifyStyle(UINT remove, UINT add);
    CMenu* GetSystemMenu(BOOL revert);
    void SetIcon(const QIcon& icon, BOOL bigIcon);
    UINT SetTimer(UINT id, UINT elapse);
    void WinHelp(unsigned long data, UINT command);

    // Builds the window from the template without running it (a modal run does this itself).
    bool Create();
    const platform::DialogUnits& units() const { return m_parts.units; }
    const platform::DialogTemplate& dialogTemplate() const { return m_parts.dialogTemplate; }

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* /*pDX*/) {}
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnTimer(UINT /*idEvent*/) {}
    virtual void OnSysCommand(UINT id, long lParam);
    // The client area has a new size (a window with a sizing border).
    virtual void OnSize(UINT /*type*/, int /*cx*/, int /*cy*/) {}
    virtual void OnDestroy();
    // A key on its way to the dialog's own handling (Escape, Enter, F1); true: it was dealt
    // with and goes no further.
    virtual BOOL PreTranslateMessage(const QKeyEvent& /*key*/) { return false; }

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void accept() override;

private:
    void CenterWindow(QWidget* owner);
    void ShowSystemMenu();
    // The handler of command `id`: this window's own map, then the dialog's (OK, Cancel), then
    // the fallback's; empty when none has one.
    Handler CommandHandler(int id);
    // Connects each menu item and button to the handler of its command.
    void ConnectCommands();
    CCmdTarget* CommandFallback() const;
    // The window at the end of the owner chain: where help is asked for.
    CDialog* TopOwner();

    int m_templateId;
    CDialog* m_owner;
    CCmdTarget* m_fallback = nullptr;
    platform::DialogParts m_parts;
    bool m_created = false;
    std::unique_ptr<CMenu> m_systemMenuWrapper;
    QHash<int, UINT> m_timers;  // Qt's timer id to ours
    QEventLoop* m_loop = nullptr;
    bool m_ended = false;
    int m_result = IDCANCEL;
};
