#include "document/range_steps.h"

#include <algorithm>
#include <utility>

namespace kesmar {

void CMoveRangeStep::Shift(CCursorContent& content, std::int32_t from, std::int32_t to) const {
  std::vector<FrameEntry> block = content.Frames.Take(from, count_);
  content.Frames.PutAfter(to - 1, std::move(block));
}

void CDeleteRangeStep::Undo(CCursorContent& content) {
  content.Frames.PutAfter(first_ - 1, std::move(held_));
  held_.clear();
}

std::size_t CDeleteRangeStep::Bytes() const {
  std::size_t bytes = 0;
  for (const FrameEntry& e : held_) bytes += e.Image ? e.Image->PixelBytes() : 0;
  return bytes;
}

void CReverseRangeStep::Reverse(CCursorContent& content) const {
  std::vector<FrameEntry> block = content.Frames.Take(first_, count_);
  std::reverse(block.begin(), block.end());
  content.Frames.PutAfter(first_ - 1, std::move(block));
}

}  // namespace kesmar
