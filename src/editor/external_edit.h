// Frames handed to the paint program: one file each (Temp.bmp, Temp2.bmp, ...), watched until
// the editor ends, when the files are removed. A saved file is told to the window, which puts
// the picture in place of its frame wherever that frame has moved.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frames/frames.h"
#include "platform/file_watch.h"

namespace kesmar {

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
  // Watches `path`, written for `frame` just now.
  void Watch(const std::string& path, FrameId frame);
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
  std::vector<Edit> edits_;
  std::unique_ptr<FileWatch> watch_;
};

}  // namespace kesmar
