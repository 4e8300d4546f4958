// Looking for processes a test started: through /proc on Linux, by handle on Windows (where
// "/proc" would reach the host's processes under wine, with other numbers).
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kesmar::test {

// True when no process `pid` is alive (gone, or only a zombie waiting to be reaped).
inline bool ProcessGone(const std::string& pid) {
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(pid)));
  if (process == nullptr) return true;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
#else
  std::ifstream stat("/proc/" + pid + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  const auto paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z' ||
         line[paren + 2] == 'X';
#endif
}

// A killed process takes a moment to die: true once `pid` is gone, within a generous bound.
inline bool EndsSoon(const std::string& pid) {
  for (int i = 0; i < 500 && !ProcessGone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ProcessGone(pid);
}

}  // namespace kesmar::test
