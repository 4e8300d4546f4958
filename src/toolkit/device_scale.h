// Whole device pixels per image pixel (toolkit-internal): images are shown at the largest
// whole factor of the screen's device pixel ratio, so that their pixels stay square and
// sharp at any scaling of the screen.
#pragma once

#include <algorithm>
#include <cmath>

namespace kesmar {

// Device pixels per image pixel for a device pixel ratio: its whole part, at least 1.
inline int WholeScale(double devicePixelRatio) {
  return std::max(1, static_cast<int>(std::floor(devicePixelRatio + 1e-6)));
}

}  // namespace kesmar
