// Files for the layers above: existence, reading, copying, atomic placing and private
// scratch folders. Every path is UTF-8.
#pragma once

#include "platform/file_io.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesmar {

// True when a regular file (not a folder) exists at `path`.
bool IsFile(const std::string& path);

// True when a folder exists at `path`.
bool IsFolder(const std::string& path);

// Why the file at `path` cannot be read as a file (Russian, to follow the path and ": "):
// kCauseMissing, a folder, a FIFO, another special file, no read permission, empty; "" when it
// is a regular file with bytes that can be opened for reading.
inline constexpr const char* kCauseMissing = "файла нет";
std::string UnreadableFileCause(const std::string& path);

// Size in bytes of the regular file at `path`, or nothing when there is none.
std::optional<std::uintmax_t> FileSize(const std::string& path);

// Up to `maxBytes` bytes from the start of the file as a vector (ReadWholeFile, copied), or
// nothing when it cannot be opened.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::size_t maxBytes = SIZE_MAX);

// Copies the file `from` to the new file `to`; false when `to` exists or anything fails.
bool CopyNewFile(const std::string& from, const std::string& to);

// The same for the first `maxBytes` bytes of `from` at most, read and written in pieces.
bool CopyNewFile(const std::string& from, const std::string& to, std::uint64_t maxBytes);

// Puts a copy of `from` at `to` through WriteFileAtomically: `to` holds either its old content
// or the whole new one, never a part.
WriteOutcome PlaceFileAtomically(const std::string& from, const std::string& to, Overwrite mode = Overwrite::Replace);

// Makes the folder `path` and any missing parents; true when it is there afterwards.
bool MakeFolders(const std::string& path);

// Removes the file `path` (not a folder); true when it is gone.
bool RemoveFile(const std::string& path);

// A new, empty folder of our own, removed with everything in it when this object ends.
class ScratchFolder {
 public:
  // Creates it under `root`, or under the system's temporary folder when `root` is empty.
  explicit ScratchFolder(const std::string& root = {});
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  // False when the folder could not be created.
  bool IsValid() const;
  // The folder's path with its separator, ready for a file name to be appended.
  std::string Path() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kesmar
