#include "platform/files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>

#include "common/paths.h"
#include "platform/native_names.h"
#include "platform/termination.h"

namespace kesmar {

namespace {
std::FILE* OpenNative(const std::string& path) {
#ifdef _WIN32
  return _wfopen(PathFromUtf8(path).c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

QString Q(const std::string& path) { return QtFileName(path); }
std::string U(const QString& s) { return NativeFileName(s); }
}  // namespace

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(PathFromUtf8(path), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(PathFromUtf8(path), ec);
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  if (!IsFile(path)) return std::nullopt;
  // Opened by the system's name, which Qt's text cannot hold for every name.
  std::FILE* handle = OpenNative(path);
  if (handle == nullptr) return std::nullopt;
  QFile file;
  if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    std::fclose(handle);
    return std::nullopt;
  }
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
  // Qt's writer knows names only as text: one it cannot spell exactly would land elsewhere.
  if (!QtCanName(to)) return false;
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
  std::unique_ptr<RemovedOnTermination> onStop;
};

ScratchFolder::ScratchFolder(const std::string& root) {
  // Our own name: no blanks, no leading "-", so it needs no care on any command line. It
  // names its owner, so that a later run can tell a folder whose owner was killed.
  const QString parent = root.empty() ? QDir::tempPath() : Q(root);
  auto hold = HoldTermination();
  state_ = std::make_unique<State>(
      QDir(parent).filePath(QStringLiteral("kesmar-") + QString::fromStdString(OwnerTag()) + QStringLiteral("-XXXXXX")));
  state_->dir.setAutoRemove(false);
  if (state_->dir.isValid()) state_->onStop = std::make_unique<RemovedOnTermination>(U(state_->dir.path()));
}

ScratchFolder::~ScratchFolder() {
  if (!IsValid()) return;
  // std's removal is several times quicker than Qt's walk; Qt's handles what std refuses
  // (read-only files on Windows).
  std::error_code ec;
  std::filesystem::remove_all(PathFromUtf8(U(state_->dir.path())), ec);
  if (ec || QFileInfo::exists(state_->dir.path())) state_->dir.remove();
}

bool ScratchFolder::IsValid() const { return state_->dir.isValid(); }

std::string ScratchFolder::Path() const {
  if (!IsValid()) return {};
  return U(QDir::toNativeSeparators(state_->dir.path()) + QDir::separator());
}

}  // namespace kesmar
