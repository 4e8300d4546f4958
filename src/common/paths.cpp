#include "common/paths.h"

namespace kesmar {

bool IsDirSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/' || c == ':';
#else
  return c == '/';
#endif
}

namespace {
std::size_t FileNameStart(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsDirSeparator(path[i - 1])) return i;
  }
  return 0;
}
}  // namespace

std::string DirectoryPart(std::string_view path) { return std::string(path.substr(0, FileNameStart(path))); }

std::string FileNamePart(std::string_view path) { return std::string(path.substr(FileNameStart(path))); }

std::string PathWithoutExtension(std::string_view path) {
  const std::size_t start = FileNameStart(path);
  const std::string_view name = path.substr(start);
  // A "." that starts the name counts too: ".bmp" leaves only the directory part.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(path);
  return std::string(path.substr(0, start + dot));
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace kesmar
