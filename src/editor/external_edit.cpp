#include "editor/external_edit.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/paths.h"
#include "platform/files.h"

namespace kesmar {

ExternalEdits::ExternalEdits(std::function<void(const std::string& path)> onSaved, std::chrono::milliseconds quiet)
    : watch_(std::make_unique<FileWatch>(std::move(onSaved), quiet)) {}

ExternalEdits::~ExternalEdits() {
  watch_.reset();
  for (const Edit& edit : edits_) {
    std::error_code ec;
    std::filesystem::remove(PathFromUtf8(edit.Path), ec);
  }
}

std::string ExternalEdits::TempName(int n) { return n <= 1 ? "Temp.bmp" : "Temp" + std::to_string(n) + ".bmp"; }

std::string ExternalEdits::NameFor(FrameId frame) const {
  for (const Edit& edit : edits_) {
    if (edit.Frame == frame && frame != 0) return FileNamePart(edit.Path);
  }
  for (int n = 1;; ++n) {
    const std::string name = TempName(n);
    const bool taken = std::any_of(edits_.begin(), edits_.end(), [&](const Edit& edit) {
      return edit.Frame != 0 && FileNamePart(edit.Path) == name;
    });
    if (!taken) return name;
  }
}

void ExternalEdits::Watch(const std::string& path, FrameId frame) {
  auto it = std::find_if(edits_.begin(), edits_.end(), [&](const Edit& edit) { return edit.Path == path; });
  std::vector<std::uint8_t> bytes = ReadFileBytes(path).value_or(std::vector<std::uint8_t>{});
  if (it == edits_.end()) {
    edits_.push_back({path, frame, std::move(bytes)});
  } else {
    it->Frame = frame;
    it->Known = std::move(bytes);
    watch_->Forget(path);  // from the state just written on
  }
  watch_->Watch(path);
}

std::string ExternalEdits::PathNamed(const std::string& name) const {
  for (const Edit& edit : edits_) {
    if (FileNamePart(edit.Path) == name) return edit.Path;
  }
  return {};
}

void ExternalEdits::BroughtBack(const std::string& path) {
  for (Edit& edit : edits_) {
    if (edit.Path == path) edit.Known = ReadFileBytes(path).value_or(std::vector<std::uint8_t>{});
  }
}

bool ExternalEdits::ChangedUnseen(const std::string& path) const {
  for (const Edit& edit : edits_) {
    if (edit.Path != path || !IsFile(path)) continue;
    return ReadFileBytes(path).value_or(std::vector<std::uint8_t>{}) != edit.Known;
  }
  return false;
}

FrameId ExternalEdits::FrameOf(const std::string& path) const {
  for (const Edit& edit : edits_) {
    if (edit.Path == path) return edit.Frame;
  }
  return 0;
}

void ExternalEdits::ForgetAll() {
  for (Edit& edit : edits_) edit.Frame = 0;
}

std::vector<std::string> ExternalEdits::Files() const {
  std::vector<std::string> files;
  for (const Edit& edit : edits_) files.push_back(edit.Path);
  return files;
}

}  // namespace kesmar
