// CStep: one change of the cursor that the history can take back and do again. Each kind of
// change is a class of its own (steps.h holds the editor's); a later kind is one more class,
// handed to CCursor::Apply, and needs nothing else of the cursor or the history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frames/frames.h"
#include "image/pixel_tools.h"

namespace kesmar {

// Where the pointer points in every frame: x and y from the top-left, 0..31.
struct CHotSpot {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const CHotSpot&) const = default;
};

// What a step may change: the cursor's frames, its name and its hot spot. The position is the cursor's
// business (the track bar's rules), steps only say where it goes (PositionAfter).
struct CCursorContent {
  CFrames& Frames;
  std::string& Name;
  CHotSpot& HotSpot;
};

class CStep {
 public:
  virtual ~CStep() = default;

  // Makes the change: once when the step is applied, again at each redo. A step keeps the
  // images it takes out (never copies), so that undo and redo hand the same ones back and forth.
  virtual void Do(CCursorContent& content) = 0;
  // Takes the change back exactly: frames with their ids, in their places, and the name.
  virtual void Undo(CCursorContent& content) = 0;
  // The change in the accusative, as «Отменить …» and «Повторить …» show it: "удаление кадра".
  virtual std::string Label() const = 0;
  // Bytes of pixels the step holds now; the history keeps at most kHistoryLimitBytes of them.
  virtual std::size_t Bytes() const { return 0; }
  // Where the position goes once the step is done, given where it stands then (already held
  // in the new count's range); by default it stays.
  virtual std::int32_t PositionAfter(std::int32_t position) const { return position; }
  // True when undo and redo leave the position where the user has it (a rename); otherwise
  // they put back the range the step found or left.
  virtual bool KeepsPosition() const { return false; }
  // Adds to `change` what doing (`forward`) or undoing the step changed in the number of pixels
  // of each colour over all frames; false, with `change` to be dropped, when the step cannot
  // tell at little cost (whoever keeps such counts then counts again).
  virtual bool CountColorChange(bool /*forward*/, ColorCounts& /*change*/) const { return false; }
};

// Several steps as one: done in order, undone in reverse, one label. For a command that makes
// changes of different kinds that the user takes back together.
class CCompoundStep : public CStep {
 public:
  CCompoundStep(std::string label, std::vector<std::unique_ptr<CStep>> parts);

  void Do(CCursorContent& content) override;
  void Undo(CCursorContent& content) override;
  std::string Label() const override { return label_; }
  std::size_t Bytes() const override;
  std::int32_t PositionAfter(std::int32_t position) const override;
  bool KeepsPosition() const override;
  bool CountColorChange(bool forward, ColorCounts& change) const override;

 private:
  std::string label_;
  std::vector<std::unique_ptr<CStep>> parts_;
};

}  // namespace kesmar
