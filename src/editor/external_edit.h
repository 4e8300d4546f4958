// Frames handed to the paint program: one file each (Temp.bmp, Temp2.bmp, ...) in a private
// folder of the user's own, watched until the editor ends, when the folder goes with them. A
// saved file is told to the window, which puts the picture in place of its frame wherever that
// frame has moved.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frames/frames.h"
#include "platform/file_io.h"
#include "platform/file_watch.h"
#include "platform/private_files.h"

namespace kesmar {

class ScratchFolder;

// The most an edit file is read to: a 32 x 32 picture in any format a paint program saves is
// far smaller, so a larger file is refused unread.
inline constexpr std::size_t kMaxEditFileBytes = std::size_t{4} << 20;

class ExternalEdits {
 public:
  // `onSaved` runs on the message loop when a handed-out file has been saved and is quiet.
  ExternalEdits(std::function<void(const std::string& path)> onSaved, std::chrono::milliseconds quiet);
  ~ExternalEdits();
  ExternalEdits(const ExternalEdits&) = delete;
  ExternalEdits& operator=(const ExternalEdits&) = delete;

  // File name for an edit of `frame`: the one it has while its file is watched, else the first
  // of Temp.bmp, Temp2.bmp, ... that no other watched frame has.
  std::string NameFor(FrameId frame) const;
  // The folder the files go to, with its separator: made (mode 0700) at the first call, under
  // PrivateFolderRoot(); "" when it cannot be made.
  std::string Folder();
  // Writes `bytes` for `frame` to `path` (in Folder()) as a new private file and watches it. A
  // file handed out before is replaced; any other regular file there only with `replaceOther`
  // (else Existed).
  WriteOutcome HandOut(const std::string& path, FrameId frame, std::span<const std::uint8_t> bytes, bool replaceOther);
  // The watched `path` read for its picture: its bytes when it is the user's own regular file of
  // at most kMaxEditFileBytes.
  static PrivateRead ReadBack(const std::string& path);
  // The frame `path` was written for; 0 when it has gone since.
  FrameId FrameOf(const std::string& path) const;
  // The path of the watched file named `name`, "" when none is.
  std::string PathNamed(const std::string& name) const;
  // `path` came back into the cursor as it is now (a save taken, or inserted by hand).
  void BroughtBack(const std::string& path);
  // True when the watched `path` holds other bytes than it was written with or brought back.
  bool ChangedUnseen(const std::string& path) const;
  // Every frame has gone (Open, New).
  void ForgetAll();
  // The watched files, in the order they were handed out.
  std::vector<std::string> Files() const;

  // The file name for the n-th edit file (1: Temp.bmp, 2: Temp2.bmp, ...).
  static std::string TempName(int n);

 private:
  struct Edit {
    std::string Path;
    FrameId Frame;
    std::vector<std::uint8_t> Known;  // the bytes as written or last brought back
  };
  // Watches `path`, written for `frame` just now with `bytes`.
  void Watch(const std::string& path, FrameId frame, std::vector<std::uint8_t> bytes);

  std::vector<Edit> edits_;
  std::unique_ptr<ScratchFolder> folder_;
  std::unique_ptr<FileWatch> watch_;
};

}  // namespace kesmar
