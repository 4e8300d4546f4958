// The cursor strip: N frames of 32 x 32 in one image 32 wide and 32 N high, rows interleaved:
// row i of frame k is row N i + k of the strip (rows counted from the top).
#pragma once

#include <memory>

#include "frames/frames.h"
#include "image/bitmap.h"

namespace kesmar {

inline constexpr int kFrameSize = 32;

// Appends Height div 32 new 32 x 32 frames cut from `strip` to the end of `frames`.
void SliceStrip(CFrames& frames, const CBitMap& strip);

// A new 32 x 32 N image holding every frame of `frames` in strip order.
std::unique_ptr<CBitMap> AssembleStrip(const CFrames& frames);

}  // namespace kesmar
