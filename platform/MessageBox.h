// Message boxes, and the recorder that tests put in their place.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <vector>

#include "platform/Constants.h"

// A message box captioned with the program's name. MB_OK alone shows the exclamation icon.
// MB_YESNO asks, and answers IDYES or IDNO; MB_DEFBUTTON2 makes no the default.
int AfxMessageBox(const QString& text, UINT type = MB_OK, UINT helpContext = 0);

namespace platform {

// The icon a message box of this type shows.
QMessageBox::Icon MessageBoxIcon(UINT type);

struct MessageBoxRecord {
    QString text;
    QMessageBox::Icon icon;
};

// A seam for tests: while one lives, AfxMessageBox shows nothing and touches no focus; it
// records the box and returns the preset answer. The latest one made is the one in force.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = IDOK);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    static MessageBoxRecorder* Active();

    void SetAnswer(int answer) { m_answer = answer; }
    const std::vector<MessageBoxRecord>& records() const { return m_records; }
    // Told of each box as it is recorded.
    std::function<void(const MessageBoxRecord&)> onRecord;

    int Record(const QString& text, UINT type);

private:
    int m_answer;
    std::vector<MessageBoxRecord> m_records;
    MessageBoxRecorder* m_previous;
};

}  // namespace platform
