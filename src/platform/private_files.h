// Files handed to another program of the user's (the frames given to the paint program): they
// live in a folder no one else may enter, are made there as new files only, never through a
// link, and are checked to be the user's own regular files before every read, which takes at
// most a bound. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace kesmar {

// Where such folders go: $XDG_RUNTIME_DIR when it is a folder of the user's own that no one
// else may enter, else "" (the system's temporary folder, a ScratchFolder's default).
std::string PrivateFolderRoot();

// Writes `bytes` to `path` as a new file of mode 0600, never through a link, flushed. With
// `replace` a regular file at that name (not a link) is removed first; without it one is kept
// (Existed). Anything else there (a link, a FIFO, a folder) is refused. On a failure nothing of
// the write is left.
WriteOutcome WritePrivateFile(const std::string& path, std::span<const std::uint8_t> bytes, bool replace);

// Why a private file was not read.
enum class PrivateReadProblem {
  None,
  Missing,     // nothing at that name
  NotOwnFile,  // a link, a FIFO, a folder, or another user's file
  TooLarge,    // more than the bound
  Unreadable,  // opened, but reading failed
};

struct PrivateRead {
  std::optional<std::vector<std::uint8_t>> Bytes;
  PrivateReadProblem Problem = PrivateReadProblem::None;
};

// The bytes of `path` when it is a regular file of the user's own of at most `maxBytes` bytes:
// the checks are made on what was opened (not through a link, without blocking on a FIFO), and
// no more than `maxBytes` and one byte are read, whatever the file's size.
PrivateRead ReadPrivateFile(const std::string& path, std::size_t maxBytes);

}  // namespace kesmar
