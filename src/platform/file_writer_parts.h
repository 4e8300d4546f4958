// What the writers of both systems share: temporary names and their tracking for the stop
// handling, the causes a refusal tells, links followed. Only for kesmar_file_io's own files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>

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

// Held while a temporary is made and registered, so that a stop request sees it or none.
std::unique_lock<std::recursive_mutex> HoldTracking();

// The reason told for a system error number.
std::string Cause(int error);

inline WriteOutcome Refused(std::string reason, bool existed = false) { return {false, existed, std::move(reason)}; }

// Follows symbolic links, each relative to the folder of the link, up to a sane depth.
std::filesystem::path FollowLinks(std::filesystem::path path);

// A producer that hands over `pieces` as they are.
Producer PiecesOf(std::span<const std::span<const std::uint8_t>> pieces);

}  // namespace kesmar::file_writer
