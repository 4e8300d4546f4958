#include "frames/frames.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kesmar {

CBitMap* CFrames::Find(std::int32_t p) const { return Holds(p) ? entries_[Slot(p)].Image.get() : nullptr; }

FrameId CFrames::IdAt(std::int32_t p) const { return Holds(p) ? entries_[Slot(p)].Id : 0; }

std::int32_t CFrames::IndexOf(FrameId id) const {
  if (id == 0) return 0;
  const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const FrameEntry& e) { return e.Id == id; });
  return it == entries_.end() ? 0 : static_cast<std::int32_t>(it - entries_.begin()) + 1;
}

void CFrames::InsertAfter(std::int32_t p, std::unique_ptr<CBitMap> image) {
  const std::int32_t at = std::clamp(p, 0, Count());
  entries_.insert(entries_.begin() + at, FrameEntry{std::move(image), nextId_++});
}

void CFrames::InsertAfter(std::int32_t p, std::vector<std::unique_ptr<CBitMap>> images) {
  std::vector<FrameEntry> entries;
  entries.reserve(images.size());
  for (auto& image : images) entries.push_back(FrameEntry{std::move(image), nextId_++});
  PutAfter(p, std::move(entries));
}

void CFrames::Append(std::vector<std::unique_ptr<CBitMap>> images) {
  entries_.reserve(entries_.size() + images.size());
  for (auto& image : images) entries_.push_back(FrameEntry{std::move(image), nextId_++});
}

void CFrames::DeleteAt(std::int32_t p) {
  if (Holds(p)) entries_.erase(entries_.begin() + Slot(p));
}

void CFrames::SwapWithPrevious(std::int32_t p) {
  if (p >= 2 && p <= Count()) std::swap(entries_[Slot(p - 1)], entries_[Slot(p)]);
}

void CFrames::SwapWithNext(std::int32_t p) {
  if (p >= 1 && p < Count()) std::swap(entries_[Slot(p)], entries_[Slot(p + 1)]);
}

std::vector<FrameEntry> CFrames::Take(std::int32_t p, std::int32_t n) {
  if (n <= 0 || !Holds(p) || std::int64_t{p} + n - 1 > Count()) return {};
  const auto first = entries_.begin() + Slot(p);
  std::vector<FrameEntry> taken(std::make_move_iterator(first), std::make_move_iterator(first + n));
  entries_.erase(first, first + n);
  return taken;
}

void CFrames::PutAfter(std::int32_t p, std::vector<FrameEntry> entries) {
  const std::int32_t at = std::clamp(p, 0, Count());
  entries_.insert(entries_.begin() + at, std::make_move_iterator(entries.begin()),
                  std::make_move_iterator(entries.end()));
}

void CFrames::Move(std::int32_t from, std::int32_t to) {
  if (!Holds(from) || !Holds(to) || from == to) return;
  const auto a = entries_.begin() + Slot(from);
  const auto b = entries_.begin() + Slot(to);
  if (from < to) {
    std::rotate(a, a + 1, b + 1);
  } else {
    std::rotate(b, a, a + 1);
  }
}

std::unique_ptr<CBitMap> CFrames::ReplaceImage(std::int32_t p, std::unique_ptr<CBitMap> image) {
  if (!Holds(p)) return image;
  std::swap(entries_[Slot(p)].Image, image);
  return image;
}

}  // namespace kesmar
