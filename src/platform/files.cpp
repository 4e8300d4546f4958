#include "platform/files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/paths.h"
#include "platform/native_names.h"
#include "platform/termination.h"

namespace kesmar {

namespace {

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

std::string UnreadableFileCause(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status =
      path.empty() ? fs::file_status(fs::file_type::not_found) : fs::status(PathFromUtf8(path), ec);
  switch (status.type()) {
    case fs::file_type::regular: break;
    case fs::file_type::directory: return "это папка, а не файл";
    case fs::file_type::fifo: return "это канал (FIFO), а не файл";
    case fs::file_type::none:
      if (ec == std::errc::permission_denied) return "нет доступа к папке файла";
      return kCauseMissing;
    case fs::file_type::not_found: return kCauseMissing;
    default: return "это не обычный файл (устройство или сокет)";
  }
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return "нет прав на чтение файла";
  if (file.size() == 0) return "файл пуст";
  return {};
}

std::optional<std::uintmax_t> FileSize(const std::string& path) {
  if (!IsFile(path)) return std::nullopt;
  std::error_code ec;
  const auto size = std::filesystem::file_size(PathFromUtf8(path), ec);
  if (ec) return std::nullopt;
  return static_cast<std::uintmax_t>(size);
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  auto bytes = ReadWholeFile(path, maxBytes);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->Data.get(), bytes->Data.get() + bytes->Size);
}

bool CopyNewFile(const std::string& from, const std::string& to) {
  // std's copy is a plain kernel copy; QFile::copy goes through a temporary file, several
  // times slower for a texture.
  std::error_code ec;
  return IsFile(from) &&
         std::filesystem::copy_file(PathFromUtf8(from), PathFromUtf8(to), std::filesystem::copy_options::none, ec) &&
         !ec;
}

bool CopyNewFile(const std::string& from, const std::string& to, std::uint64_t maxBytes) {
  FileReader in(from);
  if (!in.IsOpen()) return false;
  if (in.Size() <= maxBytes) return CopyNewFile(from, to);
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(PathFromUtf8(to), ec))) return false;
  std::ofstream out(PathFromUtf8(to), std::ios::binary);
  constexpr std::size_t kPiece = 1 << 20;
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
  for (std::uint64_t left = maxBytes; out && left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
    if (in.Read(buffer.get(), want) != want) return false;
    out.write(reinterpret_cast<const char*>(buffer.get()), static_cast<std::streamsize>(want));
    left -= want;
  }
  out.close();
  return !out.fail();
}

WriteOutcome PlaceFileAtomically(const std::string& from, const std::string& to, Overwrite mode) {
  const auto bytes = ReadWholeFile(from);
  if (!bytes) return {false, false, "Не удаётся прочитать временный файл."};
  return WriteFileAtomically(to, bytes->Span(), mode);
}

bool MakeFolders(const std::string& path) { return !path.empty() && QDir().mkpath(Q(path)); }

bool RemoveFile(const std::string& path) {
  std::error_code ec;
  return IsFile(path) ? std::filesystem::remove(PathFromUtf8(path), ec) && !ec : !QFileInfo::exists(Q(path));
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
  state_ = std::make_unique<State>(QDir(parent).filePath(
      QStringLiteral("kesmar-") + QString::fromStdString(OwnerTag()) + QStringLiteral("-XXXXXX")));
  state_->dir.setAutoRemove(false);
  if (state_->dir.isValid()) {
    state_->onStop = std::make_unique<RemovedOnTermination>(U(state_->dir.path()));
    AddScratchFolder(U(state_->dir.path()));
  }
}

ScratchFolder::~ScratchFolder() {
  if (!IsValid()) return;
  RemoveScratchFolder(U(state_->dir.path()));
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
