// Looking for processes a test started, through /proc (Linux).
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace kesmar::test {

// True when no process `pid` is alive (gone, or only a zombie waiting to be reaped).
inline bool ProcessGone(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  const auto paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z' ||
         line[paren + 2] == 'X';
}

// A killed process takes a moment to die: true once `pid` is gone, within a generous bound.
inline bool EndsSoon(const std::string& pid) {
  for (int i = 0; i < 500 && !ProcessGone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ProcessGone(pid);
}

}  // namespace kesmar::test
