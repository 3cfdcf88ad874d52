// Files dropped on a pane.
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <string>
#include <utility>
#include <vector>

#include "platform/CommandGuard.h"
#include "platform/Controls.h"

namespace {

// As the system's bytes: a file manager percent-encodes a name that is not UTF-8 byte for byte,
// which toLocalFile() would decode to U+FFFD, and two such names to the same one.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        files.push_back(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    }
    return files;
}

class FileDropFilter : public QObject {
    Q_OBJECT

public:
    FileDropFilter(QObject* parent, std::function<void(const std::vector<std::string>&)> onDrop)
        : QObject(parent), m_onDrop(std::move(onDrop)) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                if (LocalFiles(drag->mimeData()).empty()) return false;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const std::vector<std::string> files = LocalFiles(drop->mimeData());
                if (files.empty()) return false;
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
    std::function<void(const std::vector<std::string>&)> m_onDrop;
};

}  // namespace

void CEdit::DragAcceptFiles(std::function<void(const std::vector<std::string>&)> onDrop) {
    if (m_edit == nullptr) return;
    // A plain text edit takes drags in its viewport.
    QWidget* viewport = m_edit->viewport();
    viewport->installEventFilter(new FileDropFilter(viewport, std::move(onDrop)));
    m_edit->setAcceptDrops(true);
}

#include "FileDrop.moc"
