// Playback with a set clock: the order at the list's ends, time-driven frames, the stop
// rule, stepping, and frames changed while playing.
#include "document/playback.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kesmar {
namespace {

using namespace std::chrono_literals;

class PlaybackTest : public testing::Test {
 protected:
  // The frames shown at the start and after each of `periods` further periods of 10 fps.
  std::vector<int> Run(int periods) {
    std::vector<int> shown{p.Shown()};
    for (int i = 0; i < periods; ++i) {
      clock.Advance(100ms);
      p.Tick();
      shown.push_back(p.Shown());
    }
    return shown;
  }

  ManualClock clock;
  Playback p{clock};
};

struct OrderCase {
  PlaybackOrder order;
  int count, start;
  std::vector<int> shown;
  // "Loop_4_from_3": the order, the frames, the first shown.
  std::string Name() const {
    return std::string(order == PlaybackOrder::Loop ? "Loop_" : "BackAndForth_") + std::to_string(count) + "_from_" +
           std::to_string(start);
  }
  friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.Name(); }
};

class PlaybackOrderTest : public PlaybackTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(PlaybackOrderTest, VisitsTheFramesInOrderRoundTheEnds) {
  const OrderCase& c = GetParam();
  p.SetOrder(c.order);
  p.Show(c.start, c.count);
  ASSERT_TRUE(p.Play());
  EXPECT_EQ(Run(int(c.shown.size()) - 1), c.shown);
}

constexpr PlaybackOrder kLoop = PlaybackOrder::Loop, kBack = PlaybackOrder::BackAndForth;

INSTANTIATE_TEST_SUITE_P(Orders, PlaybackOrderTest,
                         testing::Values(OrderCase{kLoop, 1, 1, {1, 1, 1}}, OrderCase{kLoop, 2, 2, {2, 1, 2, 1}},
                                         OrderCase{kLoop, 4, 3, {3, 4, 1, 2, 3, 4, 1}},
                                         OrderCase{kBack, 1, 1, {1, 1, 1}}, OrderCase{kBack, 2, 1, {1, 2, 1, 2, 1}},
                                         OrderCase{kBack, 3, 1, {1, 2, 3, 2, 1, 2, 3}},
                                         OrderCase{kBack, 4, 4, {4, 3, 2, 1, 2, 3, 4, 3}},
                                         OrderCase{kBack, 5, 2, {2, 3, 4, 5, 4, 3, 2, 1, 2}}),
                         [](const testing::TestParamInfo<OrderCase>& info) { return info.param.Name(); });

TEST_F(PlaybackTest, FollowsTheClockNotTheTicks) {
  p.Show(1, 10);
  p.SetSpeed(10);
  p.Play();
  clock.Advance(99'999'999ns);
  EXPECT_FALSE(p.Tick());
  EXPECT_EQ(p.Shown(), 1);
  EXPECT_EQ(p.UntilNextFrame(), 1ns);
  clock.Advance(1ns);
  EXPECT_TRUE(p.Tick());
  EXPECT_EQ(p.Shown(), 2);
  EXPECT_EQ(p.UntilNextFrame(), 100ms);
  // A tick that comes late does not slow the animation: three periods later is three frames on.
  clock.Advance(350ms);
  p.Tick();
  EXPECT_EQ(p.Shown(), 5);
  EXPECT_EQ(p.UntilNextFrame(), 50ms);
  EXPECT_EQ(p.FramesPlayed(), 2);
  EXPECT_EQ(p.FramesSkipped(), 2);  // frames 3 and 4 never came on screen
  p.Stop();
  p.Play();
  EXPECT_EQ(p.FramesPlayed(), 0);
  EXPECT_EQ(p.FramesSkipped(), 0);
}

TEST_F(PlaybackTest, PeriodsThatAreNoWholeNumberOfNanosecondsDoNotDrift) {
  p.Show(1, 1000);
  p.SetSpeed(7);
  clock.Set(123s);
  p.Play();
  clock.Advance(std::chrono::hours(24 * 365));  // a year on: exactly 7 frames a second
  p.Tick();
  const std::int64_t frames = 7LL * 3600 * 24 * 365;
  EXPECT_EQ(p.Shown(), frames % 1000 + 1);
  EXPECT_EQ(p.UntilNextFrame(), 142'857'143ns);  // a seventh of a second, rounded up
}

TEST_F(PlaybackTest, SpeedIsClampedAndTheFrameOnScreenKeepsItsStart) {
  EXPECT_EQ(p.Speed(), kDefaultSpeed);
  p.SetSpeed(0);
  EXPECT_EQ(p.Speed(), 1);
  p.SetSpeed(500);
  EXPECT_EQ(p.Speed(), 60);
  p.SetSpeed(10);
  p.Show(1, 10);
  p.Play();
  clock.Advance(150ms);  // frame 2 has shown for 50 ms
  p.SetSpeed(5);         // its period is now 200 ms
  EXPECT_EQ(p.Shown(), 2);
  EXPECT_EQ(p.UntilNextFrame(), 150ms);
  clock.Advance(150ms);
  p.Tick();
  EXPECT_EQ(p.Shown(), 3);
  // Faster, 150 ms into frame 3: the next one is due at once, and none is skipped.
  clock.Advance(150ms);
  p.SetSpeed(20);
  EXPECT_EQ(p.Shown(), 3);
  EXPECT_EQ(p.UntilNextFrame(), 0ns);
  p.Tick();
  EXPECT_EQ(p.Shown(), 4);
  EXPECT_EQ(p.UntilNextFrame(), 50ms);
}

TEST_F(PlaybackTest, StoppingLeavesTheFrameOnScreenToBecomeCurrent) {
  p.Show(7, 10);
  EXPECT_EQ(p.Stop(), 7);  // stopped already: nothing moves
  p.Play();
  clock.Advance(420ms);
  EXPECT_EQ(p.Stop(), 1);  // 7, 8, 9, 10, 1: the clock counts even without ticks
  EXPECT_FALSE(p.Playing());
  clock.Advance(10s);
  EXPECT_FALSE(p.Tick());
  EXPECT_EQ(p.Shown(), 1);
  EXPECT_EQ(p.UntilNextFrame(), std::chrono::nanoseconds::max());
  // Playing again gives the frame a whole period.
  p.Play();
  clock.Advance(99ms);
  p.Tick();
  EXPECT_EQ(p.Shown(), 1);
}

TEST_F(PlaybackTest, StepsWrapRoundTheEndsAndStopPlaying) {
  p.SetOrder(kBack);
  p.Show(9, 10);
  EXPECT_EQ(p.StepNext(), 10);
  EXPECT_EQ(p.StepNext(), 1);
  EXPECT_EQ(p.StepPrevious(), 10);
  p.Play();
  clock.Advance(200ms);  // 10, 9, 8
  EXPECT_EQ(p.StepPrevious(), 7);
  EXPECT_FALSE(p.Playing());
  p.Show(0, 0);
  EXPECT_EQ(p.StepNext(), 0);
  EXPECT_FALSE(p.Play());
}

TEST_F(PlaybackTest, PreviousIsTheFrameShownJustBefore) {
  p.Show(1, 4);
  EXPECT_EQ(p.Previous(), 4);
  p.SetOrder(kBack);
  p.Play();
  std::vector<int> previous;
  for (int i = 0; i < 7; ++i) {
    previous.push_back(p.Previous());
    clock.Advance(100ms);
    p.Tick();
  }
  // Shown: 1, 2, 3, 4, 3, 2, 1.
  EXPECT_EQ(previous, (std::vector<int>{2, 1, 2, 3, 4, 3, 2}));
  p.Show(1, 1);
  EXPECT_EQ(p.Previous(), 0);
}

// Stopped while going down, then stepped by hand: the frame under is the one just left.
TEST_F(PlaybackTest, AfterAStepBackAndForthShowsTheFrameSteppedFrom) {
  p.SetOrder(kBack);
  p.Show(3, 10);
  p.Play();
  clock.Advance(800ms);  // 3 .. 10, then down to 9
  EXPECT_EQ(p.Stop(), 9);
  p.Show(6, 10);  // a click on frame 6
  struct Step {
    bool next;
    int shown, previous;
  };
  for (const Step& s : {Step{true, 7, 6}, Step{true, 8, 7}, Step{false, 7, 8}, Step{true, 8, 7}, Step{true, 9, 8},
                        Step{true, 10, 9}, Step{true, 1, 10}, Step{false, 10, 1}}) {
    EXPECT_EQ(s.next ? p.StepNext() : p.StepPrevious(), s.shown);
    p.Show(s.shown, 10);  // the window makes it current, which changes nothing
    EXPECT_EQ(p.Previous(), s.previous) << "after a step to " << s.shown;
  }
  p.Show(4, 10);
  EXPECT_EQ(p.Previous(), 5) << "a frame chosen in the list: the order's own frame before";
}

TEST_F(PlaybackTest, ChangingTheOrderKeepsTheFrameOnScreen) {
  p.SetOrder(kBack);
  p.Show(3, 4);
  p.Play();
  clock.Advance(150ms);  // 3, 4: now going down, 50 ms into frame 4
  p.SetOrder(kLoop);
  EXPECT_EQ(p.UntilNextFrame(), 50ms);
  EXPECT_EQ(Run(2), (std::vector<int>{4, 1, 2}));
}

// A change while playing: what shows from the next tick on.
struct ChangeCase {
  std::string what;
  PlaybackOrder order;
  int count, start, periodsBefore;  // played from `start` of `count` for this many periods
  int newCount, shownAt;            // then the list has newCount frames, the shown one at shownAt
  std::vector<int> shown;           // shown at once, then after each further period
  friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }
};

class PlaybackChangeTest : public PlaybackTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(PlaybackChangeTest, ShowsTheNewListAtTheNextTick) {
  const ChangeCase& c = GetParam();
  p.SetOrder(c.order);
  p.Show(c.start, c.count);
  p.Play();
  clock.Advance(c.periodsBefore * 100ms + 30ms);
  p.Tick();
  p.FramesChanged(c.newCount, c.shownAt);
  std::vector<int> shown{p.Shown()};
  for (std::size_t i = 1; i < c.shown.size(); ++i) {
    // A frame that stayed keeps its time line (70 ms to go); a replacement gets a whole period.
    clock.Advance(i == 1 && c.shownAt > 0 ? 70ms : 100ms);
    p.Tick();
    shown.push_back(p.Shown());
  }
  EXPECT_EQ(shown, c.shown) << c.what;
  EXPECT_EQ(p.Playing(), c.newCount > 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Edits, PlaybackChangeTest,
                         testing::Values(
                             // Frames 1..5, showing 3 after two periods.
                             ChangeCase{"the frame shown moved left", kLoop, 5, 1, 2, 5, 2, {2, 3, 4}},
                             ChangeCase{"a frame inserted before it", kLoop, 5, 1, 2, 6, 4, {4, 5, 6, 1}},
                             ChangeCase{"a frame inserted after the last", kLoop, 5, 3, 2, 6, 5, {5, 6, 1}},
                             ChangeCase{"it was deleted: its follower", kLoop, 5, 1, 2, 4, 0, {3, 4, 1}},
                             ChangeCase{"the last was deleted while shown", kLoop, 5, 3, 2, 4, 0, {1, 2}},
                             ChangeCase{"the only frame was deleted", kLoop, 1, 1, 2, 0, 0, {0, 0}},
                             ChangeCase{"all but the shown one deleted", kLoop, 5, 1, 2, 1, 1, {1, 1}},
                             ChangeCase{"going up, moved to the end", kBack, 5, 1, 1, 5, 5, {5, 4, 3}},
                             ChangeCase{"going down, moved to the start", kBack, 5, 5, 1, 5, 1, {1, 2, 3}},
                             ChangeCase{"going up, deleted", kBack, 5, 1, 2, 4, 0, {3, 4, 3}},
                             ChangeCase{"the last deleted while shown", kBack, 5, 3, 2, 4, 0, {4, 3, 2}},
                             ChangeCase{"going down, deleted", kBack, 5, 5, 1, 4, 0, {3, 2, 1}},
                             ChangeCase{"going down, the first deleted", kBack, 5, 5, 4, 4, 0, {1, 2, 3}},
                             ChangeCase{"down to two frames", kBack, 5, 1, 3, 2, 2, {2, 1, 2}}),
                         [](const testing::TestParamInfo<ChangeCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

TEST_F(PlaybackTest, ChangesWhileStoppedClampTheFrameShown) {
  p.Show(5, 5);
  p.FramesChanged(3, 0);
  EXPECT_EQ(p.Shown(), 3);
  EXPECT_EQ(p.Count(), 3);
  p.FramesChanged(0, 0);
  EXPECT_EQ(p.Shown(), 0);
  p.Show(-4, 3);
  EXPECT_EQ(p.Shown(), 1);
}

}  // namespace
}  // namespace kesmar
