#include "document/cursor.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace kesmar {

// One step of the history. The frames a step took out of the list (or put in, while it is
// undone) are kept here, not copies: undo and redo hand the same images back and forth.
struct CCursor::Step {
  enum class Kind { Insert, Remove, Move, Replace, Rename };
  Kind What = Kind::Rename;
  std::string Label;
  std::int32_t At = 0;             // Insert: after frame At; Remove: the first frame taken; Move: from
  std::int32_t To = 0;             // Move: to
  std::int32_t N = 0;              // Insert, Remove: how many frames
  FrameId Id = 0;                  // Replace: the frame whose image changes
  std::vector<FrameEntry> Held;    // Insert while undone, Remove while done
  std::unique_ptr<CBitMap> Other;  // Replace: the image not in the list
  std::string NameBefore, NameAfter;
  TrackRange RangeBefore, RangeAfter;

  // The move of the frame at `from` to `to`, made from the range `before`.
  static std::unique_ptr<Step> Move(std::int32_t from, std::int32_t to, const TrackRange& before) {
    auto step = std::make_unique<Step>();
    step->What = Kind::Move;
    step->Label = "перемещение кадра";
    step->At = from;
    step->To = to;
    step->RangeBefore = before;
    return step;
  }

  std::size_t Bytes() const {
    std::size_t bytes = Other ? Other->PixelBytes() : 0;
    for (const FrameEntry& e : Held) bytes += e.Image ? e.Image->PixelBytes() : 0;
    return bytes;
  }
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

void CCursor::ApplyFrames(Step& step, bool forward) {
  historyBytes_ -= step.Bytes();
  switch (step.What) {
    case Step::Kind::Insert:
      if (forward) {
        frames_.PutAfter(step.At, std::move(step.Held));
        step.Held.clear();
      } else {
        step.Held = frames_.Take(step.At + 1, step.N);
      }
      break;
    case Step::Kind::Remove:
      if (forward) {
        step.Held = frames_.Take(step.At, step.N);
      } else {
        frames_.PutAfter(step.At - 1, std::move(step.Held));
        step.Held.clear();
      }
      break;
    case Step::Kind::Move:
      if (forward) {
        frames_.Move(step.At, step.To);
      } else {
        frames_.Move(step.To, step.At);
      }
      break;
    case Step::Kind::Replace: step.Other = frames_.ReplaceImage(frames_.IndexOf(step.Id), std::move(step.Other)); break;
    case Step::Kind::Rename: name_ = forward ? step.NameAfter : step.NameBefore; break;
  }
  historyBytes_ += step.Bytes();
  ++revision_;
}

void CCursor::MoveLeft() { MoveBy(-1); }
void CCursor::MoveRight() { MoveBy(+1); }

// The position moves by `delta` even where no frame can swap (an empty list, the ends).
void CCursor::MoveBy(std::int32_t delta) {
  const std::int32_t p = range_.Position();
  const auto q = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{p} + delta, INT32_MIN, INT32_MAX));
  const TrackRange before = range_;
  const bool swaps = std::min(p, q) >= 1 && std::max(p, q) <= frames_.Count();
  if (swaps) {
    frames_.Move(p, q);
    ++revision_;
  }
  RangeOp(range_.SetPosition(q));
  if (!swaps) return;
  auto step = Step::Move(p, q, before);
  step->RangeAfter = range_;
  Record(std::move(step));
  Changed();
}

void CCursor::MoveFrame(std::int32_t from, std::int32_t to) {
  const std::int32_t n = frames_.Count();
  if (from < 1 || from > n || to < 1 || to > n || from == to) return;
  auto step = Step::Move(from, to, range_);
  ApplyFrames(*step, true);
  RangeOp(range_.SetPosition(to));
  step->RangeAfter = range_;
  Record(std::move(step));
  Changed();
}

void CCursor::InsertAfter(std::int32_t p, std::vector<std::unique_ptr<CBitMap>> images) {
  if (images.empty()) return;
  const std::int32_t at = std::clamp(p, 0, frames_.Count());
  const auto k = static_cast<std::int32_t>(images.size());
  auto step = std::make_unique<Step>();
  step->What = Step::Kind::Insert;
  step->Label = k == 1 ? "вставку кадра" : "вставку кадров";
  step->At = at;
  step->N = k;
  step->RangeBefore = range_;
  frames_.InsertAfter(at, std::move(images));
  ++revision_;
  RangeOp(range_.SetMin(1));
  RangeOp(range_.SetMax(frames_.Count()));
  RangeOp(range_.SetPosition(at + k));
  step->RangeAfter = range_;
  Record(std::move(step));
  Changed();
}

void CCursor::InsertAfterCurrent(std::vector<std::unique_ptr<CBitMap>> images) {
  InsertAfter(range_.Position(), std::move(images));
}

void CCursor::DeleteCurrent() {
  const std::int32_t p = range_.Position();
  const TrackRange before = range_;
  std::unique_ptr<Step> step;
  if (p >= 1 && p <= frames_.Count()) {
    step = std::make_unique<Step>();
    step->What = Step::Kind::Remove;
    step->Label = "удаление кадра";
    step->At = p;
    step->N = 1;
    step->RangeBefore = before;
    ApplyFrames(*step, true);
  }
  RangeOp(range_.SetMin(1));
  RangeOp(range_.SetMax(frames_.Count()));
  RangeOp(range_.SetPosition(range_.Position() - 1));
  const bool deleted = step != nullptr;
  if (deleted) {
    step->RangeAfter = range_;
    Record(std::move(step));
  }
  const bool rangeChanged =
      before.Min() != range_.Min() || before.Max() != range_.Max() || before.Position() != range_.Position();
  if (deleted || rangeChanged) Changed();
}

bool CCursor::ReplaceImage(FrameId id, std::unique_ptr<CBitMap> image) {
  if (frames_.IndexOf(id) == 0) return false;
  auto step = std::make_unique<Step>();
  step->What = Step::Kind::Replace;
  step->Label = "замену кадра";
  step->Id = id;
  step->Other = std::move(image);
  step->RangeBefore = step->RangeAfter = range_;
  ApplyFrames(*step, true);
  Record(std::move(step));
  Changed();
  return true;
}

void CCursor::Rename(std::string name) {
  if (name == name_) return;
  Step* top = done_ == steps_.size() && done_ > 0 ? steps_.back().get() : nullptr;
  const bool merges = renaming_ && top != nullptr && top->What == Step::Kind::Rename &&
                      savedIndex_ != firstIndex_ + static_cast<std::int64_t>(done_);
  if (merges) {
    top->NameAfter = name;
    name_ = std::move(name);
    ++revision_;
  } else {
    auto step = std::make_unique<Step>();
    step->What = Step::Kind::Rename;
    step->Label = "переименование";
    step->NameBefore = name_;
    step->NameAfter = name;
    step->RangeBefore = step->RangeAfter = range_;
    name_ = std::move(name);
    ++revision_;
    Record(std::move(step));
    renaming_ = true;
  }
  Changed();
}

void CCursor::FinishRename() { renaming_ = false; }

// --- History

void CCursor::Record(std::unique_ptr<Step> step) {
  // A new step ends the steps that were undone; the saved state may have been among them.
  const std::int64_t current = firstIndex_ + static_cast<std::int64_t>(done_);
  if (savedIndex_ > current) savedIndex_ = -1;
  while (steps_.size() > done_) {
    historyBytes_ -= steps_.back()->Bytes();
    steps_.pop_back();
  }
  steps_.push_back(std::move(step));  // its frames were counted when it was applied
  ++done_;
  renaming_ = false;
  DropOldest();
}

void CCursor::DropOldest() {
  while (historyBytes_ > kHistoryLimitBytes && done_ > 0) {
    historyBytes_ -= steps_.front()->Bytes();
    steps_.pop_front();
    --done_;
    ++firstIndex_;
  }
}

void CCursor::ResetHistory() {
  steps_.clear();
  done_ = 0;
  firstIndex_ = 0;
  savedIndex_ = 0;
  historyBytes_ = 0;
  renaming_ = false;
}

bool CCursor::CanUndo() const { return done_ > 0; }
bool CCursor::CanRedo() const { return done_ < steps_.size(); }
std::string CCursor::UndoLabel() const { return CanUndo() ? steps_[done_ - 1]->Label : std::string(); }
std::string CCursor::RedoLabel() const { return CanRedo() ? steps_[done_]->Label : std::string(); }
std::size_t CCursor::UndoCount() const { return done_; }

void CCursor::Undo() {
  if (!CanUndo()) return;
  Step& step = *steps_[done_ - 1];
  ApplyFrames(step, false);
  --done_;
  renaming_ = false;
  if (step.What != Step::Kind::Rename) SetRange(step.RangeBefore);
  Changed();
}

void CCursor::Redo() {
  if (!CanRedo()) return;
  Step& step = *steps_[done_];
  ApplyFrames(step, true);
  ++done_;
  renaming_ = false;
  if (step.What != Step::Kind::Rename) SetRange(step.RangeAfter);
  Changed();
}

bool CCursor::Modified() const { return savedIndex_ != firstIndex_ + static_cast<std::int64_t>(done_); }

void CCursor::MarkSaved() {
  savedIndex_ = firstIndex_ + static_cast<std::int64_t>(done_);
  renaming_ = false;
  Changed();
}

}  // namespace kesmar
