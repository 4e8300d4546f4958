// Leaving nothing behind: what a program removes and ends when it is told to stop (SIGINT,
// SIGTERM, SIGHUP; Ctrl-C or the console closing on Windows), and what it clears up after
// earlier runs that were killed outright.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/owner.h"

namespace kesmar {

// Installs the handlers once: on a stop request every registered converter is ended and
// every registered path removed, then the program ends as the signal says. Also ignores
// SIGXFSZ, so a write beyond the file-size limit fails with an error instead of killing us.
void InstallTerminationCleanup();

// Removes the user's own scratch folders under `root` (when empty: the system's temporary
// folder and PrivateFolderRoot()) whose owner is gone; when one was left in `root` or the
// temporary folder, or the mark of `MarkConvertersStarted` in the system's temporary folder,
// also ends converters whose caller is gone.
void CleanUpAfterEarlierRuns(const std::string& root = {});

// Held while a registered thing is being made, so that a stop request waits until it is
// registered (and cannot miss it).
std::unique_lock<std::recursive_mutex> HoldTermination();

// A file or folder removed (with everything in it) if the program is told to stop while
// this object lives. Removing it in the normal way stays the owner's task.
class RemovedOnTermination {
 public:
  explicit RemovedOnTermination(const std::string& path);
  RemovedOnTermination(const RemovedOnTermination&) = delete;
  RemovedOnTermination& operator=(const RemovedOnTermination&) = delete;
  ~RemovedOnTermination();

 private:
  std::uint64_t id_;
};

// A converter (its process group and every process carrying `mark`) ended if the program is
// told to stop while this object lives.
class EndedOnTermination {
 public:
  EndedOnTermination(std::int64_t pid, const std::string& mark);
  EndedOnTermination(const EndedOnTermination&) = delete;
  EndedOnTermination& operator=(const EndedOnTermination&) = delete;
  ~EndedOnTermination();

 private:
  std::uint64_t id_;
};

// Called as a converter of ours starts: leaves a folder in the system's temporary folder whose
// name says who we are, until we end (a stop request removes it too), so that a later run looks
// for converters whose caller is gone (walks every process) only when one of us was killed
// outright. Made once: a folder made and removed per converter costs about 1 ms on ext4.
void MarkConvertersStarted();

// The environment variable that marks a converter and everything it starts with its caller.
inline constexpr char kConverterMarkVariable[] = "KESMAR_CONVERTER_OF";

// Ends (SIGKILL) every descendant of ours carrying `mark`, reaping those that became our
// children, and returns once none runs (Linux; elsewhere nothing to do).
void EndMarkedDescendants(const std::string& mark);

}  // namespace kesmar
