#include "platform/termination.h"

#include <QDir>
#include <QString>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "platform/file_io.h"
#include "platform/native_names.h"
#include "platform/owner.h"
#include "platform/private_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kesmar {

namespace {

namespace fs = std::filesystem;

constexpr char kScratchPrefix[] = "kesmar-";

// What a stop request removes and ends.
struct Registry {
  std::recursive_mutex mutex;
  std::uint64_t next = 1;
  std::map<std::uint64_t, std::string> paths;
  std::map<std::uint64_t, std::pair<std::int64_t, std::string>> converters;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

#ifndef _WIN32
bool IsNumber(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::istringstream list(ReadSmallFile(task.path().string() + "/children"));
    for (pid_t child; list >> child;) children.push_back(child);
  }
  return children;
}

// The value of the converter mark in a process's environment ("" when it has none).
std::string MarkOf(pid_t pid) {
  const std::string environ = ReadSmallFile("/proc/" + std::to_string(pid) + "/environ");
  const std::string key = std::string(kConverterMarkVariable) + "=";
  for (std::size_t at = 0; at < environ.size();) {
    const std::size_t end = std::min(environ.find('\0', at), environ.size());
    if (environ.compare(at, key.size(), key) == 0) return environ.substr(at + key.size(), end - at - key.size());
    at = end + 1;
  }
  return {};
}

void AddDescendants(pid_t pid, std::set<pid_t>& out) {
  for (pid_t child : ChildrenOf(pid)) {
    if (out.insert(child).second) AddDescendants(child, out);
  }
}

// Our descendants that carry `mark`, with everything below them.
std::set<pid_t> MarkedDescendants(const std::string& mark) {
  std::set<pid_t> found;
  std::set<pid_t> all;
  AddDescendants(getpid(), all);
  for (pid_t pid : all) {
    if (!found.count(pid) && MarkOf(pid) == mark) {
      found.insert(pid);
      AddDescendants(pid, found);
    }
  }
  return found;
}
#endif

void EndConverter(std::int64_t pid, const std::string& mark) {
#ifdef _WIN32
  // Their job objects end them when our handles close with us.
  (void)pid;
  (void)mark;
#else
  // Marked ones first, while the converter still holds them as its children; then its group.
  EndMarkedDescendants(mark);
  if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
  EndMarkedDescendants(mark);
#endif
}

// Ends every converter and removes every registered path; the caller then ends the program.
void CleanUpNow() {
  Registry& r = TheRegistry();
  r.mutex.lock();  // kept: nothing is made or removed any more
  for (const auto& [id, converter] : r.converters) EndConverter(converter.first, converter.second);
  for (const auto& [id, path] : r.paths) {
    std::error_code ec;
    fs::remove_all(PathFromUtf8(path), ec);
  }
}

#ifdef _WIN32
BOOL WINAPI OnConsoleStop(DWORD) {
  CleanUpNow();
  ExitProcess(0xC000013A);  // what Windows reports for a program ended by Ctrl-C
  return TRUE;
}
#else
int stopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int sig) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  (void)!write(stopPipe[1], &byte, 1);
  errno = saved;
}

// Waits for a stop request outside the signal handler, where cleaning up is safe.
void WatchStopRequests() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = read(stopPipe[0], &byte, 1);
    if (got == 1) break;
    if (got < 0 && errno == EINTR) continue;
    return;  // the pipe is gone: nothing can ask any more
  }
  const int sig = byte;
  CleanUpNow();
  // Ends as the signal says, so whoever started us sees why.
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}
#endif

}  // namespace

void InstallTerminationCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The writer's temporaries are removed on a stop request like any registered path.
    TrackTemporaries({HoldTermination,
                      [](const std::string& path) {
                        auto lock = HoldTermination();
                        const std::uint64_t id = TheRegistry().next++;
                        TheRegistry().paths[id] = path;
                        return id;
                      },
                      [](std::uint64_t id) {
                        auto lock = HoldTermination();
                        TheRegistry().paths.erase(id);
                      }});
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleStop, TRUE);
#else
    signal(SIGXFSZ, SIG_IGN);
    if (pipe2(stopPipe, O_CLOEXEC) != 0) return;
    std::thread(WatchStopRequests).detach();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
#endif
  });
}

namespace {
// Removes the user's own scratch folders in `parent` whose owner is gone.
void RemoveStaleScratchFolders(const fs::path& parent) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(parent, ec)) {
    const std::string name = Utf8FromPath(entry.path().filename());
    if (name.rfind(kScratchPrefix, 0) != 0) continue;
    const std::string rest = name.substr(sizeof kScratchPrefix - 1);
    const auto last = rest.rfind('-');
    if (last == std::string::npos || rest.find('-') == last) continue;  // not one with an owner
    std::error_code statError;
    if (!fs::is_directory(fs::symlink_status(entry.path(), statError))) continue;
#ifndef _WIN32
    struct stat info {};
    if (lstat(entry.path().c_str(), &info) != 0 || info.st_uid != geteuid()) continue;
#endif
    if (OwnerAlive(rest.substr(0, last))) continue;
    std::error_code removeError;
    fs::remove_all(entry.path(), removeError);
  }
}
}  // namespace

void CleanUpAfterEarlierRuns(const std::string& root) {
  RemoveStaleScratchFolders(root.empty() ? NativePathOf(QDir::tempPath()) : PathFromUtf8(root));
  // The private folders of the external edit's files.
  const std::string runtime = PrivateFolderRoot();
  if (root.empty() && !runtime.empty()) RemoveStaleScratchFolders(PathFromUtf8(runtime));
  std::error_code ec;
#ifndef _WIN32
  // Converters whose caller was killed outright (and so could not end them).
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (!IsNumber(pid)) continue;
    struct stat owner {};
    if (stat(entry.path().c_str(), &owner) != 0 || owner.st_uid != geteuid()) continue;  // the user's own only
    const std::string mark = MarkOf(pid_t(std::stol(pid)));
    const auto dot = mark.rfind('.');
    if (mark.empty() || dot == std::string::npos) continue;
    if (!OwnerAlive(mark.substr(0, dot))) ::kill(pid_t(std::stol(pid)), SIGKILL);
  }
#endif
}

void EndMarkedDescendants(const std::string& mark) {
#ifdef _WIN32
  (void)mark;
#else
  if (mark.empty()) return;
  std::set<pid_t> ended;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Rounds, because one may start another between our look and our kill, or move from a
  // dying parent to us while we look; done after two rounds that found nothing.
  int quiet = 0;
  for (;;) {
    const std::set<pid_t> found = MarkedDescendants(mark);
    for (pid_t pid : found) {
      if (ended.insert(pid).second) ::kill(pid, SIGKILL);
    }
    // Those that became our children (we are their subreaper) are ours to reap.
    for (auto it = ended.begin(); it != ended.end();) {
      int status = 0;
      const pid_t r = waitpid(*it, &status, WNOHANG);
      const bool notOurs = r < 0 && errno == ECHILD;
      const auto fields = StatFields(std::to_string(*it));
      if (r == *it || (notOurs && (fields.empty() || fields[0] == "X"))) {
        it = ended.erase(it);
      } else {
        ++it;
      }
    }
    quiet = found.empty() ? quiet + 1 : 0;
    if ((quiet >= 2 && ended.empty()) || std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
#endif
}

std::unique_lock<std::recursive_mutex> HoldTermination() {
  return std::unique_lock<std::recursive_mutex>(TheRegistry().mutex);
}

RemovedOnTermination::RemovedOnTermination(const std::string& path) {
  auto lock = HoldTermination();
  id_ = TheRegistry().next++;
  TheRegistry().paths[id_] = path;
}

RemovedOnTermination::~RemovedOnTermination() {
  auto lock = HoldTermination();
  TheRegistry().paths.erase(id_);
}

EndedOnTermination::EndedOnTermination(std::int64_t pid, const std::string& mark) {
  auto lock = HoldTermination();
  id_ = TheRegistry().next++;
  TheRegistry().converters[id_] = {pid, mark};
}

EndedOnTermination::~EndedOnTermination() {
  auto lock = HoldTermination();
  TheRegistry().converters.erase(id_);
}

}  // namespace kesmar
