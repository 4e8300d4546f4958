// The one reader and the one writer of whole files, without Qt, so that the converter programs
// use them too. A write goes to a temporary beside the target, is flushed, and is renamed over
// it, so the target holds its old content or the whole new one. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// Takes the next bytes of a file being written; false when they could not be written.
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;
// Hands a file's bytes to the sink, in pieces of any size; false to abandon the file.
using Producer = std::function<bool(const ByteSink&)>;

// The same for a file whose bytes `produce` makes as it goes, so that no buffer of the whole
// file is needed; when it returns false nothing is written.
WriteOutcome WriteFileAtomicallyFrom(const std::string& path, const Producer& produce,
                                     Overwrite mode = Overwrite::Replace);

// The same for a file made of `pieces` one after the other, none of them copied.
WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::span<const std::uint8_t>> pieces,
                                 Overwrite mode = Overwrite::Replace);

// One file of a batch: its path and its content in pieces (lent, not copied).
struct FileToWrite {
  std::string Path;
  std::vector<std::span<const std::uint8_t>> Pieces;
};

// What a batch did: the first Written files are in place; Failure.Ok when all are.
struct BatchOutcome {
  std::size_t Written = 0;
  std::size_t FailedAt = 0;  // the file that failed, when one did
  WriteOutcome Failure;
};

// Writes each file as WriteFileAtomically does, with the same promise for each, but writes every
// temporary before placing any, then flushes the file system once for all of them and each
// folder once, instead of twice per file (Windows lets only administrators flush a volume: for
// others each temporary and each move is flushed by itself). Stops at the first failure; the
// temporaries not yet placed are removed, the files placed stay.
BatchOutcome WriteFilesAtomically(std::span<const FileToWrite> files, Overwrite mode = Overwrite::Replace);

// A file's bytes: mapped read-only where the system can, else read into a buffer that was
// never zero-filled.
struct FileBytes {
  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  ~FileBytes();

  std::unique_ptr<std::uint8_t[]> Data;  // the buffer when read
  std::size_t Size = 0;
  const std::uint8_t* Mapped = nullptr;  // the mapping when mapped
  std::span<const std::uint8_t> Span() const { return {Mapped != nullptr ? Mapped : Data.get(), Size}; }
};

// The whole regular file at `path`, mapped (read once, lazily, by the system) where possible.
std::optional<FileBytes> MapWholeFile(const std::string& path);

// Up to `maxBytes` bytes from the start of the regular file at `path`, read once; nothing when
// it is missing, no regular file or cannot be read.
std::optional<FileBytes> ReadWholeFile(const std::string& path, std::size_t maxBytes = SIZE_MAX);

// A regular file read front to back in pieces, for inputs too large to hold twice.
class FileReader {
 public:
  explicit FileReader(const std::string& path);
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();
  // False when it is missing, no regular file or cannot be opened.
  bool IsOpen() const { return in_ != nullptr; }
  // Its size in bytes when it was opened.
  std::uint64_t Size() const { return size_; }
  // Reads up to `n` bytes from the current place; the number read (short at the end or on an error).
  std::size_t Read(std::uint8_t* to, std::size_t n);
  // Moves the current place to `offset` from the start; false when that fails.
  bool Seek(std::uint64_t offset);

 private:
  std::FILE* in_ = nullptr;
  std::uint64_t size_ = 0;
};

// Removes from `folder` the temporaries this writer left there in runs that are gone (killed
// outright): only regular files of the user's own whose names are ours and whose process ended.
// Every write does it for its target's folder first.
void RemoveStaleTemporaries(const std::string& folder);

// The name a temporary of this process gets beside its target, with `serial` for its 8 hex digits.
std::string TemporaryName(std::uint32_t serial);

// How the program's stop handling learns of the temporaries being written, so that a stop
// request removes them: Hold is held while one is made and registered, Add registers a path
// and gives its key, Drop forgets the key once the temporary is gone.
struct TemporaryTracking {
  std::function<std::unique_lock<std::recursive_mutex>()> Hold;
  std::function<std::uint64_t(const std::string&)> Add;
  std::function<void(std::uint64_t)> Drop;
};
// Sets it once, before any write; without it temporaries are not tracked.
void TrackTemporaries(TemporaryTracking tracking);

// The file a write to `path` replaces: `path` with its symbolic links followed.
std::string FileWrittenAt(const std::string& path);

}  // namespace kesmar
