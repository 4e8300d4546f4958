#include "editor/external_edit.h"

#include <algorithm>

#include "common/paths.h"
#include "platform/files.h"
#include "platform/private_files.h"

namespace kesmar {

ExternalEdits::ExternalEdits(std::function<void(const std::string& path)> onSaved, std::chrono::milliseconds quiet)
    : watch_(std::make_unique<FileWatch>(std::move(onSaved), quiet)) {}

ExternalEdits::~ExternalEdits() {
  watch_.reset();
  folder_.reset();  // with every file in it
}

std::string ExternalEdits::Folder() {
  if (!folder_ || !folder_->IsValid()) folder_ = std::make_unique<ScratchFolder>(PrivateFolderRoot());
  return folder_->Path();
}

PrivateRead ExternalEdits::ReadBack(const std::string& path) { return ReadPrivateFile(path, kMaxEditFileBytes); }

WriteOutcome ExternalEdits::HandOut(const std::string& path, FrameId frame, std::span<const std::uint8_t> bytes,
                                    bool replaceOther) {
  const bool ours = std::any_of(edits_.begin(), edits_.end(), [&](const Edit& edit) { return edit.Path == path; });
  WriteOutcome written = WritePrivateFile(path, bytes, ours || replaceOther);
  if (written) Watch(path, frame, {bytes.begin(), bytes.end()});
  return written;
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

void ExternalEdits::Watch(const std::string& path, FrameId frame, std::vector<std::uint8_t> bytes) {
  auto it = std::find_if(edits_.begin(), edits_.end(), [&](const Edit& edit) { return edit.Path == path; });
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
    if (edit.Path == path) edit.Known = ReadBack(path).Bytes.value_or(std::vector<std::uint8_t>{});
  }
}

bool ExternalEdits::ChangedUnseen(const std::string& path) const {
  for (const Edit& edit : edits_) {
    if (edit.Path != path) continue;
    const PrivateRead now = ReadBack(path);
    if (now.Problem == PrivateReadProblem::Missing) return false;
    return now.Bytes != edit.Known;  // something else in its place counts as a change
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
