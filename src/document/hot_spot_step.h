// CHotSpotStep: the cursor's hot spot moved, as the canvas tool and the preview's pointer
// test set it.
#pragma once

#include <string>

#include "document/step.h"

namespace kesmar {

// The hot spot held within the 32 x 32 frame.
CHotSpot ClampedHotSpot(CHotSpot spot);

class CHotSpotStep : public CStep {
 public:
  // `to` is clamped to the frame; the spot it replaces is taken at Do.
  explicit CHotSpotStep(CHotSpot to) : to_(ClampedHotSpot(to)) {}

  void Do(CCursorContent& content) override;
  void Undo(CCursorContent& content) override;
  std::string Label() const override { return "горячую точку"; }
  // Frames stay as they are, and so does the frame the user is at.
  bool KeepsPosition() const override { return true; }
  bool CountColorChange(bool, ColorCounts&) const override { return true; }  // no pixel changes

 private:
  CHotSpot to_;
  CHotSpot from_;
};

}  // namespace kesmar
