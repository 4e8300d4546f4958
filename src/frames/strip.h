// The cursor strip: N frames of 32 x 32 in one image 32 wide and 32 N high, rows interleaved:
// row i of frame k is row N i + k of the strip (rows counted from the top).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frames/frames.h"
#include "image/bitmap.h"

namespace kesmar {

inline constexpr int kFrameSize = 32;

// Cuts a 32-wide strip into frames as its stored rows arrive, bottom row first, each row
// straight into its frame, so that the strip itself is never held whole.
class StripCutter {
 public:
  // For a strip of `height` rows: Height div 32 frames, made at once, set only by Feed. Rows
  // below the last whole frame (the first Height mod 32 stored rows) are passed over.
  explicit StripCutter(std::int32_t height);
  // Takes the next `count` stored rows, packed, 96 bytes each.
  void Feed(const std::uint8_t* rows, std::int64_t count);
  // True once every stored row has been fed.
  bool Complete() const { return next_ == height_; }
  // The frames in order, once Complete(); empty before.
  std::vector<std::unique_ptr<CBitMap>> Take();

 private:
  std::int32_t height_;
  std::int32_t count_;     // frames
  std::int32_t next_ = 0;  // the next stored row to arrive
  std::vector<std::unique_ptr<CBitMap>> frames_;
};

// Builds the strip of `count` frames one frame at a time, each row straight into its place, so
// that the frames need not be held beside it.
class StripBuilder {
 public:
  explicit StripBuilder(std::int32_t count);
  // Puts `frame` as frame k (0-based); columns and rows it lacks, or all without pixels, are black.
  void Put(std::int32_t k, const CBitMap& frame);
  // The strip, 32 x 32 count; frames never put are black.
  std::unique_ptr<CBitMap> Take();

 private:
  std::int32_t count_;
  std::unique_ptr<CBitMap> strip_;
  std::vector<bool> put_;
};

// Appends Height div 32 new 32 x 32 frames cut from `strip` to the end of `frames`.
void SliceStrip(CFrames& frames, const CBitMap& strip);

// A new 32 x 32 N image holding every frame of `frames` in strip order.
std::unique_ptr<CBitMap> AssembleStrip(const CFrames& frames);

}  // namespace kesmar
