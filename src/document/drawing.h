// The drawing tools as the history names their steps.
#pragma once

#include <string>

#include "image/pixel_tools.h"

namespace kesmar {

enum class DrawingTool {
  Pencil,
  Line,
  Rectangle,
  Ellipse,
  Fill,
  Picker,   // takes a colour; changes nothing
  Replace,  // one colour by another
  HotSpot,  // sets the cursor's hot spot; changes no pixel
};

// What undoing a step of `tool` takes back, for the menu («Отменить карандаш»).
std::string DrawingLabel(DrawingTool tool);
// Which frames a transform acts on.
enum class TransformScope { Current, Range, All };
// What undoing transform `t` takes back, of the current frame, of a range or of all frames.
std::string TransformLabel(FrameTransform t, TransformScope scope);

}  // namespace kesmar
