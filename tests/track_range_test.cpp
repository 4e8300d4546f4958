#include "document/track_range.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <ostream>
#include <string>

namespace kesmar {
namespace {

enum class Op { Position, Min, Max };

struct RangeCase {
  const char* name;
  std::int32_t min, max, position;  // state before
  Op op;
  std::int32_t value;
  std::int32_t wantMin, wantMax, wantPosition;
  bool wantChanged;
  friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
};

TrackRange Make(std::int32_t min, std::int32_t max, std::int32_t position) {
  TrackRange r;
  r.SetMax(INT32_MAX);
  r.SetMin(min);
  r.SetMax(max);
  r.SetPosition(position);
  return r;
}

const RangeCase kCases[] = {
    // Position clamps and reports only a real change.
    {"position inside", 1, 20, 5, Op::Position, 7, 1, 20, 7, true},
    {"position same", 1, 20, 5, Op::Position, 5, 1, 20, 5, false},
    {"position above max clamps", 1, 3, 1, Op::Position, 11, 1, 3, 3, true},
    {"position below min clamps", 1, 20, 15, Op::Position, -4, 1, 20, 1, true},
    {"clamped to where it is", 1, 3, 3, Op::Position, 11, 1, 3, 3, false},
    {"start range click", 0, 1, 0, Op::Position, 6, 0, 1, 1, true},
    // Min: ignored above Max, otherwise pulls Position up.
    {"min raises position", 0, 1, 0, Op::Min, 1, 1, 1, 1, true},
    {"min below position", 0, 20, 7, Op::Min, 1, 1, 20, 7, false},
    {"min above max ignored", 1, 1, 1, Op::Min, 2, 1, 1, 1, false},
    {"min equal to max", 1, 5, 2, Op::Min, 5, 5, 5, 5, true},
    // Max: ignored below Min, otherwise pulls Position down.
    {"max lowers position", 1, 20, 7, Op::Max, 1, 1, 1, 1, true},
    {"max below min ignored", 1, 5, 3, Op::Max, 0, 1, 5, 3, false},
    {"max grows", 1, 1, 1, Op::Max, 20, 1, 20, 1, false},
    {"max to position", 1, 5, 5, Op::Max, 5, 1, 5, 5, false},
};

class TrackRangeRules : public testing::TestWithParam<RangeCase> {};

TEST_P(TrackRangeRules, FollowsTheRule) {
  const RangeCase& c = GetParam();
  TrackRange r = Make(c.min, c.max, c.position);
  ASSERT_EQ(r.Min(), c.min);
  ASSERT_EQ(r.Max(), c.max);
  ASSERT_EQ(r.Position(), c.position);
  bool changed = false;
  switch (c.op) {
    case Op::Position: changed = r.SetPosition(c.value); break;
    case Op::Min: changed = r.SetMin(c.value); break;
    case Op::Max: changed = r.SetMax(c.value); break;
  }
  EXPECT_EQ(r.Min(), c.wantMin);
  EXPECT_EQ(r.Max(), c.wantMax);
  EXPECT_EQ(r.Position(), c.wantPosition);
  EXPECT_EQ(changed, c.wantChanged);
}

INSTANTIATE_TEST_SUITE_P(Rules, TrackRangeRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RangeCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The commands' sequence "Min 1, Max N, Position 1" from every state they meet.
TEST(TrackRange, NewSequenceAlwaysEndsAtOne) {
  const struct {
    std::int32_t min, max, position;
  } starts[] = {{0, 1, 0}, {0, 1, 1}, {1, 20, 7}, {1, 20, 20}, {1, 5, 1}};
  for (const auto& s : starts) {
    TrackRange r = Make(s.min, s.max, s.position);
    r.SetMin(1);
    r.SetMax(1);
    r.SetPosition(1);
    EXPECT_EQ(r.Min(), 1);
    EXPECT_EQ(r.Max(), 1);
    EXPECT_EQ(r.Position(), 1) << "from " << s.min << ".." << s.max << " at " << s.position;
  }
}

}  // namespace
}  // namespace kesmar
