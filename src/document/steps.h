// The kinds of change the editor's commands make, one class each: a frame moved, frames
// inserted, a frame deleted, a frame's image replaced, the cursor renamed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/step.h"

namespace kesmar {

// Frame `from` becomes frame `to` (both 1..Count); the position follows it.
class CMoveStep : public CStep {
 public:
  CMoveStep(std::int32_t from, std::int32_t to) : from_(from), to_(to) {}
  void Do(CCursorContent& content) override { content.Frames.Move(from_, to_); }
  void Undo(CCursorContent& content) override { content.Frames.Move(to_, from_); }
  std::string Label() const override { return "перемещение кадра"; }
  std::int32_t PositionAfter(std::int32_t) const override { return to_; }
  bool CountColorChange(bool, ColorCounts&) const override { return true; }  // the pixels only move

 private:
  std::int32_t from_, to_;
};

// `images` in order after frame `after` (0: first); the last of them becomes current.
class CInsertStep : public CStep {
 public:
  CInsertStep(std::int32_t after, std::vector<std::unique_ptr<CBitMap>> images);
  void Do(CCursorContent& content) override;
  void Undo(CCursorContent& content) override;
  std::string Label() const override { return count_ == 1 ? "вставку кадра" : "вставку кадров"; }
  std::size_t Bytes() const override;
  std::int32_t PositionAfter(std::int32_t) const override { return after_ + count_; }

 private:
  std::int32_t after_, count_;
  std::vector<std::unique_ptr<CBitMap>> fresh_;  // until first done: the images, still without ids
  std::vector<FrameEntry> held_;                 // while undone
};

// Frame `at` taken out; the frame before it becomes current.
class CDeleteStep : public CStep {
 public:
  explicit CDeleteStep(std::int32_t at) : at_(at) {}
  void Do(CCursorContent& content) override { held_ = content.Frames.Take(at_, 1); }
  void Undo(CCursorContent& content) override;
  std::string Label() const override { return "удаление кадра"; }
  std::size_t Bytes() const override;
  std::int32_t PositionAfter(std::int32_t position) const override { return position - 1; }

 private:
  std::int32_t at_;
  std::vector<FrameEntry> held_;  // while done
};

// The frame with `id` gets `image`, wherever that frame stands when the step is done or undone.
class CReplaceImageStep : public CStep {
 public:
  CReplaceImageStep(FrameId id, std::unique_ptr<CBitMap> image) : id_(id), other_(std::move(image)) {}
  void Do(CCursorContent& content) override { Exchange(content); }
  void Undo(CCursorContent& content) override { Exchange(content); }
  std::string Label() const override { return "замену кадра"; }
  std::size_t Bytes() const override { return other_ ? other_->PixelBytes() : 0; }

 private:
  void Exchange(CCursorContent& content);

  FrameId id_;
  std::unique_ptr<CBitMap> other_;  // the image not in the list
};

// The cursor's name; consecutive keystrokes grow one step (SetAfter).
class CRenameStep : public CStep {
 public:
  CRenameStep(std::string before, std::string after) : before_(std::move(before)), after_(std::move(after)) {}
  void Do(CCursorContent& content) override { content.Name = after_; }
  void Undo(CCursorContent& content) override { content.Name = before_; }
  std::string Label() const override { return "переименование"; }
  bool KeepsPosition() const override { return true; }
  bool CountColorChange(bool, ColorCounts&) const override { return true; }
  // The name typed since: the step now ends there.
  void SetAfter(std::string after) { after_ = std::move(after); }

 private:
  std::string before_, after_;
};

}  // namespace kesmar
