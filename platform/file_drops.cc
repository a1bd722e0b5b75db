#include "platform/file_drops.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "platform/guarded_call.h"

namespace {

class PathDropFilter : public QObject {
 public:
  PathDropFilter(QWidget* target, std::function<bool(const std::string&)> wanted,
                 std::function<void(const std::string&)> dropped)
      : QObject(target), m_target(target), m_wanted(std::move(wanted)),
        m_dropped(std::move(dropped)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_target) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        const std::string path = SingleDroppedPath(drag->mimeData());
        if (!path.empty() && m_wanted(path)) {
          drag->acceptProposedAction();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::string path = SingleDroppedPath(drop->mimeData());
        if (path.empty() || !m_wanted(path)) {
          drop->ignore();
          return true;
        }
        drop->acceptProposedAction();
        // The work (a scan, maybe a message) starts once the drop is over:
        // the file manager waits for the drop's answer, and a message box
        // opened inside a drop can leave the drag hanging on some desktops.
        QMetaObject::invokeMethod(
            this, [this, path] { RunGuarded(m_target, [this, &path] { m_dropped(path); }); },
            Qt::QueuedConnection);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  QWidget* m_target;
  std::function<bool(const std::string&)> m_wanted;
  std::function<void(const std::string&)> m_dropped;
};

}  // namespace

std::string SingleDroppedPath(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  QString path = urls.front().toLocalFile();
  // File managers name a folder with a trailing slash; the folder's own name
  // is what the tree shows.
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return QFile::encodeName(path).toStdString();
}

void AcceptPathDrops(QWidget* target, std::function<bool(const std::string&)> wanted,
                     std::function<void(const std::string&)> dropped) {
  target->setAcceptDrops(true);
  target->installEventFilter(new PathDropFilter(target, std::move(wanted), std::move(dropped)));
}
