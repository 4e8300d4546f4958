#include "document/cursor.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "document/hot_spot_step.h"
#include "document/range_steps.h"
#include "image/pixel_tools.h"
#include "document/steps.h"

namespace kesmar {

namespace {
// A frame's copy with pixels of its own; a frame without pixels copies as black.
std::unique_ptr<CBitMap> CopyOf(const CBitMap& image) {
  return image.HasPixels() ? CopyImage(image) : std::make_unique<CBitMap>(image.Width(), image.Height(), PixelColor{});
}
}  // namespace

// Marks an operation under way, until its Changed is told or it ends without one.
class CCursor::Operation {
 public:
  explicit Operation(CCursor& cursor) : cursor_(cursor), was_(cursor.operating_) { cursor_.operating_ = true; }
  ~Operation() { cursor_.operating_ = was_; }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  CCursor& cursor_;
  bool was_;
};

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

void CCursor::Changed() {
  operating_ = false;  // what listeners see now is the operation's end
  Notify(CursorEvent::Changed);
}

void CCursor::Load(CFrames frames, std::string name, CHotSpot hotSpot) {
  const Operation operation(*this);
  frames_ = std::move(frames);
  RangeOp(range_.SetMin(1));
  RangeOp(range_.SetMax(frames_.Count()));
  RangeOp(range_.SetPosition(1));
  name_ = std::move(name);
  hotSpot_ = ClampedHotSpot(hotSpot);
  ++revision_;
  ResetHistory();
  Changed();
}

void CCursor::New() {
  const Operation operation(*this);
  name_ = kDefaultCursorName;
  hotSpot_ = {};
  frames_.Clear();
  RangeOp(range_.SetMin(1));
  RangeOp(range_.SetMax(1));
  RangeOp(range_.SetPosition(1));
  ++revision_;
  ResetHistory();
  Changed();
}

bool CCursor::SetPosition(std::int32_t p, bool keepRange) {
  const bool ranged = HasRange() && !keepRange;
  if (!keepRange) chosen_ = {};
  const bool moved = range_.SetPosition(p);
  RangeOp(moved);
  if (ranged) Changed();
  return moved;
}

// --- Ranges

FrameRange CCursor::Selection() const {
  if (chosen_.First > 0 && chosenAt_ == revision_ && chosen_.Last <= frames_.Count()) return chosen_;
  const std::int32_t p = range_.Position();
  return p >= 1 && p <= frames_.Count() ? FrameRange{p, p} : FrameRange{};
}

void CCursor::ExtendSelection(std::int32_t p) {
  if (frames_.Count() == 0) return;
  if (!HasRange()) anchor_ = range_.Position();
  RangeOp(range_.SetPosition(p));
  const std::int32_t at = range_.Position();
  anchor_ = std::clamp(anchor_, 1, frames_.Count());
  chosen_ = {std::min(anchor_, at), std::max(anchor_, at)};
  chosenAt_ = revision_;
  Changed();
}

void CCursor::SelectAll() {
  if (frames_.Count() == 0) return;
  anchor_ = 1;
  chosen_ = {1, frames_.Count()};
  chosenAt_ = revision_;
  Changed();
}

void CCursor::SelectOne() {
  if (!HasRange()) return;
  chosen_ = {};
  Changed();
}

void CCursor::ApplyToRange(std::unique_ptr<CStep> step, std::int32_t first, std::int32_t count) {
  const FrameRange before = Selection();
  const bool fromStart = anchor_ == before.First;
  Apply(std::move(step));
  if (count > 1) {
    chosen_ = {first, first + count - 1};
    chosenAt_ = revision_;
    anchor_ = fromStart ? chosen_.First : chosen_.Last;
    Changed();
  }
}

void CCursor::MoveSelectionBy(std::int32_t delta) {
  const FrameRange r = Selection();
  if (r.First == 0) return;
  const std::int64_t to = std::clamp<std::int64_t>(std::int64_t{r.First} + delta, 1, frames_.Count() - r.Count() + 1);
  MoveSelectionTo(static_cast<std::int32_t>(to));
}

void CCursor::MoveSelectionTo(std::int32_t first) {
  const FrameRange r = Selection();
  if (r.First == 0 || first < 1 || first > frames_.Count() - r.Count() + 1 || first == r.First) return;
  ApplyToRange(std::make_unique<CMoveRangeStep>(r.First, r.Count(), first), first, r.Count());
}

void CCursor::DeleteSelection() {
  const FrameRange r = Selection();
  if (r.Count() <= 1) {
    DeleteCurrent();
    return;
  }
  Apply(std::make_unique<CDeleteRangeStep>(r.First, r.Count()));
}

void CCursor::DuplicateSelection() {
  const FrameRange r = Selection();
  if (r.First == 0) return;
  std::vector<std::unique_ptr<CBitMap>> copies;
  for (std::int32_t p = r.First; p <= r.Last; ++p) copies.push_back(CopyOf(*frames_.Find(p)));
  std::vector<std::unique_ptr<CStep>> insert;
  insert.push_back(std::make_unique<CInsertStep>(r.Last, std::move(copies)));
  ApplyToRange(
      std::make_unique<CCompoundStep>(r.Count() == 1 ? "дублирование кадра" : "дублирование кадров", std::move(insert)),
      r.Last + 1, r.Count());
}

void CCursor::ReverseSelection() {
  const FrameRange r = Selection();
  if (r.Count() <= 1) return;
  ApplyToRange(std::make_unique<CReverseRangeStep>(r.First, r.Count()), r.First, r.Count());
}

void CCursor::ApplyKeepingSelection(std::unique_ptr<CStep> step) {
  const FrameRange r = Selection();
  ApplyToRange(std::move(step), r.First, r.Count());
}

void CCursor::Apply(std::unique_ptr<CStep> step) { Perform(std::move(step), false); }

void CCursor::Perform(std::unique_ptr<CStep> step, bool renaming) {
  const Operation operation(*this);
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

bool CCursor::DeleteCurrent() {
  const std::int32_t p = range_.Position();
  if (p >= 1 && p <= frames_.Count()) {
    Apply(std::make_unique<CDeleteStep>(p));
    return true;
  }
  // Nothing to delete: the range still takes the rules' steps, as the track bar did.
  const Operation operation(*this);
  const TrackRange before = range_;
  RangeOp(range_.SetMin(1));
  RangeOp(range_.SetMax(frames_.Count()));
  RangeOp(range_.SetPosition(range_.Position() - 1));
  if (before.Min() == range_.Min() && before.Max() == range_.Max() && before.Position() == range_.Position()) {
    return false;
  }
  Changed();
  return true;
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
  const Operation operation(*this);
  CCursorContent content = Content();
  const TrackRange* range = history_.Undo(content);
  ++revision_;
  renaming_ = false;
  if (range != nullptr) SetRange(*range);
  Changed();
}

void CCursor::Redo() {
  if (!CanRedo()) return;
  const Operation operation(*this);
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
