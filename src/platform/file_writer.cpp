// What both writers share, and the writes that hand their bytes to WriteFileAtomicallyFrom.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "platform/file_io.h"
#include "platform/file_writer_parts.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kesmar {
namespace fs = std::filesystem;

namespace file_writer {

std::string Cause(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return "Папка не найдена.";
    case EACCES:
    case EPERM: return "Нет прав на запись в папку.";
    case EROFS: return "Файловая система доступна только для чтения.";
    case ENOSPC: return "Диск заполнен.";
#ifdef EDQUOT
    case EDQUOT: return kQuotaExceeded;
#endif
    case EFBIG: return "Превышен предел размера файла.";
    case EEXIST: return "Файл уже существует.";
    case ENAMETOOLONG: return "Слишком длинное имя файла.";
    default: return "Ошибка записи (код " + std::to_string(error) + ").";
  }
}

fs::path FollowLinks(fs::path path) {
  std::error_code ec;
  for (int depth = 0; depth < 40; ++depth) {
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path to = fs::read_symlink(path, ec);
    if (ec) return path;
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  return path;
}

void Aim(Pending& pending, fs::path target) {
  pending.Target = std::move(target);
  pending.Folder = pending.Target.parent_path();
  if (pending.Folder.empty()) pending.Folder = ".";
  pending.Scratch = IsScratchFolder(Utf8FromPath(pending.Folder));
}

void SweepOnce(const fs::path& folder, std::vector<fs::path>& swept) {
  if (std::find(swept.begin(), swept.end(), folder) != swept.end()) return;
  RemoveStaleTemporaries(Utf8FromPath(folder));
  swept.push_back(folder);
}

int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
#ifdef _WIN32
    const int n =
        _write(fd, bytes.data() + done, static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 30)));
#else
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

Producer PiecesOf(std::span<const std::span<const std::uint8_t>> pieces) {
  return [pieces](const ByteSink& emit) {
    for (const auto bytes : pieces)
      if (!emit(bytes)) return false;
    return true;
  };
}

}  // namespace file_writer

using file_writer::PiecesOf;

namespace {

// A folder's path spelt one way: no "." or "..", no separator at its end.
fs::path FolderKey(const std::string& folder) {
  fs::path key = PathFromUtf8(folder).lexically_normal();
  if (!key.has_filename() && key.has_parent_path() && key != key.root_path()) key = key.parent_path();
  return key;
}

struct ScratchFolders {
  std::mutex mutex;
  std::vector<fs::path> folders;
};

ScratchFolders& OurScratchFolders() {
  static ScratchFolders folders;
  return folders;
}

}  // namespace

void AddScratchFolder(const std::string& folder) {
  ScratchFolders& s = OurScratchFolders();
  std::lock_guard lock(s.mutex);
  s.folders.push_back(FolderKey(folder));
}

void RemoveScratchFolder(const std::string& folder) {
  ScratchFolders& s = OurScratchFolders();
  std::lock_guard lock(s.mutex);
  const auto it = std::find(s.folders.begin(), s.folders.end(), FolderKey(folder));
  if (it != s.folders.end()) s.folders.erase(it);
}

bool IsScratchFolder(const std::string& folder) {
  if (folder.empty()) return false;
  const fs::path key = FolderKey(folder);
  if (const char* callers = std::getenv(kScratchFolderVariable); callers != nullptr && *callers != '\0') {
    if (FolderKey(callers) == key) return true;
  }
  ScratchFolders& s = OurScratchFolders();
  std::lock_guard lock(s.mutex);
  return std::find(s.folders.begin(), s.folders.end(), key) != s.folders.end();
}

std::string FileWrittenAt(const std::string& path) {
  return Utf8FromPath(file_writer::FollowLinks(PathFromUtf8(path)));
}

WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, Overwrite mode) {
  const std::span<const std::uint8_t> pieces[] = {bytes};
  return WriteFileAtomicallyFrom(path, PiecesOf(pieces), mode);
}

WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::span<const std::uint8_t>> pieces,
                                 Overwrite mode) {
  return WriteFileAtomicallyFrom(path, PiecesOf(pieces), mode);
}

}  // namespace kesmar
