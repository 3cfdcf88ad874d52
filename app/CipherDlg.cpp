#include "app/CipherDlg.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <algorithm>
#include <filesystem>

#include "app/AboutDlg.h"
#include "app/BusyCursor.h"
#include "app/PassThroughMarker.h"
#include "platform/DataExchange.h"
#include "platform/PaneZoom.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

using kakuren::ConvertDirection;

namespace {

// "CODE.TBL" in the folder the program started in; no dialog moves it.
std::string DefaultKeyPath() {
    return (std::filesystem::current_path() /
            QFile::encodeName(platform::LoadString(IDS_KEY_FILE_NAME)).toStdString())
        .string();
}

}  // namespace

CCipherDlg::CCipherDlg(const WindowServices& services, CDialog* owner)
    : CDialog(IDD_CIPHER_DIALOG, owner),
      m_services(services),
      m_messageBoxes(services.messageBoxes),
      m_fileDialogs(services.fileDialogs),
      m_keys(DefaultKeyPath(), services.random),
      m_hIcon(platform::LoadIcon(IDR_MAINFRAME)),
      m_hIconRight(platform::LoadIcon(IDI_RIGHT)),
      m_hIconLeft(platform::LoadIcon(IDI_LEFT)) {
    kakuren::UseTemporaryFiles(services.temporaryFiles);
    // Message map
    OnCommand(ID_KEY_NEW, &CCipherDlg::OnKeyNew);
    OnCommand(ID_KEY_FROM_PHRASE, &CCipherDlg::OnKeyFromPhrase);
    OnCommand(IDC_BUTTON_RIGHT, &CCipherDlg::ConvertLeftToRight);
    OnCommand(ID_CONVERT_RIGHT, &CCipherDlg::ConvertLeftToRight);
    OnCommand(ID_CONVERT_LEFT, &CCipherDlg::ConvertRightToLeft);
    OnCommand(IDC_BUTTON_LEFT, &CCipherDlg::ConvertRightToLeft);
    OnCommand(ID_KEY_LOAD, &CCipherDlg::OnKeyLoad);
    OnCommand(ID_KEY_SAVE, &CCipherDlg::OnKeySave);
    OnCommand(ID_EDIT_CLEAR, &CCipherDlg::OnEditClear);
    OnCommand(ID_EDIT_COPY, &CCipherDlg::OnEditCopy);
    OnCommand(ID_EDIT_CUT, &CCipherDlg::OnEditCut);
    OnCommand(ID_EDIT_PASTE, &CCipherDlg::OnEditPaste);
    OnCommand(ID_APP_ABOUT, &CCipherDlg::OnAbout);
    OnCommand(ID_KEY_INFO, &CCipherDlg::OnKeyInfo);
    OnCommand(ID_FILE_OPEN, &CCipherDlg::OnFileOpen);
    OnCommand(ID_FILE_SAVE, &CCipherDlg::OnFileSave);
    OnCommand(ID_FILE_SAVE_AS, &CCipherDlg::OnFileSaveAs);
}

void CCipherDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_BUTTON_LEFT, m_buttonLeft);
    DDX_Control(pDX, IDC_BUTTON_RIGHT, m_buttonRight);
    DDX_Control(pDX, IDC_EDIT_RIGHT, m_editRight);
    DDX_Control(pDX, IDC_EDIT_LEFT, m_editLeft);
    DDX_Text(pDX, IDC_EDIT_RIGHT, m_strRight);
    DDX_Text(pDX, IDC_EDIT_LEFT, m_strLeft);
}

BOOL CCipherDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // The About item at the end of the window menu.
    if (CMenu* systemMenu = GetSystemMenu(false)) {
        const QString about = platform::LoadString(IDS_ABOUTBOX);
        if (!about.isEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }

    // A letter needs more than sixteen kanji a line: the window grows, its text zooms.
    ModifyStyle(0, WS_THICKFRAME | WS_MAXIMIZEBOX);
    new platform::PaneZoom(*this, {qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_EDIT_LEFT)),
                                   qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_EDIT_RIGHT))});

    SetIcon(m_hIcon, true);
    m_buttonRight.SetIcon(m_hIconRight);
    m_buttonLeft.SetIcon(m_hIconLeft);
    // What stays readable in the cipher text, for the one who sends it.
    if (m_services.markPassThrough)
        m_marker =
            PassThroughMarker::Attach(qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_EDIT_RIGHT)));
    m_editLeft.DragAcceptFiles(
        [this](const std::vector<std::string>& files) { OnDropFiles(IDC_EDIT_LEFT, files); });
    m_editRight.DragAcceptFiles(
        [this](const std::vector<std::string>& files) { OnDropFiles(IDC_EDIT_RIGHT, files); });

    Report(m_keys.LoadDefault());
    KeyChanged();
    return true;
}

// The template's layout, grown: the panes share the added width and take the added height,
// the arrow buttons stay centred between and beside them, ｷｬﾝｾﾙ and ﾍﾙﾌﾟ keep to the corner.
void CCipherDlg::OnSize(UINT /*type*/, int cx, int cy) {
    const QSize base = GetTemplateClientSize();
    const int dw = std::max(0, cx - base.width());
    const int dh = std::max(0, cy - base.height());
    const auto place = [this](int id, int dx, int dy, int growX, int growY) {
        if (QWidget* control = GetDlgItem(id))
            control->setGeometry(GetTemplateRect(id).adjusted(dx, dy, dx + growX, dy + growY));
    };
    place(IDC_EDIT_LEFT, 0, 0, dw / 2, dh);
    place(IDC_EDIT_RIGHT, dw / 2, 0, dw - dw / 2, dh);
    place(IDC_BUTTON_RIGHT, dw / 2, dh / 2, 0, 0);
    place(IDC_BUTTON_LEFT, dw / 2, dh / 2, 0, 0);
    place(IDCANCEL, dw, dh, 0, 0);
    place(ID_HELP, dw, dh, 0, 0);
}

void CCipherDlg::KeyChanged() {
    if (m_marker != nullptr) m_marker->SetKeyInForce(m_keys.key().HasKey());
}

void CCipherDlg::Report(const CommandResult& result) {
    if (!result.done && !result.failure.isEmpty())
        AfxMessageBox(result.failure, MB_OK | MB_ICONSTOP);
}

// Escape is easily pressed once too often, to leave a menu or an input method's composition;
// with text in a pane it asks before the text is lost. The explicit commands do not ask.
BOOL CCipherDlg::PreTranslateMessage(const QKeyEvent& key) {
    if (key.key() != Qt::Key_Escape) return false;
    // Only the press itself may end the window, not the repeats of a key held down.
    if (key.isAutoRepeat()) return true;
    if (m_editLeft.GetWindowTextLength() == 0 && m_editRight.GetWindowTextLength() == 0)
        return false;
    return AfxMessageBox(QStringLiteral("入力した文字は失われます。終了しますか？"),
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES;
}

void CCipherDlg::OnSysCommand(UINT id, long lParam) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout(this);
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CCipherDlg::OnDestroy() {
    WinHelp(0, HELP_QUIT);
    CDialog::OnDestroy();
}

void CCipherDlg::OnAbout() {
    CAboutDlg dlgAbout(this);
    dlgAbout.DoModal();
}

namespace {

int PaneCharacters(CDialog& dlg, int id) {
    const auto* pane = qobject_cast<const QPlainTextEdit*>(dlg.GetDlgItem(id));
    return pane != nullptr ? pane->document()->characterCount() : 0;
}

// An empty source takes no time, and its message box must not come up under a busy cursor.
bool ConversionTakesAWhile(CDialog& dlg, int source, int destination) {
    const int characters = PaneCharacters(dlg, source);
    return characters > 1 && characters + PaneCharacters(dlg, destination) > kBusyCharacters;
}

}  // namespace

void CCipherDlg::ConvertLeftToRight() {
    const BusyCursor busy(ConversionTakesAWhile(*this, IDC_EDIT_LEFT, IDC_EDIT_RIGHT));
    UpdateData(true);
    Convert(m_strLeft, m_strRight, ConvertDirection::ToCipher);
}

void CCipherDlg::ConvertRightToLeft() {
    const BusyCursor busy(ConversionTakesAWhile(*this, IDC_EDIT_RIGHT, IDC_EDIT_LEFT));
    UpdateData(true);
    Convert(m_strRight, m_strLeft, ConvertDirection::ToPlain);
}

void CCipherDlg::Convert(const QString& source, QString& destination, ConvertDirection direction) {
    if (source.isEmpty()) {
        AfxMessageBox(QStringLiteral("文字を入れてください。"), MB_OK, 0);
        return;
    }
    if (!m_keys.key().HasKey()) {
        destination = source;
        UpdateData(false);
        return;
    }
    // A conversion that fails leaves both panes as they are.
    destination = m_services.convert(m_keys.key(), source, direction);
    UpdateData(false);
}

void CCipherDlg::OnEditClear() {
    SendToFocusedPane(WM_CLEAR);
}
void CCipherDlg::OnEditCopy() {
    SendToFocusedPane(WM_COPY);
}
void CCipherDlg::OnEditCut() {
    SendToFocusedPane(WM_CUT);
}
void CCipherDlg::OnEditPaste() {
    SendToFocusedPane(WM_PASTE);
}

void CCipherDlg::SendToFocusedPane(UINT message) {
    if (GetDlgCtrlID(GetFocus()) == IDC_EDIT_LEFT) m_editLeft.SendMessage(message, 0, 0);
    if (GetDlgCtrlID(GetFocus()) == IDC_EDIT_RIGHT) m_editRight.SendMessage(message, 0, 0);
}
