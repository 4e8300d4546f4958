#include "frames/frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace kesmar {
namespace {

// Frames are told apart by the red value of their only pixel.
std::unique_ptr<CBitMap> Frame(int id) {
  return std::make_unique<CBitMap>(1, 1, PixelColor{static_cast<std::uint8_t>(id), 0, 0});
}

void Fill(CFrames& frames, const std::vector<int>& ids) {
  for (int id : ids) frames.InsertAfter(frames.Count(), Frame(id));
}

// The ids in list order, -1 for a frame without image; nothing is found past Count.
std::vector<int> Ids(const CFrames& frames) {
  std::vector<int> ids;
  for (std::int32_t p = 1; p <= frames.Count(); ++p) {
    const CBitMap* image = frames.Find(p);
    ids.push_back(image ? image->GetPixel(0, 0).R : -1);
  }
  EXPECT_EQ(frames.Find(frames.Count() + 1), nullptr);
  return ids;
}

struct OperationCase {
  const char* what;
  std::vector<int> before;
  std::function<void(CFrames&)> operation;
  std::vector<int> after;
  friend void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.what; }
};

const int kNew = 9;
auto Insert(std::int32_t p) {
  return [p](CFrames& f) { f.InsertAfter(p, Frame(kNew)); };
}
auto Delete(std::int32_t p) {
  return [p](CFrames& f) { f.DeleteAt(p); };
}
auto SwapBack(std::int32_t p) {
  return [p](CFrames& f) { f.SwapWithPrevious(p); };
}
auto SwapOn(std::int32_t p) {
  return [p](CFrames& f) { f.SwapWithNext(p); };
}

auto MoveTo(std::int32_t from, std::int32_t to) {
  return [from, to](CFrames& f) { f.Move(from, to); };
}
auto TakeOut(std::int32_t p, std::int32_t n) {
  return [p, n](CFrames& f) { f.Take(p, n); };
}
std::vector<std::unique_ptr<CBitMap>> Images(std::vector<int> ids) {
  std::vector<std::unique_ptr<CBitMap>> images;
  for (int id : ids) images.push_back(Frame(id));
  return images;
}

const std::vector<int> kNone;
const std::vector<int> kAbc = {1, 2, 3};

std::vector<OperationCase> OperationCases() {
  return {
      {"InsertAfter(0) on empty", kNone, Insert(0), {kNew}},
      {"InsertAfter(7) on empty", kNone, Insert(7), {kNew}},
      {"InsertAfter(-1) on empty", kNone, Insert(-1), {kNew}},
      {"InsertAfter(1) in the middle", {1, 2}, Insert(1), {1, kNew, 2}},
      {"InsertAfter(0) puts first", {1, 2}, Insert(0), {kNew, 1, 2}},
      {"InsertAfter(Count) appends", {1, 2}, Insert(2), {1, 2, kNew}},
      {"InsertAfter(99) appends", {1, 2}, Insert(99), {1, 2, kNew}},
      {"InsertAfter(INT32_MAX) appends", {1, 2}, Insert(INT32_MAX), {1, 2, kNew}},
      // Our choice for a negative position: like 0, the frame goes first.
      {"InsertAfter(-5) puts first", {1, 2}, Insert(-5), {kNew, 1, 2}},
      {"InsertAfter(INT32_MIN) puts first", {1, 2}, Insert(INT32_MIN), {kNew, 1, 2}},

      {"DeleteAt(0)", kAbc, Delete(0), kAbc},
      {"DeleteAt(-1)", kAbc, Delete(-1), kAbc},
      {"DeleteAt(Count + 1)", kAbc, Delete(4), kAbc},
      {"DeleteAt(INT32_MIN)", kAbc, Delete(INT32_MIN), kAbc},
      {"DeleteAt(1) on empty", kNone, Delete(1), kNone},
      {"DeleteAt(1) of the only frame", {1}, Delete(1), kNone},
      {"DeleteAt(1)", kAbc, Delete(1), {2, 3}},
      {"DeleteAt(2)", kAbc, Delete(2), {1, 3}},
      {"DeleteAt(Count)", kAbc, Delete(3), {1, 2}},

      {"SwapWithPrevious(1)", kAbc, SwapBack(1), kAbc},
      {"SwapWithPrevious(0)", kAbc, SwapBack(0), kAbc},
      {"SwapWithPrevious(Count + 1)", kAbc, SwapBack(4), kAbc},
      {"SwapWithPrevious(2)", kAbc, SwapBack(2), {2, 1, 3}},
      {"SwapWithPrevious(3)", kAbc, SwapBack(3), {1, 3, 2}},
      {"SwapWithNext(Count)", kAbc, SwapOn(3), kAbc},
      {"SwapWithNext(0)", kAbc, SwapOn(0), kAbc},
      {"SwapWithNext(-1)", kAbc, SwapOn(-1), kAbc},
      {"SwapWithNext(1)", kAbc, SwapOn(1), {2, 1, 3}},
      {"SwapWithNext(2)", kAbc, SwapOn(2), {1, 3, 2}},
      {"SwapWithNext(1) of one frame", {1}, SwapOn(1), {1}},

      {"Move(1, 3)", kAbc, MoveTo(1, 3), {2, 3, 1}},
      {"Move(3, 1)", kAbc, MoveTo(3, 1), {3, 1, 2}},
      {"Move(2, 2)", kAbc, MoveTo(2, 2), kAbc},
      {"Move(0, 2)", kAbc, MoveTo(0, 2), kAbc},
      {"Move(2, 4)", kAbc, MoveTo(2, 4), kAbc},

      {"Take(2, 2)", {1, 2, 3, 4}, TakeOut(2, 2), {1, 4}},
      {"Take(3, 2) past the end", kAbc, TakeOut(3, 2), kAbc},
      {"Take(0, 1)", kAbc, TakeOut(0, 1), kAbc},
      {"Take(1, 0)", kAbc, TakeOut(1, 0), kAbc},
      {"several InsertAfter(1)",
       kAbc,
       [](CFrames& f) {
         f.InsertAfter(1, Images({7, 8}));
       },
       {1, 7, 8, 2, 3}},
      {"several InsertAfter(-3)",
       kAbc,
       [](CFrames& f) {
         f.InsertAfter(-3, Images({7, 8}));
       },
       {7, 8, 1, 2, 3}},
      {"several InsertAfter(9)",
       kAbc,
       [](CFrames& f) {
         f.InsertAfter(9, Images({7, 8}));
       },
       {1, 2, 3, 7, 8}},
      {"ReplaceImage(2)",
       kAbc,
       [](CFrames& f) { EXPECT_EQ(f.ReplaceImage(2, Frame(7))->GetPixel(0, 0).R, 2); },
       {1, 7, 3}},
      {"ReplaceImage(4)", kAbc, [](CFrames& f) { EXPECT_EQ(f.ReplaceImage(4, Frame(7))->GetPixel(0, 0).R, 7); }, kAbc},

      {"Clear", kAbc, [](CFrames& f) { f.Clear(); }, kNone},
      {"Clear on empty", kNone, [](CFrames& f) { f.Clear(); }, kNone},
  };
}

class FrameOperation : public testing::TestWithParam<OperationCase> {};

TEST_P(FrameOperation, GivesTheList) {
  const OperationCase& c = GetParam();
  CFrames frames;
  Fill(frames, c.before);
  c.operation(frames);
  EXPECT_EQ(Ids(frames), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameOperation, testing::ValuesIn(OperationCases()),
                         [](const testing::TestParamInfo<OperationCase>& info) {
                           std::string id;
                           for (char ch : std::string(info.param.what))
                             id += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return id;
                         });

TEST(FrameList, NewListIsEmpty) {
  const CFrames frames;
  EXPECT_EQ(frames.Count(), 0);
  EXPECT_EQ(frames.Find(1), nullptr);
}

TEST(FrameList, FindLendsTheImageHandedIn) {
  CFrames frames;
  std::vector<const CBitMap*> handedIn;
  for (int id : {1, 2, 3}) {
    auto frame = Frame(id);
    handedIn.push_back(frame.get());
    frames.InsertAfter(frames.Count(), std::move(frame));
  }
  for (std::int32_t p : {0, -1, 4, INT32_MIN, INT32_MAX}) EXPECT_EQ(frames.Find(p), nullptr) << p;
  for (std::int32_t p = 1; p <= 3; ++p) EXPECT_EQ(frames.Find(p), handedIn[p - 1]) << p;
  // Swapping moves the images, not copies of them.
  frames.SwapWithNext(1);
  EXPECT_EQ(frames.Find(1), handedIn[1]);
  EXPECT_EQ(frames.Find(2), handedIn[0]);
}

// Ids stay with their frames through swaps, moves, replacements and a trip out and back.
TEST(FrameList, IdsFollowTheirFrames) {
  CFrames frames;
  Fill(frames, {1, 2, 3, 4});
  std::vector<FrameId> ids;
  for (std::int32_t p = 1; p <= 4; ++p) ids.push_back(frames.IdAt(p));
  EXPECT_EQ(std::set<FrameId>(ids.begin(), ids.end()).size(), 4u);
  EXPECT_EQ(frames.IdAt(0), 0u);
  EXPECT_EQ(frames.IdAt(5), 0u);
  EXPECT_EQ(frames.IndexOf(0), 0);
  frames.SwapWithNext(1);
  frames.Move(4, 1);
  frames.ReplaceImage(3, Frame(9));
  EXPECT_EQ(Ids(frames), (std::vector<int>{4, 2, 9, 3}));
  EXPECT_EQ(frames.IndexOf(ids[0]), 3);
  EXPECT_EQ(frames.IndexOf(ids[3]), 1);
  std::vector<FrameEntry> out = frames.Take(2, 2);
  const CBitMap* image = out[0].Image.get();
  EXPECT_EQ(frames.IndexOf(ids[0]), 0);
  frames.InsertAfter(2, Frame(5));
  frames.PutAfter(0, std::move(out));
  EXPECT_EQ(Ids(frames), (std::vector<int>{2, 9, 4, 3, 5}));
  EXPECT_EQ(frames.IndexOf(ids[0]), 2);
  EXPECT_EQ(frames.Find(1), image);
  EXPECT_EQ(std::set<FrameId>({frames.IdAt(1), frames.IdAt(2), frames.IdAt(3), frames.IdAt(4), frames.IdAt(5)}).size(),
            5u);
}

TEST(FrameList, FramesWithoutPixelsOrImageAreFreedCleanly) {
  // A failed load (8-bit header) and a node without image: deleting and clearing free them
  // without touching a pixel buffer (the sanitizer run checks).
  std::vector<std::uint8_t> file(54, 0);
  file[0] = 'B';
  file[1] = 'M';
  file[28] = 8;
  CFrames frames;
  frames.InsertAfter(0, std::make_unique<CBitMap>(file, "8bit.bmp"));
  frames.InsertAfter(1, nullptr);
  frames.InsertAfter(2, std::make_unique<CBitMap>(file, "8bit.bmp"));
  Fill(frames, {4});
  EXPECT_FALSE(frames.Find(1)->HasPixels());
  EXPECT_EQ(frames.Find(2), nullptr);
  frames.DeleteAt(1);
  EXPECT_EQ(Ids(frames), (std::vector<int>{-1, 0, 4}));
  frames.Clear();
  EXPECT_EQ(Ids(frames), kNone);
}

TEST(FrameList, MillionFramesClearAndDestroyWithoutDeepRecursion) {
  constexpr std::int32_t kMany = 1'000'000;
  auto frames = std::make_unique<CFrames>();
  for (int round = 0; round < 2; ++round) {
    for (std::int32_t i = 0; i < kMany; ++i) frames->InsertAfter(frames->Count(), Frame(i));
    ASSERT_EQ(frames->Count(), kMany);
    if (round == 0) {
      frames->Clear();
      EXPECT_EQ(frames->Count(), 0);
      EXPECT_EQ(frames->Find(1), nullptr);
    }
  }
  frames.reset();  // destruction of a full list
}

}  // namespace
}  // namespace kesmar
