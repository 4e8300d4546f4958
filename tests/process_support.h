// Looking for processes a test started: through /proc on Linux, by handle on Windows (where
// "/proc" would reach the host's processes under wine, with other numbers).
// A process is logged as "<id>:<start>" (see ProcessEntry): ids are reused, quickly under
// wine, and a later process that got the same id must not pass for the logged one.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kesmar::test {

// What the system tells of process `pid`: alive (not ended, not a zombie) and when it
// started (empty when it cannot tell).
struct ProcessState {
  bool Alive = false;
  std::string Start;
};

// The state of process `pid` now. The start is Linux's clock ticks after boot (/proc stat
// field 22) or Windows' creation time: it stays while the process lives and differs for a
// later process given the same id.
inline ProcessState StateOf(const std::string& pid) {
  ProcessState state;
#ifdef _WIN32
  DWORD id = 0;
  try {
    id = static_cast<DWORD>(std::stoul(pid));
  } catch (...) {
    return state;
  }
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process == nullptr) return state;
  state.Alive = WaitForSingleObject(process, 0) != WAIT_OBJECT_0;
  FILETIME created, exited, kernel, user;
  if (state.Alive && GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    state.Start = std::to_string((std::uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime);
  }
  CloseHandle(process);
#else
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return state;
  std::ifstream stat("/proc/" + pid + "/stat");
  if (!stat) return state;
  std::string line;
  std::getline(stat, line);
  // "pid (name) state ppid ...": the name may hold blanks, so read after its last ")".
  const auto paren = line.rfind(')');
  if (paren == std::string::npos) return state;
  std::istringstream fields(line.substr(paren + 1));
  std::string field;
  fields >> field;  // field 3, the state
  state.Alive = !field.empty() && field != "Z" && field != "X";
  for (int n = 4; n <= 22 && fields >> field; ++n) {
    if (n == 22) state.Start = field;
  }
#endif
  return state;
}

// The entry that names the live process `pid` in a log: "<id>:<start>".
inline std::string ProcessEntry(long long pid) {
  const std::string id = std::to_string(pid);
  return id + ":" + StateOf(id).Start;
}

// The process id of a logged entry ("<id>:<start>", or the id alone).
inline std::string EntryId(const std::string& entry) { return entry.substr(0, entry.find(':')); }

// True when the process `entry` names is not alive: gone, only a zombie waiting to be reaped,
// or its id now belongs to a process that started at another time. An entry of the id alone
// is looked up by number.
inline bool ProcessGone(const std::string& entry) {
  const auto colon = entry.find(':');
  const ProcessState now = StateOf(entry.substr(0, colon));
  if (!now.Alive) return true;
  const std::string logged = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
  return !logged.empty() && !now.Start.empty() && logged != now.Start;
}

// A killed process takes a moment to die: true once `entry` is gone, within a generous bound.
inline bool EndsSoon(const std::string& entry) {
  for (int i = 0; i < 500 && !ProcessGone(entry); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ProcessGone(entry);
}

}  // namespace kesmar::test
