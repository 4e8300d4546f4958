// Temporary names of the writer, their tracking for the stop handling, and the sweep of those
// that runs killed outright left behind.
#include <atomic>
#include <filesystem>
#include <random>
#include <system_error>

#include "common/paths.h"
#include "platform/file_io.h"
#include "platform/file_writer_parts.h"
#include "platform/owner.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kesmar {
namespace fs = std::filesystem;

namespace {

constexpr char kTempPrefix[] = ".kesmar-";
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

}  // namespace

namespace file_writer {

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

Tracked::~Tracked() {
  if (Key != 0 && Tracking().Drop) {
    auto hold = HoldTracking();
    Tracking().Drop(Key);
  }
}

void Tracked::Add(const std::string& path) {
  if (Key == 0 && Tracking().Add) Key = Tracking().Add(path);
}

std::unique_lock<std::recursive_mutex> HoldTracking() {
  return Tracking().Hold ? Tracking().Hold() : std::unique_lock<std::recursive_mutex>();
}

}  // namespace file_writer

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

}  // namespace kesmar
