// Path helpers. Directory separators are those of the platform: "\", "/" and ":" on Windows
// (its file functions take both slashes), "/" elsewhere (there "\" and ":" are ordinary
// file-name characters).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kesmar {

// True when `c` ends the directory part of a path on this platform.
bool IsDirSeparator(char c);

// Everything up to and including the last directory separator ("" when there is none).
std::string DirectoryPart(std::string_view path);

// Everything after the last directory separator.
std::string FileNamePart(std::string_view path);

// Directory part followed by the file name with everything from its last "." on removed;
// a file name without "." stays whole, and ".bmp" leaves only the directory part.
std::string PathWithoutExtension(std::string_view path);

// A filesystem path for a UTF-8 file name, on every platform.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The UTF-8 text of a filesystem path.
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace kesmar
