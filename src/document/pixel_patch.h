// CPixelPatch: the pixels one drawing step changed in one frame, each with its colour before
// and after, so that undo and redo write them back without keeping a copy of the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/bitmap.h"
#include "image/pixel_tools.h"

namespace kesmar {

class CPixelPatch {
 public:
  CPixelPatch() = default;
  // The pixels where `after` differs from `before`; empty unless both have pixels of one size.
  static CPixelPatch Between(const CBitMap& before, const CBitMap& after);
  // Paints every pixel of colour `from` in `image` with `to`, recording each change.
  static CPixelPatch ReplaceColor(CBitMap& image, PixelColor from, PixelColor to);

  bool Empty() const { return changes_.empty(); }
  std::size_t Count() const { return changes_.size(); }
  // Writes the colours after (forward) or before the change into `image`, which has the
  // layout the patch was made from.
  void Apply(CBitMap& image, bool forward) const;
  // Adds to `change` the pixels of each colour that Apply(forward) gains or loses.
  void CountColorChange(bool forward, ColorCounts& change) const;
  // Memory the patch holds.
  std::size_t Bytes() const { return changes_.capacity() * sizeof(Change); }

 private:
  struct Change {
    std::uint32_t Offset;  // of the pixel's first byte in the pixel block
    std::uint8_t Before[3];
    std::uint8_t After[3];
  };
  std::vector<Change> changes_;
};

}  // namespace kesmar
