// CHistory: the steps a cursor can undo and redo, the clean state and the memory bound. It
// knows steps only through CStep, so a new kind of change adds nothing here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "document/step.h"
#include "document/track_range.h"

namespace kesmar {

// The most frame data the history keeps for undo and redo; older steps are dropped.
inline constexpr std::size_t kHistoryLimitBytes = std::size_t{256} << 20;

// Names one state of one history (the state after some step, or the start); see Point.
using HistoryPoint = std::uint64_t;

class CHistory {
 public:
  CHistory() { Clear(); }

  // A new history: nothing to undo or redo, the present state the saved one.
  void Clear();
  // Keeps `step`, already done, which moved the range from `before` to `after`. The steps
  // undone go (the saved state may have been among them), then the oldest ones beyond the bound.
  void Record(std::unique_ptr<CStep> step, const TrackRange& before, const TrackRange& after);
  // The step just done, while nothing undone lies beyond it; null otherwise.
  CStep* Top();

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  std::string UndoLabel() const { return CanUndo() ? steps_[done_ - 1].Step->Label() : std::string(); }
  std::string RedoLabel() const { return CanRedo() ? steps_[done_].Step->Label() : std::string(); }
  // The step an undo would take back, and the one a redo would do; null when there is none.
  const CStep* LastDone() const { return CanUndo() ? steps_[done_ - 1].Step.get() : nullptr; }
  const CStep* NextUndone() const { return CanRedo() ? steps_[done_].Step.get() : nullptr; }
  // Undoes the last step done on `content` (CanUndo must hold): the range to put back, or
  // null when the step keeps the position.
  const TrackRange* Undo(CCursorContent& content);
  // Does the next undone step again (CanRedo must hold): the range to put back, or null.
  const TrackRange* Redo(CCursorContent& content);

  // The present state; it stays valid through later steps, undo and redo, and names nothing
  // once its steps are discarded.
  HistoryPoint Point() const;
  // The state `point` is what was saved; when it can no longer be reached, none is.
  void MarkSaved(HistoryPoint point);
  // True when the present state is not the saved one.
  bool Modified() const { return Point() != saved_; }

  std::size_t Bytes() const { return bytes_; }
  std::size_t UndoCount() const { return done_; }

 private:
  struct Entry {
    std::unique_ptr<CStep> Step;
    TrackRange Before, After;
    HistoryPoint Serial;  // the state once it is done
  };

  // Runs `change` on `entry`'s step and keeps the byte count true.
  template <class Change>
  void Recounted(Entry& entry, Change change);
  void DropOldest();

  std::deque<Entry> steps_;
  std::size_t done_ = 0;    // steps_[0 .. done_) are done
  HistoryPoint floor_ = 0;  // the state before steps_[0]
  HistoryPoint saved_ = 0;  // the saved state; 0 when it cannot come back
  HistoryPoint next_ = 1;   // the next serial given out
  std::size_t bytes_ = 0;
};

}  // namespace kesmar
