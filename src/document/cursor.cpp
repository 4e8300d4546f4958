#include "document/cursor.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "document/steps.h"

namespace kesmar {

CCursor::CCursor() { range_.SetMax(1); }

CCursor::~CCursor() = default;

int CCursor::Listen(CursorListener listener) {
  listeners_.emplace_back(nextKey_, std::move(listener));
  return nextKey_++;
}

void CCursor::Unlisten(int key) {
  std::erase_if(listeners_, [key](const auto& l) { return l.first == key; });
}

void CCursor::Notify(CursorEvent event) {
  // A copy: a listener may add or remove listeners while it is told.
  const auto listeners = listeners_;
  for (const auto& [key, listener] : listeners) {
    if (listener) listener(event);
  }
}

void CCursor::RangeOp(bool moved) {
  if (moved) Notify(CursorEvent::Moved);
}

void CCursor::SetRange(const TrackRange& range) {
  const bool moved = range.Position() != range_.Position();
  range_ = range;
  if (moved) Notify(CursorEvent::Moved);
}

void CCursor::Changed() { Notify(CursorEvent::Changed); }

void CCursor::Load(CFrames frames, std::string name) {
  frames_ = std::move(frames);
  RangeOp(range_.SetMin(1));
  RangeOp(range_.SetMax(frames_.Count()));
  RangeOp(range_.SetPosition(1));
  name_ = std::move(name);
  ++revision_;
  ResetHistory();
  Changed();
}

void CCursor::New() {
  name_ = kDefaultCursorName;
  frames_.Clear();
  RangeOp(range_.SetMin(1));
  RangeOp(range_.SetMax(1));
  RangeOp(range_.SetPosition(1));
  ++revision_;
  ResetHistory();
  Changed();
}

bool CCursor::SetPosition(std::int32_t p) {
  const bool moved = range_.SetPosition(p);
  RangeOp(moved);
  return moved;
}

void CCursor::Apply(std::unique_ptr<CStep> step) { Perform(std::move(step), false); }

void CCursor::Perform(std::unique_ptr<CStep> step, bool renaming) {
  const TrackRange before = range_;
  const std::int32_t count = frames_.Count();
  CCursorContent content = Content();
  step->Do(content);
  ++revision_;
  if (frames_.Count() != count) {
    RangeOp(range_.SetMin(1));
    RangeOp(range_.SetMax(frames_.Count()));
  }
  RangeOp(range_.SetPosition(step->PositionAfter(range_.Position())));
  history_.Record(std::move(step), before, range_);
  renaming_ = renaming;
  Changed();
}

void CCursor::MoveLeft() { MoveBy(-1); }
void CCursor::MoveRight() { MoveBy(+1); }

// The position moves by `delta` even where no frame can swap (an empty list, the ends).
void CCursor::MoveBy(std::int32_t delta) {
  const std::int32_t p = range_.Position();
  const auto q = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{p} + delta, INT32_MIN, INT32_MAX));
  if (std::min(p, q) >= 1 && std::max(p, q) <= frames_.Count()) {
    Apply(std::make_unique<CMoveStep>(p, q));
  } else {
    RangeOp(range_.SetPosition(q));
  }
}

void CCursor::MoveFrame(std::int32_t from, std::int32_t to) {
  const std::int32_t n = frames_.Count();
  if (from < 1 || from > n || to < 1 || to > n || from == to) return;
  Apply(std::make_unique<CMoveStep>(from, to));
}

void CCursor::InsertAfter(std::int32_t p, std::vector<std::unique_ptr<CBitMap>> images) {
  if (images.empty()) return;
  Apply(std::make_unique<CInsertStep>(std::clamp(p, 0, frames_.Count()), std::move(images)));
}

void CCursor::InsertAfterCurrent(std::vector<std::unique_ptr<CBitMap>> images) {
  InsertAfter(range_.Position(), std::move(images));
}

void CCursor::DeleteCurrent() {
  const std::int32_t p = range_.Position();
  if (p >= 1 && p <= frames_.Count()) {
    Apply(std::make_unique<CDeleteStep>(p));
    return;
  }
  // Nothing to delete: the range still takes the rules' steps, as the track bar did.
  const TrackRange before = range_;
  RangeOp(range_.SetMin(1));
  RangeOp(range_.SetMax(frames_.Count()));
  RangeOp(range_.SetPosition(range_.Position() - 1));
  if (before.Min() != range_.Min() || before.Max() != range_.Max() || before.Position() != range_.Position()) {
    Changed();
  }
}

bool CCursor::ReplaceImage(FrameId id, std::unique_ptr<CBitMap> image) {
  if (frames_.IndexOf(id) == 0) return false;
  Apply(std::make_unique<CReplaceImageStep>(id, std::move(image)));
  return true;
}

void CCursor::Rename(std::string name) {
  if (name == name_) return;
  // A save in the middle of typing ends the step, so that undo comes back to the saved name.
  auto* typing = renaming_ && history_.Modified() ? dynamic_cast<CRenameStep*>(history_.Top()) : nullptr;
  if (typing != nullptr) {
    typing->SetAfter(name);
    name_ = std::move(name);
    ++revision_;
    Changed();
    return;
  }
  Perform(std::make_unique<CRenameStep>(name_, std::move(name)), true);
}

void CCursor::FinishRename() { renaming_ = false; }

// --- History

void CCursor::ResetHistory() {
  history_.Clear();
  renaming_ = false;
}

bool CCursor::CanUndo() const { return history_.CanUndo(); }
bool CCursor::CanRedo() const { return history_.CanRedo(); }
std::string CCursor::UndoLabel() const { return history_.UndoLabel(); }
std::string CCursor::RedoLabel() const { return history_.RedoLabel(); }

void CCursor::Undo() {
  if (!CanUndo()) return;
  CCursorContent content = Content();
  const TrackRange* range = history_.Undo(content);
  ++revision_;
  renaming_ = false;
  if (range != nullptr) SetRange(*range);
  Changed();
}

void CCursor::Redo() {
  if (!CanRedo()) return;
  CCursorContent content = Content();
  const TrackRange* range = history_.Redo(content);
  ++revision_;
  renaming_ = false;
  if (range != nullptr) SetRange(*range);
  Changed();
}

bool CCursor::Modified() const { return history_.Modified(); }

HistoryPoint CCursor::SavePoint() {
  renaming_ = false;
  return history_.Point();
}

void CCursor::MarkSaved() { MarkSaved(SavePoint()); }

void CCursor::MarkSaved(HistoryPoint point) {
  history_.MarkSaved(point);
  renaming_ = false;
  Changed();
}

}  // namespace kesmar
