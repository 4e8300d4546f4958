// The track bar's rules, kept apart from any widget: every command relies on exactly
// these clamping and change-event rules, and the slider on screen only mirrors them.
#pragma once

#include <cstdint>

namespace kesmar {

class TrackRange {
 public:
  std::int32_t Min() const { return min_; }
  std::int32_t Max() const { return max_; }
  std::int32_t Position() const { return position_; }

  // Clamps `value` into Min..Max and stores it; true when Position really changed.
  bool SetPosition(std::int32_t value);
  // Ignored when `value` > Max; otherwise stores it and pulls Position into range.
  // True when Position moved.
  bool SetMin(std::int32_t value);
  // Ignored when `value` < Min; otherwise stores it and pulls Position into range.
  // True when Position moved.
  bool SetMax(std::int32_t value);

 private:
  std::int32_t min_ = 0;
  std::int32_t max_ = 10;
  std::int32_t position_ = 0;
};

}  // namespace kesmar
