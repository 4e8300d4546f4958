#include "document/track_range.h"

#include <algorithm>

namespace kesmar {

bool TrackRange::SetPosition(std::int32_t value) {
  const std::int32_t clamped = std::clamp(value, min_, max_);
  if (clamped == position_) return false;
  position_ = clamped;
  return true;
}

bool TrackRange::SetMin(std::int32_t value) {
  if (value > max_) return false;
  min_ = value;
  return SetPosition(position_);
}

bool TrackRange::SetMax(std::int32_t value) {
  if (value < min_) return false;
  max_ = value;
  return SetPosition(position_);
}

}  // namespace kesmar
