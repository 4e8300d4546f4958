// The one reader and the one writer of whole files, without Qt, so that the converter programs
// use them too. A write goes to a temporary beside the target, is flushed, and is renamed over
// it, so the target holds its old content or the whole new one. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kesmar {

enum class Overwrite {
  Replace,  // an existing regular file is replaced
  Never,    // an existing file is kept, even one that appears while we write
};

// What a write did; Reason (Russian) says why not, without the file's name, which the caller
// puts first.
struct WriteOutcome {
  bool Ok = false;
  bool Existed = false;  // refused because the target exists (Overwrite::Never)
  std::string Reason;
  explicit operator bool() const { return Ok; }
};

// Writes `bytes` to `path` whole or not at all. A symbolic link is followed: the link stays and
// the file it points to is replaced, keeping its permission bits (and owner and group where
// allowed). A target that is no regular file, or is read-only, is refused. The data and the
// folder are flushed before it returns Ok.
WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                 Overwrite mode = Overwrite::Replace);

// A file's bytes in a buffer that was never zero-filled.
struct FileBytes {
  std::unique_ptr<std::uint8_t[]> Data;
  std::size_t Size = 0;
  std::span<const std::uint8_t> Span() const { return {Data.get(), Size}; }
};

// Up to `maxBytes` bytes from the start of the regular file at `path`, read once; nothing when
// it is missing, no regular file or cannot be read.
std::optional<FileBytes> ReadWholeFile(const std::string& path, std::size_t maxBytes = SIZE_MAX);

// The file a write to `path` replaces: `path` with its symbolic links followed.
std::string FileWrittenAt(const std::string& path);

}  // namespace kesmar
