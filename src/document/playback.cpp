#include "document/playback.h"

#include <algorithm>

namespace kesmar {

namespace {
constexpr std::int64_t kSecond = 1'000'000'000;  // nanoseconds
}  // namespace

std::chrono::nanoseconds SteadyPlaybackClock::Now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void Playback::SetSpeed(int framesPerSecond) {
  const int speed = std::clamp(framesPerSecond, kMinSpeed, kMaxSpeed);
  if (speed == speed_) return;
  if (playing_) {
    Tick();
    const std::chrono::nanoseconds frameStart = anchorTime_ + StartOfStep(StepsSince(anchorTime_));
    speed_ = speed;
    // Faster, past the new end of the frame on screen: the next one is due now, none skipped.
    Anchor(std::max(frameStart, clock_.Now() - StartOfStep(1)));
  } else {
    speed_ = speed;
  }
}

void Playback::SetOrder(PlaybackOrder order) {
  if (order == order_) return;
  if (!playing_) {
    order_ = order;
    direction_ = +1;
    return;
  }
  Tick();
  const std::chrono::nanoseconds frameStart = anchorTime_ + StartOfStep(StepsSince(anchorTime_));
  order_ = order;
  if (order_ == PlaybackOrder::Loop) direction_ = +1;
  Anchor(frameStart);
}

void Playback::Show(std::int32_t frame, std::int32_t count) {
  const std::int32_t was = shown_, wasCount = count_;
  count_ = std::max<std::int32_t>(count, 0);
  shown_ = count_ == 0 ? 0 : std::clamp<std::int32_t>(frame, 1, count_);
  if (shown_ != was || count_ != wasCount) steppedFrom_ = 0;
  if (count_ == 0) playing_ = false;
}

bool Playback::Play() {
  if (count_ == 0) return false;
  if (playing_) return true;
  playing_ = true;
  steppedFrom_ = 0;
  played_ = skipped_ = 0;
  Anchor(clock_.Now());
  return true;
}

std::int32_t Playback::Stop() {
  if (playing_) {
    Tick();
    playing_ = false;
  }
  return shown_;
}

bool Playback::Tick() {
  if (!playing_) return false;
  const std::int64_t step = StepsSince(anchorTime_);
  if (step > shownStep_) {
    ++played_;
    skipped_ += step - shownStep_ - 1;
  }
  shownStep_ = step;
  const Place now = Advance(anchor_, shownStep_);
  const bool changed = now.frame != shown_;
  shown_ = now.frame;
  direction_ = now.direction;
  return changed;
}

std::int32_t Playback::Previous() const {
  if (count_ < 2 || shown_ == 0) return 0;
  if (order_ == PlaybackOrder::Loop) return shown_ == 1 ? count_ : shown_ - 1;
  // Stopped after a step: the direction left from playing says nothing; the frame stepped from does.
  if (!playing_ && steppedFrom_ >= 1 && steppedFrom_ <= count_ && steppedFrom_ != shown_) return steppedFrom_;
  // One step back is one step forward from the same frame facing the other way.
  return Advance(Place{shown_, -direction_}, 1).frame;
}

std::chrono::nanoseconds Playback::UntilNextFrame() const {
  if (!playing_ || count_ < 2) return std::chrono::nanoseconds::max();
  const std::int64_t step = StepsSince(anchorTime_);
  if (step > shownStep_) return std::chrono::nanoseconds{0};  // a tick is owed already
  const std::chrono::nanoseconds due = anchorTime_ + StartOfStep(step + 1);
  return std::max(due - clock_.Now(), std::chrono::nanoseconds{0});
}

std::int32_t Playback::StepNext() {
  Stop();
  steppedFrom_ = shown_;
  if (count_ > 0) shown_ = shown_ % count_ + 1;
  return shown_;
}

std::int32_t Playback::StepPrevious() {
  Stop();
  steppedFrom_ = shown_;
  if (count_ > 0) shown_ = shown_ == 1 ? count_ : shown_ - 1;
  return shown_;
}

void Playback::FramesChanged(std::int32_t count, std::int32_t shownAt) {
  if (!playing_) {
    Show(shownAt > 0 ? shownAt : shown_, count);
    return;
  }
  Tick();
  const std::chrono::nanoseconds frameStart = anchorTime_ + StartOfStep(StepsSince(anchorTime_));
  const std::int32_t oldPlace = shown_;
  count_ = std::max<std::int32_t>(count, 0);
  if (count_ == 0) {
    shown_ = 0;
    playing_ = false;
    return;
  }
  if (shownAt >= 1 && shownAt <= count_) {
    shown_ = shownAt;
    Anchor(frameStart);
    return;
  }
  // The frame on screen is gone: show the one that would have come after it.
  if (order_ == PlaybackOrder::Loop) {
    shown_ = oldPlace <= count_ ? oldPlace : 1;
  } else if (direction_ > 0) {
    if (oldPlace <= count_) {
      shown_ = oldPlace;
    } else {
      shown_ = count_;
      direction_ = -1;
    }
  } else if (oldPlace > 1) {
    shown_ = std::min(oldPlace - 1, count_);
  } else {
    shown_ = 1;
    direction_ = +1;
  }
  Anchor(clock_.Now());
}

std::int64_t Playback::StepsSince(std::chrono::nanoseconds start) const {
  const std::int64_t elapsed = std::max<std::int64_t>((clock_.Now() - start).count(), 0);
  // Split so that elapsed x speed cannot overflow.
  return elapsed / kSecond * speed_ + elapsed % kSecond * speed_ / kSecond;
}

// The first moment (from the anchor) at which `step` frames have passed.
std::chrono::nanoseconds Playback::StartOfStep(std::int64_t step) const {
  const std::int64_t whole = step / speed_, rest = step % speed_;
  return std::chrono::nanoseconds{whole * kSecond + (rest * kSecond + speed_ - 1) / speed_};
}

Playback::Place Playback::Advance(Place from, std::int64_t steps) const {
  if (count_ <= 1) return Place{count_, +1};
  if (order_ == PlaybackOrder::Loop) {
    return Place{static_cast<std::int32_t>((from.frame - 1 + steps % count_) % count_ + 1), +1};
  }
  // Back and forth runs round a cycle of 2 (N - 1) phases: phase p < N shows frame p + 1
  // going up, phase p >= N - 1 shows frame 2N - 1 - p going down.
  const std::int64_t n = count_, period = 2 * (n - 1);
  const std::int64_t phase0 = from.direction > 0 ? from.frame - 1 : (period - (from.frame - 1)) % period;
  const std::int64_t phase = (phase0 + steps % period) % period;
  if (phase < n - 1) return Place{static_cast<std::int32_t>(phase + 1), +1};
  return Place{static_cast<std::int32_t>(period - phase + 1), -1};
}

void Playback::Anchor(std::chrono::nanoseconds start) {
  anchorTime_ = start;
  anchor_ = Place{shown_, direction_};
  shownStep_ = 0;
}

}  // namespace kesmar
