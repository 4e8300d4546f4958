// CFrames: the cursor's frames in display order, each an owned image with an id that stays
// with it through moves and replacements. Positions are 1-based; 0 stands before the first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/bitmap.h"

namespace kesmar {

// Names one frame of one list for as long as it lives; 0 names none.
using FrameId = std::uint64_t;

// A frame taken out of a list, to be put back later with the same id.
struct FrameEntry {
  std::unique_ptr<CBitMap> Image;
  FrameId Id = 0;
};

class CFrames {
 public:
  CFrames() = default;
  CFrames(CFrames&&) noexcept = default;
  CFrames& operator=(CFrames&&) noexcept = default;
  CFrames(const CFrames&) = delete;
  CFrames& operator=(const CFrames&) = delete;
  ~CFrames() = default;

  // Number of frames.
  std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }

  // Destroys every frame.
  void Clear() { entries_.clear(); }
  // The image of frame p (lent, not handed over), or null outside 1..Count; constant time.
  CBitMap* Find(std::int32_t p) const;
  // The id of frame p, or 0 outside 1..Count.
  FrameId IdAt(std::int32_t p) const;
  // The position of the frame with `id`, or 0 when no frame has it.
  std::int32_t IndexOf(FrameId id) const;
  // The same, looked for at `hint` first: constant time when it is there (a walk over ids in
  // the frames' order passes the position after the last one found).
  std::int32_t IndexOf(FrameId id, std::int32_t hint) const { return IdAt(hint) == id && id != 0 ? hint : IndexOf(id); }

  // Puts `image` right after frame p; p = 0 (or below) puts it first, p > Count appends.
  void InsertAfter(std::int32_t p, std::unique_ptr<CBitMap> image);
  // Puts all `images` in order right after frame p (clamped as above), each with a new id.
  void InsertAfter(std::int32_t p, std::vector<std::unique_ptr<CBitMap>> images);
  // Appends all `images` in order, each with a new id.
  void Append(std::vector<std::unique_ptr<CBitMap>> images);
  // Removes frame p and destroys its image; nothing outside 1..Count.
  void DeleteAt(std::int32_t p);
  // Exchanges frames p - 1 and p; nothing unless 2 <= p <= Count.
  void SwapWithPrevious(std::int32_t p);
  // Exchanges frames p and p + 1; nothing unless 1 <= p < Count.
  void SwapWithNext(std::int32_t p);

  // Takes frames p .. p + n - 1 out and hands them over with their ids; nothing unless that
  // whole run lies in 1..Count.
  std::vector<FrameEntry> Take(std::int32_t p, std::int32_t n);
  // Puts `entries` back in order after frame p (clamped as InsertAfter), keeping their ids.
  void PutAfter(std::int32_t p, std::vector<FrameEntry> entries);
  // Moves frame `from` so that it becomes frame `to`; nothing unless both lie in 1..Count.
  void Move(std::int32_t from, std::int32_t to);
  // Puts `image` in place of frame p's image, keeping its id, and hands the old one back;
  // outside 1..Count nothing changes and `image` comes back.
  std::unique_ptr<CBitMap> ReplaceImage(std::int32_t p, std::unique_ptr<CBitMap> image);

 private:
  bool Holds(std::int32_t p) const { return p >= 1 && p <= Count(); }
  std::size_t Slot(std::int32_t p) const { return static_cast<std::size_t>(p - 1); }

  std::vector<FrameEntry> entries_;
  FrameId nextId_ = 1;
};

}  // namespace kesmar
