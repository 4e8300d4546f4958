// What the writers of both systems share: temporary names and their tracking for the stop
// handling, the causes a refusal tells, links followed. Only for kesmar_file_io's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_io.h"

namespace kesmar::file_writer {

inline constexpr char kNotAFile[] = "Это не обычный файл (папка, канал, устройство или сокет), он не заменяется.";
inline constexpr char kQuotaExceeded[] = "Превышена квота на диске.";

// A fresh name for a temporary of this process (see TemporaryName).
std::string TempName();

// A temporary known to the stop handling until this goes (after the temporary has gone).
struct Tracked {
  std::uint64_t Key = 0;
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked();
  void Add(const std::string& path);
};

// One file on its way: checked, written to its temporary beside the target, not yet in place.
struct Pending {
  std::filesystem::path Target;
  std::filesystem::path Temp;
  std::filesystem::path Folder;  // the target's, "." for a bare name
  bool Scratch = false;          // in a private scratch folder: nothing to flush
  Tracked Known;                 // last: dropped once the temporary is gone
};

// Sets the target (its links followed), its folder and whether that is a scratch folder.
void Aim(Pending& pending, std::filesystem::path target);

// Sweeps `folder` of stale temporaries unless this write has swept it already.
void SweepOnce(const std::filesystem::path& folder, std::vector<std::filesystem::path>& swept);

// Prepares every file of a batch in turn (`prepare(file, pending)`); at the first refusal the
// temporaries made before it go (`abandon(from, to)`) and `outcome` tells which file and why.
template <class Prepare, class Abandon>
bool PrepareEach(std::span<const FileToWrite> files, std::vector<Pending>& pending, BatchOutcome& outcome,
                 const Prepare& prepare, const Abandon& abandon) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (WriteOutcome prepared = prepare(files[i], pending[i]); !prepared) {
      abandon(0, i);
      outcome.FailedAt = i;
      outcome.Failure = std::move(prepared);
      return false;
    }
  }
  return true;
}

// Held while a temporary is made and registered, so that a stop request sees it or none.
std::unique_lock<std::recursive_mutex> HoldTracking();

// The reason told for a system error number.
std::string Cause(int error);

inline WriteOutcome Refused(std::string reason, bool existed = false) { return {false, existed, std::move(reason)}; }

// Follows symbolic links, each relative to the folder of the link, up to a sane depth.
std::filesystem::path FollowLinks(std::filesystem::path path);

// Writes the whole of `bytes` to the open file `fd`, again after an interruption: 0, or the
// error (ENOSPC for a write that took nothing).
int WriteAll(int fd, std::span<const std::uint8_t> bytes);

// A producer that hands over `pieces` as they are.
Producer PiecesOf(std::span<const std::span<const std::uint8_t>> pieces);

}  // namespace kesmar::file_writer
