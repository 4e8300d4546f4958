// The kinds of change made to a range of frames at once: a block moved, a block deleted, a
// block put in reverse order. A duplicated block is an insert of copies (CInsertStep).
#pragma once

#include <cstdint>
#include <vector>

#include "document/step.h"

namespace kesmar {

// Frames first .. first + count - 1 move as one block so that the block starts at `to`
// (1 .. Count - count + 1); the position keeps its place in the block.
class CMoveRangeStep : public CStep {
 public:
  CMoveRangeStep(std::int32_t first, std::int32_t count, std::int32_t to) : first_(first), count_(count), to_(to) {}
  void Do(CCursorContent& content) override { Shift(content, first_, to_); }
  void Undo(CCursorContent& content) override { Shift(content, to_, first_); }
  std::string Label() const override { return "перемещение кадров"; }
  std::int32_t PositionAfter(std::int32_t position) const override { return position - first_ + to_; }

 private:
  void Shift(CCursorContent& content, std::int32_t from, std::int32_t to) const;
  std::int32_t first_, count_, to_;
};

// Frames first .. first + count - 1 taken out; the frame before them becomes current.
class CDeleteRangeStep : public CStep {
 public:
  CDeleteRangeStep(std::int32_t first, std::int32_t count) : first_(first), count_(count) {}
  void Do(CCursorContent& content) override { held_ = content.Frames.Take(first_, count_); }
  void Undo(CCursorContent& content) override;
  std::string Label() const override { return "удаление кадров"; }
  std::size_t Bytes() const override;
  std::int32_t PositionAfter(std::int32_t) const override { return first_ - 1; }

 private:
  std::int32_t first_, count_;
  std::vector<FrameEntry> held_;  // while done
};

// Frames first .. first + count - 1 in reverse order; the current frame is followed.
class CReverseRangeStep : public CStep {
 public:
  CReverseRangeStep(std::int32_t first, std::int32_t count) : first_(first), count_(count) {}
  void Do(CCursorContent& content) override { Reverse(content); }
  void Undo(CCursorContent& content) override { Reverse(content); }
  std::string Label() const override { return "обратный порядок кадров"; }
  std::int32_t PositionAfter(std::int32_t position) const override {
    const std::int32_t last = first_ + count_ - 1;
    return position >= first_ && position <= last ? first_ + last - position : position;
  }

 private:
  void Reverse(CCursorContent& content) const;
  std::int32_t first_, count_;
};

}  // namespace kesmar
