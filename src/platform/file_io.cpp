#include "platform/file_io.h"

#include <algorithm>
#include <fstream>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "common/paths.h"
#include "platform/owner.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kesmar {
namespace fs = std::filesystem;

namespace {

// Temporary names: a random seed drawn once per process and a counter, cheap for many files.
std::string TempName() {
  static const std::uint32_t seed = [] {
    std::random_device random;
    return static_cast<std::uint32_t>(random());
  }();
  static std::atomic<std::uint32_t> counter{0};
  // Multiplying by an odd constant spreads neighbouring counts over the whole range.
  return TemporaryName(seed ^ (counter.fetch_add(1) * 0x9E3779B1u));
}

constexpr char kTempPrefix[] = ".kesmar-";
constexpr char kNotAFile[] = "Это не обычный файл (папка, канал, устройство или сокет), он не заменяется.";
constexpr char kTempSuffix[] = ".tmp";

// The owner tag in a name of our exact pattern (".kesmar-<pid>-<start>-<8 hex>.tmp"), else "".
std::string OwnerInTempName(const std::string& name) {
  const std::size_t prefix = sizeof kTempPrefix - 1, suffix = sizeof kTempSuffix - 1;
  if (name.size() < prefix + suffix + 13 || name.compare(0, prefix, kTempPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kTempSuffix) != 0)
    return {};
  const std::string middle = name.substr(prefix, name.size() - prefix - suffix);  // pid-start-hex
  const std::string hex = middle.substr(middle.size() - 8);
  if (middle[middle.size() - 9] != '-' || hex.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
  const std::string tag = middle.substr(0, middle.size() - 9);
  const auto dash = tag.find('-');
  const auto digits = [](const std::string& t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
  };
  if (dash == std::string::npos || !digits(tag.substr(0, dash)) || !digits(tag.substr(dash + 1))) return {};
  return tag;
}

TemporaryTracking& Tracking() {
  static TemporaryTracking tracking;
  return tracking;
}

// A temporary known to the stop handling until this goes (after the temporary has gone).
struct Tracked {
  std::uint64_t Key = 0;
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() {
    if (Key != 0 && Tracking().Drop) {
      auto hold = Tracking().Hold ? Tracking().Hold() : std::unique_lock<std::recursive_mutex>();
      Tracking().Drop(Key);
    }
  }
  void Add(const std::string& path) {
    if (Key == 0 && Tracking().Add) Key = Tracking().Add(path);
  }
};

std::unique_lock<std::recursive_mutex> HoldTracking() {
  return Tracking().Hold ? Tracking().Hold() : std::unique_lock<std::recursive_mutex>();
}

constexpr char kQuotaExceeded[] = "Превышена квота на диске.";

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

WriteOutcome Refused(std::string reason, bool existed = false) { return {false, existed, std::move(reason)}; }

// Follows symbolic links, each relative to the folder of the link, up to a sane depth.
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

}  // namespace

FileBytes::FileBytes(FileBytes&& other) noexcept
    : Data(std::move(other.Data)), Size(std::exchange(other.Size, 0)), Mapped(std::exchange(other.Mapped, nullptr)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    FileBytes gone(std::move(*this));
    Data = std::move(other.Data);
    Size = std::exchange(other.Size, 0);
    Mapped = std::exchange(other.Mapped, nullptr);
  }
  return *this;
}

FileBytes::~FileBytes() {
#ifndef _WIN32
  if (Mapped != nullptr && Size > 0) ::munmap(const_cast<std::uint8_t*>(Mapped), Size);
#endif
}

std::optional<FileBytes> MapWholeFile(const std::string& path) {
#ifndef _WIN32
  const int fd = ::open(PathFromUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      ::close(fd);
      if (map != MAP_FAILED) {
        FileBytes bytes;
        bytes.Mapped = static_cast<const std::uint8_t*>(map);
        bytes.Size = static_cast<std::size_t>(st.st_size);
        return bytes;
      }
    } else {
      ::close(fd);
    }
  }
#endif
  return ReadWholeFile(path);
}

std::optional<FileBytes> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  const fs::path p = PathFromUtf8(path);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(p, ec)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  // Sized once from the file; a file that grows meanwhile is read on in chunks.
  const auto size = fs::file_size(p, ec);
  FileBytes bytes;
  std::size_t capacity = ec ? 0 : static_cast<std::size_t>(std::min<std::uintmax_t>(size, maxBytes));
  bytes.Data = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  for (;;) {
    if (bytes.Size == capacity) {
      if (capacity >= maxBytes || in.peek() == std::char_traits<char>::eof()) break;
      const std::size_t grown = std::min(maxBytes, capacity + std::max<std::size_t>(64 * 1024, capacity / 2));
      auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(grown);
      std::copy_n(bytes.Data.get(), bytes.Size, larger.get());
      bytes.Data = std::move(larger);
      capacity = grown;
    }
    in.read(reinterpret_cast<char*>(bytes.Data.get() + bytes.Size),
            static_cast<std::streamsize>(capacity - bytes.Size));
    const std::streamsize got = in.gcount();
    if (got <= 0) {
      if (in.bad()) return std::nullopt;
      break;
    }
    bytes.Size += static_cast<std::size_t>(got);
    if (!in) {
      if (in.bad()) return std::nullopt;
      break;
    }
  }
  return bytes;
}

FileReader::FileReader(const std::string& path) {
  const fs::path p = PathFromUtf8(path);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(p, ec)) return;
#ifdef _WIN32
  in_ = ::_wfopen(p.c_str(), L"rb");
#else
  in_ = std::fopen(p.c_str(), "rb");
#endif
  if (in_ == nullptr) return;
  // Unbuffered: every read goes straight into the caller's buffer.
  std::setvbuf(in_, nullptr, _IONBF, 0);
  const auto size = fs::file_size(p, ec);
  size_ = ec ? 0 : size;
}

FileReader::~FileReader() {
  if (in_ != nullptr) std::fclose(in_);
}

std::size_t FileReader::Read(std::uint8_t* to, std::size_t n) { return in_ == nullptr ? 0 : std::fread(to, 1, n, in_); }

bool FileReader::Seek(std::uint64_t offset) {
#ifdef _WIN32
  return in_ != nullptr && ::_fseeki64(in_, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return in_ != nullptr && ::fseeko(in_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::string TemporaryName(std::uint32_t serial) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(serial));
  return kTempPrefix + OwnerTag() + "-" + hex + kTempSuffix;
}

void TrackTemporaries(TemporaryTracking tracking) { Tracking() = std::move(tracking); }

void RemoveStaleTemporaries(const std::string& folder) {
  const fs::path dir = folder.empty() ? fs::path(".") : PathFromUtf8(folder);
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string tag = OwnerInTempName(Utf8FromPath(it->path().filename()));
    if (tag.empty()) continue;
#ifndef _WIN32
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
#else
    std::error_code statError;
    if (!fs::is_regular_file(fs::symlink_status(it->path(), statError))) continue;
#endif
    if (OwnerAlive(tag)) continue;
    std::error_code removeError;
    fs::remove(it->path(), removeError);
  }
}

std::string FileWrittenAt(const std::string& path) { return Utf8FromPath(FollowLinks(PathFromUtf8(path))); }

namespace {
// A producer that hands over `pieces` as they are.
Producer PiecesOf(std::span<const std::span<const std::uint8_t>> pieces) {
  return [pieces](const ByteSink& emit) {
    for (const auto bytes : pieces)
      if (!emit(bytes)) return false;
    return true;
  };
}
}  // namespace

WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, Overwrite mode) {
  const std::span<const std::uint8_t> pieces[] = {bytes};
  return WriteFileAtomicallyFrom(path, PiecesOf(pieces), mode);
}

WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::span<const std::uint8_t>> pieces,
                                 Overwrite mode) {
  return WriteFileAtomicallyFrom(path, PiecesOf(pieces), mode);
}

#ifndef _WIN32

namespace {

// One file on its way: checked, written to its temporary beside the target, not yet in place.
struct Pending {
  fs::path Target;
  fs::path Temp;
  fs::path Folder;
  Tracked Known;  // last: dropped once the temporary is gone
};

// Checks the target and writes the temporary (mode and owner of the file it replaces, data
// written, closed); `flush` flushes the data first.
WriteOutcome Prepare(const std::string& path, const Producer& produce, Overwrite mode, bool flush, Pending& pending,
                     std::vector<fs::path>& swept) {
  pending.Target = FollowLinks(PathFromUtf8(path));
  pending.Folder = pending.Target.parent_path();
  if (pending.Folder.empty()) pending.Folder = ".";
  if (std::find(swept.begin(), swept.end(), pending.Folder) == swept.end()) {
    RemoveStaleTemporaries(Utf8FromPath(pending.Folder));
    swept.push_back(pending.Folder);
  }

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
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : ENOSPC;
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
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
  FlushFolder(pending.Folder);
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
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (WriteOutcome prepared = Prepare(files[i].Path, PiecesOf(files[i].Pieces), mode, false, pending[i], swept);
        !prepared) {
      abandon(0, i);
      outcome.FailedAt = i;
      outcome.Failure = std::move(prepared);
      return outcome;
    }
  }
  bool flushed = true;
#ifdef __linux__
  std::vector<fs::path> folders;
  for (const Pending& p : pending)
    if (std::find(folders.begin(), folders.end(), p.Folder) == folders.end()) folders.push_back(p.Folder);
  for (const fs::path& folder : folders) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::syncfs(dir) != 0) flushed = false;
    if (dir >= 0) ::close(dir);
  }
#else
  flushed = false;
#endif
  for (std::size_t i = 0; !flushed && i < pending.size(); ++i) {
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
      for (std::size_t j = 0; j < i; ++j) FlushFolder(pending[j].Folder);
      return outcome;
    }
    ++outcome.Written;
  }
#ifdef __linux__
  for (const fs::path& folder : folders) FlushFolder(folder);
#else
  for (const Pending& p : pending) FlushFolder(p.Folder);
#endif
  outcome.Failure = {true, false, {}};
  return outcome;
}

#else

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
DWORD Place(const fs::path& temp, const fs::path& target, Overwrite mode) {
  if (mode == Overwrite::Never) {
    // A link fails when the name was taken meanwhile; file systems without links rename
    // without replacing, which fails alike.
    if (CreateHardLinkW(target.c_str(), temp.c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED && error != ERROR_TOO_MANY_LINKS) return error;
    return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : GetLastError();
  }
  // Write-through: the rename itself is on the disk when it returns.
  return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0
                                                                                                       : GetLastError();
}

}  // namespace

WriteOutcome WriteFileAtomicallyFrom(const std::string& path, const Producer& produce, Overwrite mode) {
  const fs::path target = FollowLinks(PathFromUtf8(path));
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  const bool exists = fs::exists(status);
  if (exists) {
    if (!fs::is_regular_file(status)) return Refused(kNotAFile);
    if (mode == Overwrite::Never) return Refused(Cause(EEXIST), true);
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
      return Refused("Файл доступен только для чтения, он не заменяется.");
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // Told as what it is: the rename would fail later with a reason that depends on the system.
  if (target.filename().native().size() > LongestName(folder)) return Refused(Cause(ENAMETOOLONG));
  RemoveStaleTemporaries(Utf8FromPath(folder));
  fs::path temp;
  Tracked known;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder / TempName();
    // Made and registered at once, so that a stop request removes it whenever it comes. Only
    // a new file: a name taken meanwhile, or planted there, is never written through.
    auto hold = HoldTracking();
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      known.Add(Utf8FromPath(temp));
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
  if (!FlushFileBuffers(file)) return fail(GetLastError());
  const bool closed = CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
  if (!closed) return fail(GetLastError());
  error = Place(temp, target, mode);
  DeleteFileW(temp.c_str());  // after a rename the name is gone already
  if (error == 0) return {true, false, {}};
  if (mode == Overwrite::Never) return Refused(WindowsCause(error), NameTaken(error));
  // The temporary could be made beside it, so the folder lets us write: the file itself
  // refuses, as Windows does while another program has it open.
  const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
  return Refused(held ? kHeld : WindowsCause(error));
}

BatchOutcome WriteFilesAtomically(std::span<const FileToWrite> files, Overwrite mode) {
  BatchOutcome outcome;
  for (std::size_t i = 0; i < files.size(); ++i) {
    WriteOutcome written = WriteFileAtomically(files[i].Path, files[i].Pieces, mode);
    if (!written) {
      outcome.FailedAt = i;
      outcome.Failure = std::move(written);
      return outcome;
    }
    ++outcome.Written;
  }
  outcome.Failure = {true, false, {}};
  return outcome;
}

#endif

}  // namespace kesmar
