#include "document/hot_spot_step.h"

#include <algorithm>

#include "frames/strip.h"

namespace kesmar {

CHotSpot ClampedHotSpot(CHotSpot spot) {
  return {std::clamp(spot.X, 0, kFrameSize - 1), std::clamp(spot.Y, 0, kFrameSize - 1)};
}

void CHotSpotStep::Do(CCursorContent& content) {
  from_ = content.HotSpot;
  content.HotSpot = to_;
}

void CHotSpotStep::Undo(CCursorContent& content) { content.HotSpot = from_; }

}  // namespace kesmar
