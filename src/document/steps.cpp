#include "document/steps.h"

#include <utility>

namespace kesmar {

namespace {
std::size_t BytesOf(const std::vector<FrameEntry>& entries) {
  std::size_t bytes = 0;
  for (const FrameEntry& e : entries) bytes += e.Image ? e.Image->PixelBytes() : 0;
  return bytes;
}
}  // namespace

CInsertStep::CInsertStep(std::int32_t after, std::vector<std::unique_ptr<CBitMap>> images)
    : after_(after), count_(static_cast<std::int32_t>(images.size())), fresh_(std::move(images)) {}

void CInsertStep::Do(CCursorContent& content) {
  if (!fresh_.empty()) {
    content.Frames.InsertAfter(after_, std::move(fresh_));
    fresh_.clear();
  } else {
    content.Frames.PutAfter(after_, std::move(held_));
    held_.clear();
  }
}

void CInsertStep::Undo(CCursorContent& content) { held_ = content.Frames.Take(after_ + 1, count_); }

std::size_t CInsertStep::Bytes() const {
  std::size_t bytes = BytesOf(held_);
  for (const auto& image : fresh_) bytes += image ? image->PixelBytes() : 0;
  return bytes;
}

void CDeleteStep::Undo(CCursorContent& content) {
  content.Frames.PutAfter(at_ - 1, std::move(held_));
  held_.clear();
}

std::size_t CDeleteStep::Bytes() const { return BytesOf(held_); }

void CReplaceImageStep::Exchange(CCursorContent& content) {
  other_ = content.Frames.ReplaceImage(content.Frames.IndexOf(id_), std::move(other_));
}

}  // namespace kesmar
