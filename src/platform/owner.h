// Who made a scratch folder or a temporary, without Qt, so that the file writer (and the
// converter programs with it) can tell its own leftovers from those of a live process.
#pragma once

#include <string>
#include <vector>

namespace kesmar {

// This process as "<pid>-<start time>", unique for as long as the system runs.
std::string OwnerTag();

// True when the process that `OwnerTag()` gave `tag` still runs (a malformed tag counts as alive).
bool OwnerAlive(const std::string& tag);

#ifndef _WIN32
// A small file of /proc, read whole; what could be read when its process ends meanwhile.
std::string ReadSmallFile(const std::string& path);

// The fields of /proc/<pid>/stat after the name: [0] the state, [19] the start time.
std::vector<std::string> StatFields(const std::string& pid);
#endif

}  // namespace kesmar
