// Numbers of the program's resources, controls and commands: one list, from which both the
// constants and the table that the menu templates' symbolic names resolve through are made, so
// that a name and its number cannot drift apart.
#pragma once

#include <string_view>

// clang-format off
#define KAKUREN_RESOURCE_IDS(X) \
    X(IDD_ABOUTBOX, 100) \
    X(IDD_CIPHER_DIALOG, 102) \
    X(IDD_SPLASH, 141) \
    X(IDD_KEY_MAKING, 142) \
    X(IDD_KEY_MADE, 147) \
    X(IDD_KEY_INFO, 148) \
    X(IDD_KEY_FROM_PHRASE, 149) \
    X(IDR_MAINFRAME, 128) /* icon */ \
    X(IDI_RIGHT, 135) \
    X(IDI_LEFT, 136) \
    X(IDS_ABOUTBOX, 101) \
    X(IDS_KEY_FILE_NAME, 102) \
    X(IDC_EDIT_RIGHT, 1000) \
    X(IDC_EDIT_LEFT, 1001) \
    X(IDC_BUTTON_RIGHT, 1002) \
    X(IDC_BUTTON_LEFT, 1003) \
    X(IDC_KEY_FINGERPRINT, 1010) \
    X(IDC_KEY_FILE, 1011) \
    X(IDC_PHRASE, 1020) \
    X(IDC_PHRASE_AGAIN, 1021) \
    X(IDC_PHRASE_STRENGTH, 1022) \
    X(IDM_ABOUTBOX, 0x0010) /* the window menu's About item */ \
    X(ID_APP_ABOUT, 101) \
    X(ID_CONVERT_LEFT, 32773) \
    X(ID_CONVERT_RIGHT, 32775) \
    X(ID_KEY_NEW, 32777) \
    X(ID_KEY_LOAD, 32778) \
    X(ID_KEY_SAVE, 32779) \
    X(ID_KEY_INFO, 32790) \
    X(ID_KEY_FROM_PHRASE, 32791) \
    X(ID_FILE_OPEN, 57601) \
    X(ID_FILE_SAVE, 57603) \
    X(ID_FILE_SAVE_AS, 57604) \
    X(ID_EDIT_CLEAR, 57632) \
    X(ID_EDIT_COPY, 57634) \
    X(ID_EDIT_CUT, 57635) \
    X(ID_EDIT_PASTE, 57637)
// clang-format on

#define KAKUREN_RESOURCE_CONSTANT(name, value) constexpr int name = value;
KAKUREN_RESOURCE_IDS(KAKUREN_RESOURCE_CONSTANT)
#undef KAKUREN_RESOURCE_CONSTANT

struct ResourceName {
    std::string_view name;
    int id;
};

#define KAKUREN_RESOURCE_ENTRY(name, value) ResourceName{#name, value},
inline constexpr ResourceName kResourceNames[] = {KAKUREN_RESOURCE_IDS(KAKUREN_RESOURCE_ENTRY)};
#undef KAKUREN_RESOURCE_ENTRY
