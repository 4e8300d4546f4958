#include "platform/file_io.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "common/paths.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kesmar {
namespace fs = std::filesystem;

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

}  // namespace kesmar
