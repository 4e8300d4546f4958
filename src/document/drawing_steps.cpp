#include "document/cursor.h"

namespace kesmar {

bool CCursor::Paint(FrameId id, const CBitMap& painted, DrawingTool) {
  const CBitMap* frame = frames_.Find(frames_.IndexOf(id));
  if (frame == nullptr || frame->Width() != painted.Width() || frame->Height() != painted.Height()) return false;
  return ReplaceImage(id, CopyImage(painted));
}

bool CCursor::ReplaceColorInAllFrames(PixelColor from, PixelColor to) {
  bool any = false;
  for (std::int32_t p = 1; p <= frames_.Count(); ++p) {
    auto copy = CopyImage(*frames_.Find(p));
    if (kesmar::ReplaceColor(*copy, from, to) == 0) continue;
    any = ReplaceImage(frames_.IdAt(p), std::move(copy)) || any;
  }
  return any;
}

bool CCursor::TransformFrames(FrameTransform t, bool allFrames) {
  bool any = false;
  for (std::int32_t p = 1; p <= frames_.Count(); ++p) {
    if (!allFrames && p != Position()) continue;
    any = ReplaceImage(frames_.IdAt(p), Transformed(*frames_.Find(p), t)) || any;
  }
  return any;
}

}  // namespace kesmar
