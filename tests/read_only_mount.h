// A folder that refuses writes to everyone, root included, for the cases about unwritable
// folders: folder permissions do not stop root, a read-only mount does. The folder is bound
// read-only onto itself in a mount namespace of this test process alone.
#pragma once

#include <filesystem>

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

namespace kesmar::test {

class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const std::filesystem::path& folder) : folder_(folder) {
#ifdef __linux__
    const char* path = folder_.c_str();
    // Private first, so that the mounts below never reach the rest of the system.
    active_ = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              mount(path, path, nullptr, MS_BIND, nullptr) == 0;
    if (active_ && mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      umount2(path, MNT_DETACH);
      active_ = false;
    }
#endif
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
  ~ReadOnlyMount() {
#ifdef __linux__
    if (active_) umount2(folder_.c_str(), MNT_DETACH);
#endif
  }

  // False when the system let no mount be made (no right to); the folder is then unchanged.
  bool Active() const { return active_; }

 private:
  std::filesystem::path folder_;
  bool active_ = false;
};

}  // namespace kesmar::test
