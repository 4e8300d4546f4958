// The writer on POSIX systems: a temporary beside the target, flushed, renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "platform/file_io.h"
#include "platform/file_writer_parts.h"

namespace kesmar {
namespace fs = std::filesystem;

using file_writer::Cause;
using file_writer::HoldTracking;
using file_writer::kNotAFile;
using file_writer::Pending;
using file_writer::PiecesOf;
using file_writer::Refused;
using file_writer::TempName;

namespace {

// The target of `path` with its links followed as the kernel would follow them
// (fs.protected_symlinks), which it cannot do for us since we resolve them ourselves: in a
// sticky folder anyone may write to, only a link of the user's own or of the folder's owner.
// Nothing, with `refusal` set, for a link another user planted there.
std::optional<fs::path> FollowPermittedLinks(fs::path path, std::string& refusal) {
  std::error_code ec;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    struct stat folder {};
    const bool shared =
        ::stat(parent.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid) {
      refusal = "Ссылка " + Utf8FromPath(path) +
                " лежит в общей папке и принадлежит другому пользователю: по ней не пишется.";
      return std::nullopt;
    }
    const fs::path to = fs::read_symlink(path, ec);
    if (ec) return path;
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  return path;
}

// Checks the target and writes the temporary (mode and owner of the file it replaces, data
// written, closed); `flush` flushes the data first, outside a scratch folder.
WriteOutcome Prepare(const std::string& path, const Producer& produce, Overwrite mode, bool flush, Pending& pending,
                     std::vector<fs::path>& swept) {
  std::string refusal;
  const std::optional<fs::path> target = FollowPermittedLinks(PathFromUtf8(path), refusal);
  if (!target) return Refused(refusal);
  file_writer::Aim(pending, *target);
  flush = flush && !pending.Scratch;
  file_writer::SweepOnce(pending.Folder, swept);

  struct stat old {};
  const bool exists = ::lstat(pending.Target.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) return Refused(kNotAFile);
    if (mode == Overwrite::Never) return Refused(Cause(EEXIST), true);
    // Root could write anyway; a file without write bits is the user's word that it stays.
    if ((old.st_mode & 0222) == 0 || ::access(pending.Target.c_str(), W_OK) != 0)
      return Refused("Файл доступен только для чтения, он не заменяется.");
  }

  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    pending.Temp = pending.Folder / TempName();
    // Made and registered at once, so that a stop request removes it whenever it comes.
    auto hold = HoldTracking();
    fd = ::open(pending.Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Refused(Cause(errno));
    if (fd >= 0) pending.Known.Add(Utf8FromPath(pending.Temp));
  }
  if (fd < 0) return Refused(Cause(EEXIST));

  const auto fail = [&](int error) {
    ::close(fd);
    ::unlink(pending.Temp.c_str());
    return Refused(Cause(error));
  };
  if (exists) {
    // The replaced file keeps who may read it; owner and group only where we may set them.
    if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)!::fchown(fd, old.st_uid, old.st_gid);
  }
  int error = 0;
  const ByteSink emit = [&](std::span<const std::uint8_t> bytes) {
    error = file_writer::WriteAll(fd, bytes);
    return error == 0;
  };
  if (!produce(emit)) {
    if (error != 0) return fail(error);
    ::close(fd);
    ::unlink(pending.Temp.c_str());
    return Refused("Запись прервана.");
  }
  if (flush && ::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(pending.Temp.c_str());
    return Refused(Cause(error));
  }
  return {true, false, {}};
}

// Renames (or, never replacing, links) the temporary into place.
WriteOutcome Place(const Pending& pending, Overwrite mode) {
  if (mode == Overwrite::Never) {
    // A link fails when the name was taken meanwhile, unlike a rename, which would replace it.
    int error = ::link(pending.Temp.c_str(), pending.Target.c_str()) == 0 ? 0 : errno;
#ifdef __linux__
    // File systems without hard links still rename without replacing.
    if (error == EPERM || error == EOPNOTSUPP || error == EMLINK)
      error = ::renameat2(AT_FDCWD, pending.Temp.c_str(), AT_FDCWD, pending.Target.c_str(), RENAME_NOREPLACE) == 0
                  ? 0
                  : errno;
#endif
    ::unlink(pending.Temp.c_str());  // after a rename the name is gone already
    if (error != 0) return Refused(Cause(error), error == EEXIST);
    return {true, false, {}};
  }
  if (::rename(pending.Temp.c_str(), pending.Target.c_str()) != 0) {
    const int error = errno;
    ::unlink(pending.Temp.c_str());
    return Refused(Cause(error));
  }
  return {true, false, {}};
}

// The renames are durable only once their folder is flushed.
void FlushFolder(const fs::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

WriteOutcome WriteFileAtomicallyFrom(const std::string& path, const Producer& produce, Overwrite mode) {
  Pending pending;
  std::vector<fs::path> swept;
  if (WriteOutcome prepared = Prepare(path, produce, mode, true, pending, swept); !prepared) return prepared;
  if (WriteOutcome placed = Place(pending, mode); !placed) return placed;
  if (!pending.Scratch) FlushFolder(pending.Folder);
  return {true, false, {}};
}

BatchOutcome WriteFilesAtomically(std::span<const FileToWrite> files, Overwrite mode) {
  BatchOutcome outcome;
  std::vector<Pending> pending(files.size());
  const auto abandon = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) ::unlink(pending[i].Temp.c_str());
  };
  // Every temporary first, unflushed; then one flush of the file system holding them.
  std::vector<fs::path> swept;
  const auto prepare = [&](const FileToWrite& file, Pending& p) {
    return Prepare(file.Path, PiecesOf(file.Pieces), mode, false, p, swept);
  };
  if (!file_writer::PrepareEach(files, pending, outcome, prepare, abandon)) return outcome;
  bool flushed = true;
#ifdef __linux__
  std::vector<fs::path> folders;
  for (const Pending& p : pending)
    if (!p.Scratch && std::find(folders.begin(), folders.end(), p.Folder) == folders.end()) folders.push_back(p.Folder);
  for (const fs::path& folder : folders) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::syncfs(dir) != 0) flushed = false;
    if (dir >= 0) ::close(dir);
  }
#else
  flushed = false;
#endif
  for (std::size_t i = 0; !flushed && i < pending.size(); ++i) {
    if (pending[i].Scratch) continue;
    // Without a file-system flush each temporary is flushed by itself.
    const int fd = ::open(pending[i].Temp.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      abandon(0, pending.size());
      outcome.FailedAt = i;
      outcome.Failure = Refused(Cause(error));
      return outcome;
    }
    ::close(fd);
  }
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (WriteOutcome placed = Place(pending[i], mode); !placed) {
      abandon(i + 1, pending.size());
      outcome.FailedAt = i;
      outcome.Failure = std::move(placed);
      for (std::size_t j = 0; j < i; ++j)
        if (!pending[j].Scratch) FlushFolder(pending[j].Folder);
      return outcome;
    }
    ++outcome.Written;
  }
#ifdef __linux__
  for (const fs::path& folder : folders) FlushFolder(folder);
#else
  for (const Pending& p : pending)
    if (!p.Scratch) FlushFolder(p.Folder);
#endif
  outcome.Failure = {true, false, {}};
  return outcome;
}

}  // namespace kesmar
