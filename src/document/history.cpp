#include "document/history.h"

#include <utility>

namespace kesmar {

namespace {
// A point no state has.
constexpr HistoryPoint kNowhere = 0;
}  // namespace

void CHistory::Clear() {
  steps_.clear();
  done_ = 0;
  bytes_ = 0;
  floor_ = next_++;
  saved_ = floor_;
}

template <class Change>
void CHistory::Recounted(Entry& entry, Change change) {
  bytes_ -= entry.Step->Bytes();
  change(*entry.Step);
  bytes_ += entry.Step->Bytes();
}

void CHistory::Record(std::unique_ptr<CStep> step, const TrackRange& before, const TrackRange& after) {
  while (steps_.size() > done_) {
    bytes_ -= steps_.back().Step->Bytes();
    steps_.pop_back();
  }
  bytes_ += step->Bytes();
  steps_.push_back(Entry{std::move(step), before, after, next_++});
  ++done_;
  DropOldest();
}

void CHistory::DropOldest() {
  while (bytes_ > kHistoryLimitBytes && done_ > 0) {
    bytes_ -= steps_.front().Step->Bytes();
    floor_ = steps_.front().Serial;
    steps_.pop_front();
    --done_;
  }
}

CStep* CHistory::Top() { return done_ > 0 && done_ == steps_.size() ? steps_.back().Step.get() : nullptr; }

const TrackRange* CHistory::Undo(CCursorContent& content) {
  Entry& entry = steps_[--done_];
  Recounted(entry, [&content](CStep& step) { step.Undo(content); });
  return entry.Step->KeepsPosition() ? nullptr : &entry.Before;
}

const TrackRange* CHistory::Redo(CCursorContent& content) {
  Entry& entry = steps_[done_++];
  Recounted(entry, [&content](CStep& step) { step.Do(content); });
  return entry.Step->KeepsPosition() ? nullptr : &entry.After;
}

HistoryPoint CHistory::Point() const { return done_ > 0 ? steps_[done_ - 1].Serial : floor_; }

void CHistory::MarkSaved(HistoryPoint point) {
  saved_ = kNowhere;
  if (point == floor_) saved_ = point;
  for (const Entry& entry : steps_) {
    if (entry.Serial == point) saved_ = point;
  }
}

}  // namespace kesmar
