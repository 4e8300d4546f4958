// The writer on Windows: a temporary beside the target, flushed, moved over it write-through.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "platform/file_io.h"
#include "platform/file_writer_parts.h"

namespace kesmar {
namespace fs = std::filesystem;

using file_writer::Cause;
using file_writer::FollowLinks;
using file_writer::HoldTracking;
using file_writer::kNotAFile;
using file_writer::kQuotaExceeded;
using file_writer::Pending;
using file_writer::PiecesOf;
using file_writer::Refused;
using file_writer::TempName;

namespace {

constexpr char kInUse[] = "Файл открыт в другой программе, он не заменяется.";
constexpr char kHeld[] = "Файл открыт в другой программе или защищён от замены, он не заменяется.";

constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack

// The same causes for what a Windows call reports, and the ones only Windows has.
std::string WindowsCause(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY: return Cause(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return Cause(EACCES);
    case ERROR_WRITE_PROTECT: return Cause(EROFS);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return Cause(ENOSPC);
    case kDiskQuotaExceeded: return kQuotaExceeded;
    case ERROR_FILE_TOO_LARGE: return Cause(EFBIG);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return Cause(EEXIST);
    case ERROR_FILENAME_EXCED_RANGE: return Cause(ENAMETOOLONG);
    case ERROR_INVALID_NAME: return "Недопустимое имя файла.";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return kInUse;
    default: return "Ошибка записи (код Windows " + std::to_string(error) + ").";
  }
}

// The longest file name the volume holding `folder` takes (255 on the usual file systems).
DWORD LongestName(const fs::path& folder) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder, ec);
  std::wstring volume(absolute.native().size() + 2, L'\0');
  DWORD longest = 0;
  if (!ec && GetVolumePathNameW(absolute.c_str(), volume.data(), DWORD(volume.size())) &&
      GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) && longest > 0)
    return longest;
  return 255;
}

bool NameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// Writes all of `bytes` to `file`; 0, or the system's error.
DWORD WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(file, bytes.data() + done, piece, &wrote, nullptr)) return GetLastError();
    if (wrote == 0) return ERROR_DISK_FULL;
    done += wrote;
  }
  return 0;
}

// Puts the temporary at the target's name: replacing it, or only while the name is free.
DWORD MoveIntoPlace(const fs::path& temp, const fs::path& target, Overwrite mode, bool writeThrough) {
  const DWORD through = writeThrough ? MOVEFILE_WRITE_THROUGH : 0;
  if (mode == Overwrite::Never) {
    // A link fails when the name was taken meanwhile; file systems without links rename
    // without replacing, which fails alike.
    if (CreateHardLinkW(target.c_str(), temp.c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED && error != ERROR_TOO_MANY_LINKS) return error;
    return MoveFileExW(temp.c_str(), target.c_str(), through) ? 0 : GetLastError();
  }
  // Write-through: the rename itself is on the disk when it returns.
  return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | through) ? 0 : GetLastError();
}

// Checks the target and writes the temporary (data written, closed); `flush` flushes the data
// first, outside a scratch folder. Each folder is swept of stale temporaries once.
WriteOutcome Prepare(const std::string& path, const Producer& produce, Overwrite mode, bool flush, Pending& pending,
                     std::vector<fs::path>& swept) {
  file_writer::Aim(pending, FollowLinks(PathFromUtf8(path)));
  const fs::path& target = pending.Target;
  const fs::path& folder = pending.Folder;
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  const bool exists = fs::exists(status);
  if (exists) {
    if (!fs::is_regular_file(status)) return Refused(kNotAFile);
    if (mode == Overwrite::Never) return Refused(Cause(EEXIST), true);
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
      return Refused("Файл доступен только для чтения, он не заменяется.");
  }
  // Told as what it is: the rename would fail later with a reason that depends on the system.
  if (target.filename().native().size() > LongestName(folder)) return Refused(Cause(ENAMETOOLONG));
  file_writer::SweepOnce(folder, swept);
  fs::path& temp = pending.Temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder / TempName();
    // Made and registered at once, so that a stop request removes it whenever it comes. Only
    // a new file: a name taken meanwhile, or planted there, is never written through.
    auto hold = HoldTracking();
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      pending.Known.Add(Utf8FromPath(temp));
    } else if (const DWORD error = GetLastError(); !NameTaken(error)) {
      return Refused(WindowsCause(error));
    }
  }
  if (file == INVALID_HANDLE_VALUE) return Refused(Cause(EEXIST));

  const auto fail = [&](DWORD error) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DeleteFileW(temp.c_str());
    return Refused(WindowsCause(error));
  };
  DWORD error = 0;
  const bool produced = produce([&](std::span<const std::uint8_t> bytes) {
    error = WriteAll(file, bytes);
    return error == 0;
  });
  if (!produced) {
    if (error != 0) return fail(error);
    CloseHandle(file);
    DeleteFileW(temp.c_str());
    return Refused("Запись прервана.");
  }
  // The data must be on the disk before the rename.
  if (flush && !pending.Scratch && !FlushFileBuffers(file)) return fail(GetLastError());
  const bool closed = CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
  if (!closed) return fail(GetLastError());
  return {true, false, {}};
}

// Moves the temporary into place; `writeThrough` when nothing flushes the volume afterwards.
WriteOutcome Place(const Pending& pending, Overwrite mode, bool writeThrough) {
  const DWORD error = MoveIntoPlace(pending.Temp, pending.Target, mode, writeThrough);
  DeleteFileW(pending.Temp.c_str());  // after a rename the name is gone already
  if (error == 0) return {true, false, {}};
  if (mode == Overwrite::Never) return Refused(WindowsCause(error), NameTaken(error));
  // The temporary could be made beside it, so the folder lets us write: the file itself
  // refuses, as Windows does while another program has it open.
  const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
  return Refused(held ? kHeld : WindowsCause(error));
}

// The volumes holding `files`, as "\\.\C:"; empty when one has no drive letter.
std::vector<std::wstring> VolumesOf(const std::vector<Pending>& files) {
  std::vector<std::wstring> volumes;
  for (const Pending& p : files) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(p.Temp, ec);
    std::wstring root(absolute.native().size() + 2, L'\0');
    if (ec || !GetVolumePathNameW(absolute.c_str(), root.data(), DWORD(root.size()))) return {};
    root.resize(wcslen(root.c_str()));
    if (root.size() != 3 || root[1] != L':') return {};
    const std::wstring device = L"\\\\.\\" + root.substr(0, 2);
    if (std::find(volumes.begin(), volumes.end(), device) == volumes.end()) volumes.push_back(device);
  }
  return volumes;
}

// Flushes each volume whole; false when one cannot be (Windows lets only administrators).
bool FlushVolumes(const std::vector<std::wstring>& volumes) {
  if (volumes.empty()) return false;
  for (const std::wstring& device : volumes) {
    const HANDLE volume = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (volume == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(volume);
    CloseHandle(volume);
    if (!flushed) return false;
  }
  return true;
}

}  // namespace

WriteOutcome WriteFileAtomicallyFrom(const std::string& path, const Producer& produce, Overwrite mode) {
  Pending pending;
  std::vector<fs::path> swept;
  if (WriteOutcome prepared = Prepare(path, produce, mode, true, pending, swept); !prepared) return prepared;
  // In a private scratch folder nothing needs to reach the disk.
  return Place(pending, mode, !pending.Scratch);
}

BatchOutcome WriteFilesAtomically(std::span<const FileToWrite> files, Overwrite mode) {
  BatchOutcome outcome;
  std::vector<Pending> pending(files.size());
  const auto abandon = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) DeleteFileW(pending[i].Temp.c_str());
  };
  // Every temporary first, unflushed, so that a failure places none; then one flush of each
  // volume holding them where Windows allows it, else each temporary by itself.
  std::vector<fs::path> swept;
  const auto prepare = [&](const FileToWrite& file, Pending& p) {
    return Prepare(file.Path, PiecesOf(file.Pieces), mode, false, p, swept);
  };
  if (!file_writer::PrepareEach(files, pending, outcome, prepare, abandon)) return outcome;
  const std::vector<std::wstring> volumes = VolumesOf(pending);
  const bool volumesFlushed = FlushVolumes(volumes);
  for (std::size_t i = 0; !volumesFlushed && i < pending.size(); ++i) {
    const HANDLE file =
        CreateFileW(pending[i].Temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    const DWORD error = flushed ? 0 : GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!flushed) {
      abandon(0, pending.size());
      outcome.FailedAt = i;
      outcome.Failure = Refused(WindowsCause(error));
      return outcome;
    }
  }
  // With the volumes flushed the moves need no write-through each: one more flush follows.
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (WriteOutcome placed = Place(pending[i], mode, !volumesFlushed); !placed) {
      abandon(i + 1, pending.size());
      outcome.FailedAt = i;
      outcome.Failure = std::move(placed);
      if (volumesFlushed) FlushVolumes(volumes);
      return outcome;
    }
    ++outcome.Written;
  }
  if (volumesFlushed) FlushVolumes(volumes);
  outcome.Failure = {true, false, {}};
  return outcome;
}

}  // namespace kesmar
