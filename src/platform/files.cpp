#include "platform/files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>

#include "common/paths.h"

namespace kesmar {

namespace {
QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
std::string U(const QString& s) { return s.toUtf8().toStdString(); }
}  // namespace

bool IsFile(const std::string& path) { return !path.empty() && QFileInfo(Q(path)).isFile(); }

bool IsFolder(const std::string& path) { return !path.empty() && QFileInfo(Q(path)).isDir(); }

std::optional<std::uintmax_t> FileSize(const std::string& path) {
  if (!IsFile(path)) return std::nullopt;
  return static_cast<std::uintmax_t>(QFileInfo(Q(path)).size());
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  if (!IsFile(path)) return std::nullopt;
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // One read of the known size; a file that grows meanwhile is read on in chunks.
  std::vector<std::uint8_t> bytes(std::min<std::size_t>(maxBytes, std::size_t(std::max<qint64>(file.size(), 0))));
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have >= maxBytes || file.atEnd()) break;
      bytes.resize(std::min(maxBytes, have + 64 * 1024));
    }
    const qint64 got = file.read(reinterpret_cast<char*>(bytes.data() + have), qint64(bytes.size() - have));
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    have += std::size_t(got);
  }
  bytes.resize(have);
  return bytes;
}

bool CopyNewFile(const std::string& from, const std::string& to) {
  // std's copy is a plain kernel copy; QFile::copy goes through a temporary file, several
  // times slower for a texture.
  std::error_code ec;
  return IsFile(from) &&
         std::filesystem::copy_file(PathFromUtf8(from), PathFromUtf8(to), std::filesystem::copy_options::none, ec) &&
         !ec;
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
  state_->dir.setAutoRemove(false);
}

ScratchFolder::~ScratchFolder() {
  if (!IsValid()) return;
  // std's removal is several times quicker than Qt's walk; Qt's handles what std refuses
  // (read-only files on Windows).
  std::error_code ec;
  std::filesystem::remove_all(PathFromUtf8(state_->dir.path().toStdString()), ec);
  if (ec || QFileInfo::exists(state_->dir.path())) state_->dir.remove();
}

bool ScratchFolder::IsValid() const { return state_->dir.isValid(); }

std::string ScratchFolder::Path() const {
  if (!IsValid()) return {};
  return U(QDir::toNativeSeparators(state_->dir.path()) + QDir::separator());
}

}  // namespace kesmar
