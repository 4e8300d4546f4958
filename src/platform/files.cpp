#include "platform/files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

namespace kesmar {

namespace {
QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
std::string U(const QString& s) { return s.toUtf8().toStdString(); }
}  // namespace

bool IsFile(const std::string& path) { return !path.empty() && QFileInfo(Q(path)).isFile(); }

bool IsFolder(const std::string& path) { return !path.empty() && QFileInfo(Q(path)).isDir(); }

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  if (!IsFile(path)) return std::nullopt;
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() < maxBytes) {
    const std::size_t want = std::min(kChunk, maxBytes - bytes.size());
    const std::size_t had = bytes.size();
    bytes.resize(had + want);
    const qint64 got = file.read(reinterpret_cast<char*>(bytes.data() + had), qint64(want));
    if (got < 0) return std::nullopt;
    bytes.resize(had + std::size_t(got));
    if (got == 0) break;
  }
  return bytes;
}

bool CopyNewFile(const std::string& from, const std::string& to) {
  return IsFile(from) && QFile::copy(Q(from), Q(to));
}

bool PlaceFileAtomically(const std::string& from, const std::string& to) {
  QFile source(Q(from));
  if (!IsFile(from) || !source.open(QIODevice::ReadOnly)) return false;
  // QSaveFile writes beside `to` and renames over it only on commit; an aborted write
  // leaves the old file untouched.
  QSaveFile target(Q(to));
  if (!target.open(QIODevice::WriteOnly)) return false;
  QByteArray chunk;
  while (!(chunk = source.read(64 * 1024)).isEmpty()) {
    if (target.write(chunk) != chunk.size()) {
      target.cancelWriting();
      return false;
    }
  }
  if (source.error() != QFileDevice::NoError) {
    target.cancelWriting();
    return false;
  }
  return target.commit();
}

struct ScratchFolder::State {
  explicit State(const QString& pattern) : dir(pattern) {}
  QTemporaryDir dir;
};

ScratchFolder::ScratchFolder(const std::string& root) {
  // Our own name: no blanks, no leading "-", so it needs no care on any command line.
  const QString parent = root.empty() ? QDir::tempPath() : Q(root);
  state_ = std::make_unique<State>(QDir(parent).filePath(QStringLiteral("kesmar-XXXXXX")));
}

ScratchFolder::~ScratchFolder() = default;

bool ScratchFolder::IsValid() const { return state_->dir.isValid(); }

std::string ScratchFolder::Path() const {
  if (!IsValid()) return {};
  return U(QDir::toNativeSeparators(state_->dir.path()) + QDir::separator());
}

}  // namespace kesmar
