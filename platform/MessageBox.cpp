#include "platform/MessageBox.h"

#include <QApplication>

#include "platform/FocusKeeper.h"

namespace platform {

namespace {
MessageBoxRecorder* g_recorder = nullptr;
}

QMessageBox::Icon MessageBoxIcon(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        default:
            return QMessageBox::Warning;  // the exclamation mark
    }
}

MessageBoxRecorder::MessageBoxRecorder(int answer) : m_answer(answer), m_previous(g_recorder) {
    g_recorder = this;
}

MessageBoxRecorder::~MessageBoxRecorder() {
    if (g_recorder == this) g_recorder = m_previous;
}

MessageBoxRecorder* MessageBoxRecorder::Active() {
    return g_recorder;
}

int MessageBoxRecorder::Record(const QString& text, UINT type) {
    m_records.push_back({text, MessageBoxIcon(type)});
    if (onRecord) onRecord(m_records.back());
    return m_answer;
}

}  // namespace platform

int AfxMessageBox(const QString& text, UINT type, UINT /*helpContext*/) {
    if (platform::MessageBoxRecorder* recorder = platform::MessageBoxRecorder::Active())
        return recorder->Record(text, type);
    const bool yesNo = (type & 0x0F) == MB_YESNO;
    QMessageBox box(platform::MessageBoxIcon(type), QApplication::applicationName(), text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("AfxMessageBox"));
    if (yesNo) {
        const bool second = (type & 0xF00) == MB_DEFBUTTON2;
        box.setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
        // Escape answers no, as the close box does.
        box.setEscapeButton(QMessageBox::No);
    }
    platform::FocusKeeper focus;
    const int answer = box.exec();
    focus.Restore();
    if (!yesNo) return IDOK;
    return answer == QMessageBox::Yes ? IDYES : IDNO;
}
