// Files dropped on a pane.
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "platform/CommandGuard.h"
#include "platform/Controls.h"

namespace {

QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    return files;
}

class FileDropFilter : public QObject {
public:
    FileDropFilter(QObject* parent, std::function<void(const QStringList&)> onDrop)
        : QObject(parent), m_onDrop(std::move(onDrop)) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                if (LocalFiles(drag->mimeData()).isEmpty()) return false;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const QStringList files = LocalFiles(drop->mimeData());
                if (files.isEmpty()) return false;
                drop->acceptProposedAction();
                // The drag's source waits for the drop to end; a message box must not hold it.
                QTimer::singleShot(
                    0, this, [this, files] { platform::GuardCommand([&] { m_onDrop(files); }); });
                return true;
            }
            default:
                return false;
        }
    }

private:
    std::function<void(const QStringList&)> m_onDrop;
};

}  // namespace

void CEdit::DragAcceptFiles(std::function<void(const QStringList&)> onDrop) {
    if (m_edit == nullptr) return;
    // A plain text edit takes drags in its viewport.
    QWidget* viewport = m_edit->viewport();
    viewport->installEventFilter(new FileDropFilter(viewport, std::move(onDrop)));
    m_edit->setAcceptDrops(true);
}
