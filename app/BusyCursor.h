// The busy cursor for a command that takes more than a moment.
#pragma once

#include <QApplication>

// Panes holding more characters than this together take more than a moment to convert
// (tens of milliseconds and up); below it a busy cursor would only flicker.
constexpr int kBusyCharacters = 256 * 1024;

// The busy cursor for as long as it lives, taken down on every way out, exceptions included.
class BusyCursor {
public:
    explicit BusyCursor(bool busy) : m_busy(busy) {
        if (m_busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor() {
        if (m_busy) QApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_busy;
};
