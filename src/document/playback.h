// Playback of a cursor's frames: which frame shows at which moment, in loop or
// back-and-forth order, at 1-60 frames a second. The frame follows the time elapsed on a
// clock, never a count of timer ticks, so a late tick does not slow the animation down.
// Frames are numbered from 1, as in the frame list; 0 stands for "no frame".
#pragma once

#include <chrono>
#include <cstdint>

namespace kesmar {

// Where a playback reads the time; tests and benchmarks set their own.
class PlaybackClock {
 public:
  virtual ~PlaybackClock() = default;
  // Time since a fixed origin of this clock.
  virtual std::chrono::nanoseconds Now() const = 0;
};

// The system's steady clock.
class SteadyPlaybackClock final : public PlaybackClock {
 public:
  std::chrono::nanoseconds Now() const override;
};

// A clock that moves only when told to.
class ManualClock final : public PlaybackClock {
 public:
  std::chrono::nanoseconds Now() const override { return now_; }
  void Set(std::chrono::nanoseconds now) { now_ = now; }
  void Advance(std::chrono::nanoseconds by) { now_ += by; }

 private:
  std::chrono::nanoseconds now_{0};
};

enum class PlaybackOrder {
  Loop,          // 1, 2, ..., N, 1, 2, ...
  BackAndForth,  // 1, 2, ..., N, N-1, ..., 2, 1, 2, ...: each end shows once per turn
};

inline constexpr int kMinSpeed = 1;
inline constexpr int kMaxSpeed = 60;
inline constexpr int kDefaultSpeed = 10;

class Playback {
 public:
  explicit Playback(const PlaybackClock& clock) : clock_(clock) {}

  // Frames a second, clamped to kMinSpeed..kMaxSpeed; the frame on screen keeps its start,
  // the next one comes after the new period.
  void SetSpeed(int framesPerSecond);
  int Speed() const { return speed_; }
  // Changes the order from the frame on screen on.
  void SetOrder(PlaybackOrder order);
  PlaybackOrder Order() const { return order_; }

  // While stopped: the list has `count` frames and `frame` (the current one) is shown,
  // clamped to 1..count (0 without frames).
  void Show(std::int32_t frame, std::int32_t count);

  // Starts playing from the frame shown, which keeps a whole period; false without frames.
  bool Play();
  // Stops and returns the frame on screen, which is to become the current frame; the
  // playback then shows it until told otherwise. 0 without frames.
  std::int32_t Stop();
  bool Playing() const { return playing_; }

  // Brings the frame shown up to the clock; true when it changed.
  bool Tick();
  // The frame shown as of the last Tick (or change), 0 without frames.
  std::int32_t Shown() const { return shown_; }
  // The frame shown just before Shown() in the playing order (back and forth, stopped after a
  // step: the frame stepped from); 0 with fewer than two frames.
  std::int32_t Previous() const;
  std::int32_t Count() const { return count_; }
  // Time from now until the next frame is due (zero when it is due already); max() when
  // nothing is due: stopped, or fewer than two frames.
  std::chrono::nanoseconds UntilNextFrame() const;

  // Since the last Play: frames that came on screen by Tick, and frames that were due but
  // passed before a tick came (a late tick, a busy machine).
  std::int64_t FramesPlayed() const { return played_; }
  std::int64_t FramesSkipped() const { return skipped_; }

  // Stop (when playing), then show the next or previous frame in the list's order, the
  // ends wrapping round. Returns the frame shown, which is to become the current frame.
  std::int32_t StepNext();
  std::int32_t StepPrevious();

  // The list changed while playing: it now has `count` frames, and the frame on screen
  // is number `shownAt`, or 0 when it was removed. A frame that is still there keeps its
  // place in time; for a removed one, the frame that comes next in the new list shows at
  // once, for a whole period. Without frames playback stops.
  void FramesChanged(std::int32_t count, std::int32_t shownAt);

 private:
  struct Place {
    std::int32_t frame;
    int direction;  // +1 or -1: where back-and-forth goes from here
  };
  std::int64_t StepsSince(std::chrono::nanoseconds start) const;
  std::chrono::nanoseconds StartOfStep(std::int64_t step) const;
  Place Advance(Place from, std::int64_t steps) const;
  // Restarts the time line at `start`, with the frame shown then.
  void Anchor(std::chrono::nanoseconds start);

  const PlaybackClock& clock_;
  int speed_ = kDefaultSpeed;
  PlaybackOrder order_ = PlaybackOrder::Loop;
  bool playing_ = false;
  std::int32_t count_ = 0;
  std::int32_t shown_ = 0;
  int direction_ = +1;
  std::int32_t steppedFrom_ = 0;  // the frame a step left, while it is still the one before
  // While playing: the moment `anchor_` started to show; every later frame is reckoned
  // from these two.
  std::chrono::nanoseconds anchorTime_{0};
  Place anchor_{0, +1};
  std::int64_t shownStep_ = 0;  // steps from the anchor to the frame shown
  std::int64_t played_ = 0;
  std::int64_t skipped_ = 0;
};

}  // namespace kesmar
