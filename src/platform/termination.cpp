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
#include <poll.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kesmar {

namespace {

namespace fs = std::filesystem;

constexpr char kScratchPrefix[] = "kesmar-";
// The name's end of the mark of running converters, after the scratch prefix and the owner's tag.
constexpr char kRunningSuffix[] = "-converters";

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

// Through syscall: this glibc's <sys/pidfd.h> declares them without C linkage.
int PidfdOpen(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }
int PidfdKill(int fd) { return int(::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0)); }

// Kills `pids` and waits until each has ended, reaping those that are our children (we are
// their subreaper), or until `until`.
void EndAndReap(const std::set<pid_t>& pids, std::chrono::steady_clock::time_point until) {
  // A pidfd holds the process itself, so the signal cannot reach another that took its pid,
  // and it is readable once the process has ended: no polling.
  std::vector<pollfd> ending;
  std::vector<pid_t> ended, withoutPidfd;
  for (pid_t pid : pids) {
    const int fd = PidfdOpen(pid);
    if (fd >= 0) {
      if (PidfdKill(fd) == 0 || errno != ESRCH) {
        ending.push_back({fd, POLLIN, 0});
        ended.push_back(pid);
      } else {
        ::close(fd);
      }
    } else if (errno != ESRCH && ::kill(pid, SIGKILL) == 0) {
      withoutPidfd.push_back(pid);
    }
  }
  while (!ending.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const int ready = ::poll(ending.data(), nfds_t(ending.size()), int(left.count()) + 1);
    if (ready < 0 && errno != EINTR) break;
    for (auto it = ending.begin(); it != ending.end();) {
      if (it->revents != 0) {
        ::close(it->fd);
        it = ending.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const pollfd& still : ending) ::close(still.fd);
  // All have ended, so those whose parent we killed have become ours by now.
  int status = 0;
  for (pid_t pid : ended) ::waitpid(pid, &status, WNOHANG);
  // A system without pidfds: our own children are waited for (killed, they end at once).
  for (pid_t pid : withoutPidfd) ::waitpid(pid, &status, 0);
}

// Ends the user's processes that carry a converter mark whose caller is gone.
void EndOrphanedConverters() {
  std::error_code ec;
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
}
#endif

// The user's own scratch folders (and marks) in `parent` whose owner is gone.
std::vector<fs::path> StaleScratchFolders(const fs::path& parent) {
  std::vector<fs::path> stale;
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
    if (!OwnerAlive(rest.substr(0, last))) stale.push_back(entry.path());
  }
  return stale;
}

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

void CleanUpAfterEarlierRuns(const std::string& root) {
  const fs::path temp = NativePathOf(QDir::tempPath());
  const fs::path parent = root.empty() ? temp : PathFromUtf8(root);
  std::vector<fs::path> stale = StaleScratchFolders(parent);
  bool killedRun = !stale.empty();
  // The private folders of the external edit's files.
  if (const std::string runtime = PrivateFolderRoot(); root.empty() && !runtime.empty()) {
    for (const fs::path& left : StaleScratchFolders(PathFromUtf8(runtime))) stale.push_back(left);
  }
  if (!killedRun && parent != temp) {
    for (const fs::path& left : StaleScratchFolders(temp)) {
      if (Utf8FromPath(left.filename()).ends_with(kRunningSuffix)) {
        killedRun = true;
        stale.push_back(left);
      }
    }
  }
#ifndef _WIN32
  // Converters whose caller was killed outright (and so could not end them); before the
  // folders go, so that a run killed while it looks leaves the sign for the next.
  if (killedRun) EndOrphanedConverters();
#endif
  for (const fs::path& folder : stale) {
    std::error_code removeError;
    fs::remove_all(folder, removeError);
  }
}

void MarkConvertersStarted() {
  struct Mark {
    Mark() {
      auto lock = HoldTermination();
      const fs::path path = NativePathOf(QDir::tempPath()) / (kScratchPrefix + OwnerTag() + kRunningSuffix);
      std::error_code ec;
      if (!fs::create_directory(path, ec) && ec) return;
      made = Utf8FromPath(path);
      onStop = std::make_unique<RemovedOnTermination>(made);
    }
    ~Mark() {
      if (made.empty()) return;
      std::error_code ec;
      fs::remove(PathFromUtf8(made), ec);
    }
    std::string made;
    std::unique_ptr<RemovedOnTermination> onStop;
  };
  // Made after the registry, so it goes before it at the end.
  static Mark mark;
}

void EndMarkedDescendants(const std::string& mark) {
#ifdef _WIN32
  (void)mark;
#else
  if (mark.empty()) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Rounds, because one may start another between our look and our kill, or move from a
  // parent that ends by itself to us while we look; done after two rounds in a row that found
  // nothing, each after the ones ended before it are gone.
  for (int quiet = 0; quiet < 2 && std::chrono::steady_clock::now() < until;) {
    const std::set<pid_t> found = MarkedDescendants(mark);
    quiet = found.empty() ? quiet + 1 : 0;
    EndAndReap(found, until);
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
