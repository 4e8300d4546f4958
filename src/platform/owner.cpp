#include "platform/owner.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kesmar {

namespace {
bool IsNumber(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }
}  // namespace

#ifndef _WIN32
std::string ReadSmallFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, std::size_t(got));
  }
  ::close(fd);
  return text;
}

std::vector<std::string> StatFields(const std::string& pid) {
  const std::string line = ReadSmallFile("/proc/" + pid + "/stat");
  std::vector<std::string> fields;
  const auto paren = line.rfind(')');
  if (paren == std::string::npos) return fields;
  std::string field;
  for (std::size_t i = paren + 2; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += line[i];
    }
  }
  return fields;
}
#endif

std::string OwnerTag() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string((std::uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime);
#else
  static const std::string tag = [] {
    const std::string pid = std::to_string(getpid());
    const auto fields = StatFields(pid);
    return pid + "-" + (fields.size() > 19 ? fields[19] : std::string("0"));
  }();
  return tag;
#endif
}

bool OwnerAlive(const std::string& tag) {
  const auto dash = tag.find('-');
  if (dash == std::string::npos) return true;
  const std::string pid = tag.substr(0, dash);
  const std::string start = tag.substr(dash + 1);
  if (!IsNumber(pid) || !IsNumber(start)) return true;
#ifdef _WIN32
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(std::stoul(pid)));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  FILETIME created, exited, kernel, user;
  DWORD code = 0;
  const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE &&
                     GetProcessTimes(process, &created, &exited, &kernel, &user) &&
                     std::to_string((std::uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime) == start;
  CloseHandle(process);
  return alive;
#else
  const auto fields = StatFields(pid);
  return fields.size() > 19 && fields[0] != "Z" && fields[0] != "X" && fields[19] == start;
#endif
}

}  // namespace kesmar
