// Numbers of the program's resources, controls and commands.
#pragma once

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_CIPHER_DIALOG = 102;
constexpr int IDD_SPLASH = 141;
constexpr int IDD_KEY_MAKING = 142;
constexpr int IDD_KEY_MADE = 147;
constexpr int IDD_KEY_INFO = 148;
constexpr int IDD_KEY_FROM_PHRASE = 149;

constexpr int IDR_MAINFRAME = 128;  // icon
constexpr int IDI_RIGHT = 135;
constexpr int IDI_LEFT = 136;

constexpr int IDS_ABOUTBOX = 101;
constexpr int IDS_KEY_FILE_NAME = 102;

constexpr int IDC_EDIT_RIGHT = 1000;
constexpr int IDC_EDIT_LEFT = 1001;
constexpr int IDC_BUTTON_RIGHT = 1002;
constexpr int IDC_BUTTON_LEFT = 1003;
constexpr int IDC_KEY_FINGERPRINT = 1010;
constexpr int IDC_KEY_FILE = 1011;
constexpr int IDC_PHRASE = 1020;
constexpr int IDC_PHRASE_AGAIN = 1021;
constexpr int IDC_PHRASE_STRENGTH = 1022;

constexpr int IDM_ABOUTBOX = 0x0010;  // the window menu's About item
constexpr int ID_APP_ABOUT = 101;
constexpr int ID_CONVERT_LEFT = 32773;
constexpr int ID_CONVERT_RIGHT = 32775;
constexpr int ID_KEY_NEW = 32777;
constexpr int ID_KEY_LOAD = 32778;
constexpr int ID_KEY_SAVE = 32779;
constexpr int ID_KEY_INFO = 32790;
constexpr int ID_KEY_FROM_PHRASE = 32791;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_EDIT_CLEAR = 57632;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
