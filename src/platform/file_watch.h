// Watching files that another program saves: each change is told once the file has been quiet
// for a while with the same size and time, so a save in progress is never read half-written.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kesmar {

class FileWatch {
 public:
  using Settled = std::function<void(const std::string& path)>;

  // `onSettled` runs on the message loop for a watched file that changed and has since stayed
  // the same for `quiet`.
  explicit FileWatch(Settled onSettled, std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Starts watching `path` (a file that exists), from its present state on. Programs that save
  // by writing a new file and renaming it over the old one are followed too.
  void Watch(const std::string& path);
  // Stops watching `path`.
  void Forget(const std::string& path);
  // The files watched, in the order they were added.
  std::vector<std::string> Paths() const;

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace kesmar
