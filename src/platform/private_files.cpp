#include "platform/private_files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#include "common/paths.h"
#include "platform/file_writer_parts.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kesmar {

namespace {

namespace fs = std::filesystem;
using file_writer::Cause;
using file_writer::Refused;

#ifdef _WIN32
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;
constexpr int kReadFlags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
int Open(const std::string& path, int flags) { return _wopen(PathFromUtf8(path).c_str(), flags, _S_IREAD | _S_IWRITE); }
int Flush(int fd) { return _commit(fd); }
int Close(int fd) { return _close(fd); }
long long Read(int fd, std::uint8_t* to, std::size_t n) {
  return _read(fd, to, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
#else
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Non-blocking, so that a FIFO planted there cannot hold the reader.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
int Open(const std::string& path, int flags) { return ::open(path.c_str(), flags, 0600); }
int Flush(int fd) { return ::fsync(fd); }
int Close(int fd) { return ::close(fd); }
long long Read(int fd, std::uint8_t* to, std::size_t n) { return ::read(fd, to, n); }
#endif

// A regular file at `path` itself, not through a link.
bool IsPlainFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(PathFromUtf8(path), ec));
}

}  // namespace

std::string PrivateFolderRoot() {
#ifdef _WIN32
  return {};  // the user's own temporary folder
#else
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return {};
  struct stat info {};
  if (::lstat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0) {
    return {};
  }
  return runtime;
#endif
}

WriteOutcome WritePrivateFile(const std::string& path, std::span<const std::uint8_t> bytes, bool replace) {
  int fd = Open(path, kCreateFlags);
  if (fd < 0 && errno == EEXIST) {
    if (!IsPlainFile(path)) return Refused(file_writer::kNotAFile);
    if (!replace) return Refused(Cause(EEXIST), true);
    // Removed, not written into: a link put in its place meanwhile is not followed either.
    std::error_code ec;
    fs::remove(PathFromUtf8(path), ec);
    fd = Open(path, kCreateFlags);
  }
  if (fd < 0) return Refused(errno == EEXIST ? file_writer::kNotAFile : Cause(errno));
  int error = file_writer::WriteAll(fd, bytes);
  if (error == 0 && Flush(fd) != 0) error = errno;
  if (Close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return {true, false, {}};
  std::error_code ec;
  fs::remove(PathFromUtf8(path), ec);
  return Refused(Cause(error));
}

PrivateRead ReadPrivateFile(const std::string& path, std::size_t maxBytes) {
  const int fd = Open(path, kReadFlags);
  if (fd < 0) {
    if (errno == ENOENT) return {std::nullopt, PrivateReadProblem::Missing};
    return {std::nullopt, PrivateReadProblem::NotOwnFile};  // a link (ELOOP) or closed to us
  }
  PrivateRead read;
#ifdef _WIN32
  struct _stat64 info {};
  const bool own = _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat info {};
  const bool own = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
#endif
  if (!own) {
    read.Problem = PrivateReadProblem::NotOwnFile;
  } else if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    read.Problem = PrivateReadProblem::TooLarge;
  } else {
    // The size may change after the look: never more than the bound and one byte is read.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
      if (got == bytes.size()) {
        if (bytes.size() > maxBytes) break;
        bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));
      }
      const long long n = Read(fd, bytes.data() + got, bytes.size() - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0) read.Problem = PrivateReadProblem::Unreadable;
        break;
      }
    }
    if (read.Problem == PrivateReadProblem::None && got > maxBytes) read.Problem = PrivateReadProblem::TooLarge;
    if (read.Problem == PrivateReadProblem::None) {
      bytes.resize(got);
      read.Bytes = std::move(bytes);
    }
  }
  Close(fd);
  return read;
}

}  // namespace kesmar
