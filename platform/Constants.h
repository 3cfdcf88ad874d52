// Numbers the program's resources and handlers agree on.
#pragma once

#include <QtGlobal>

using BOOL = bool;
using UINT = unsigned int;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int ID_HELP = 57670;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;

constexpr UINT HELP_QUIT = 2;
constexpr UINT HELP_FINDER = 11;

// Messages an edit control carries out on itself.
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;

// System (window menu) commands.
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_CLOSE = 0xF060;

// Window styles a dialog may take on after its template: a sizing border, a maximise box.
constexpr UINT WS_MAXIMIZEBOX = 0x00010000;
constexpr UINT WS_THICKFRAME = 0x00040000;

// OnSize's kinds of change.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MAXIMIZED = 2;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;

// Strings of the framework's own, which the program's string table holds: shown when help
// cannot be opened, when a command fails (followed by the reason, or the unknown-error text
// when there is none), and the captions of the window menu's items (an item without one is
// left out).
constexpr int AFX_IDP_FAILED_TO_LAUNCH_HELP = 61703;
constexpr int AFX_IDP_COMMAND_FAILURE = 61704;
constexpr int AFX_IDS_UNKNOWN_ERROR = 61705;
constexpr int AFX_IDS_SYSMENU_MINIMIZE = 61706;
constexpr int AFX_IDS_SYSMENU_CLOSE = 61707;
