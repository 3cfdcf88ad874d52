// Zooms the text of a window's panes together, as text editors do: Ctrl with the wheel,
// Ctrl++ and Ctrl+- step through the sizes, Ctrl+0 goes back to the window's own font. Nothing
// is kept: a new window starts at its template's font.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QPlainTextEdit;
class QWidget;

namespace platform {

class PaneZoom : public QObject {
    Q_OBJECT
public:
    // From 50% to 400% of the window's font.
    static constexpr int kSmallest = 50;
    static constexpr int kLargest = 400;

    // Owned by window; panes are its panes.
    PaneZoom(QWidget& window, const QList<QPlainTextEdit*>& panes);

    int percent() const { return m_percent; }
    void ZoomIn();
    void ZoomOut();
    void Reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetPercent(int percent);

    QWidget* m_window;
    QList<QPointer<QPlainTextEdit>> m_panes;
    int m_percent = 100;
    int m_wheel = 0;  // eighths of a degree not yet turned into a step
};

}  // namespace platform
