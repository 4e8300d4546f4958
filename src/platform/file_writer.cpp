// What both writers share, and the writes that hand their bytes to WriteFileAtomicallyFrom.
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "common/paths.h"
#include "platform/file_io.h"
#include "platform/file_writer_parts.h"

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

Producer PiecesOf(std::span<const std::span<const std::uint8_t>> pieces) {
  return [pieces](const ByteSink& emit) {
    for (const auto bytes : pieces)
      if (!emit(bytes)) return false;
    return true;
  };
}

}  // namespace file_writer

using file_writer::PiecesOf;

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
