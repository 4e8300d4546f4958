#include "platform/file_watch.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <map>

namespace kesmar {

namespace {
QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// What is compared between two looks at a file; a missing file has size -1.
struct Look {
  qint64 Size = -1;
  QDateTime Modified;
  friend bool operator==(const Look&, const Look&) = default;
};

Look LookAt(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return {};
  return {info.size(), info.lastModified()};
}
}  // namespace

class FileWatch::State : public QObject {
 public:
  State(Settled onSettled, std::chrono::milliseconds quiet) : onSettled_(std::move(onSettled)), quiet_(quiet) {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) { Changed(path); });
    // A save by rename takes the file away from the watcher: its folder tells when it is back.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) {
      for (auto& [path, file] : files_) {
        if (!watcher_.files().contains(path) && LookAt(path) != file.last) Changed(path);
      }
    });
  }

  void Watch(const std::string& utf8) {
    const QString path = Q(utf8);
    if (files_.count(path) != 0) return;
    File& file = files_[path];
    order_.push_back(path);
    file.last = LookAt(path);
    file.timer = std::make_unique<QTimer>();
    file.timer->setSingleShot(true);
    file.timer->setInterval(int(quiet_.count()));
    connect(file.timer.get(), &QTimer::timeout, this, [this, path] { Settle(path); });
    watcher_.addPath(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
  }

  void Forget(const std::string& utf8) {
    const QString path = Q(utf8);
    if (files_.erase(path) == 0) return;
    order_.erase(std::remove(order_.begin(), order_.end(), path), order_.end());
    watcher_.removePath(path);
    const QString folder = QFileInfo(path).absolutePath();
    const bool folderStillNeeded = std::any_of(
        order_.begin(), order_.end(), [&](const QString& other) { return QFileInfo(other).absolutePath() == folder; });
    if (!folderStillNeeded) watcher_.removePath(folder);
  }

  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const QString& path : order_) paths.push_back(path.toUtf8().toStdString());
    return paths;
  }

 private:
  struct File {
    Look last;                      // as the last look saw it
    std::unique_ptr<QTimer> timer;  // the quiet period
  };

  void Changed(const QString& path) {
    auto it = files_.find(path);
    if (it == files_.end()) return;
    if (!watcher_.files().contains(path) && QFileInfo(path).isFile()) watcher_.addPath(path);
    it->second.last = LookAt(path);
    it->second.timer->start();  // starts the quiet period over
  }

  void Settle(const QString& path) {
    auto it = files_.find(path);
    if (it == files_.end()) return;
    File& file = it->second;
    if (!watcher_.files().contains(path) && QFileInfo(path).isFile()) watcher_.addPath(path);
    const Look now = LookAt(path);
    if (now != file.last) {  // still being written
      file.last = now;
      file.timer->start();
      return;
    }
    if (now.Size < 0) return;  // gone for now; its return is a change of its own
    file.last = now;
    const std::string utf8 = path.toUtf8().toStdString();
    if (onSettled_) onSettled_(utf8);
  }

  Settled onSettled_;
  std::chrono::milliseconds quiet_;
  QFileSystemWatcher watcher_;
  std::map<QString, File> files_;
  std::vector<QString> order_;
};

FileWatch::FileWatch(Settled onSettled, std::chrono::milliseconds quiet)
    : state_(std::make_unique<State>(std::move(onSettled), quiet)) {}
FileWatch::~FileWatch() = default;

void FileWatch::Watch(const std::string& path) { state_->Watch(path); }
void FileWatch::Forget(const std::string& path) { state_->Forget(path); }
std::vector<std::string> FileWatch::Paths() const { return state_->Paths(); }

}  // namespace kesmar
