// Starting other programs without a shell, and where our own executable lies.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace kesmar {

// A program started hidden, owned by this object; it is ended when the object ends.
class ChildProcess {
 public:
  ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts `program` with `args`, each reaching it as one argument unchanged, in the folder
  // `workingDir` (empty: ours), with no window; its standard error goes to the file
  // `errorFile` (empty: nowhere). False when it could not be started.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir = {},
             const std::string& errorFile = {});

  // Blocks (without spinning) until the program has ended or `slice` is over; true once ended.
  bool WaitForEnd(std::chrono::milliseconds slice);

  // Ends the program and whatever it started in its process group, and waits until it is gone.
  void Kill();

  // True when it ended by itself with a normal exit (any exit code).
  bool ExitedNormally() const;
  // The code it exited with; meaningful only when ExitedNormally().
  int ExitCode() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// How a detached program's window first appears (Windows only; elsewhere it is the program's choice).
enum class WindowMode { Normal, Minimised };

// Starts `program` with `args` and lets it run on its own; false when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   WindowMode mode = WindowMode::Normal);

// Folder of the running executable (links resolved), with its separator.
std::string ExecutableDir();

// Full path of `name` found on the PATH, or "" when it is not there.
std::string FindProgram(const std::string& name);

// True when `path` is absolute and names a regular file this user may run as a program (on
// Windows an ".exe": a batch file would go through the command interpreter).
bool IsProgramFile(const std::string& path);

}  // namespace kesmar
