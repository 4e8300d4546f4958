// The drawing tools' steps in the cursor's history: each kind undone and redone at both ends
// and in the middle of a list, their labels, the frames followed by id, the bytes they hold,
// and the commands that record nothing when nothing changes.
#include "document/drawing_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/cursor.h"

namespace kesmar {
namespace {

constexpr PixelColor kBlack{};
constexpr PixelColor kWhite{255, 255, 255};
constexpr PixelColor kRed{255, 0, 0};

// Every frame's id and pixels, to compare whole states.
struct Snapshot {
  std::vector<FrameId> Ids;
  std::vector<std::vector<std::uint8_t>> Pixels;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(const CCursor& cursor) {
  Snapshot s;
  for (std::int32_t p = 1; p <= cursor.Frames().Count(); ++p) {
    const CBitMap& f = *cursor.Frames().Find(p);
    s.Ids.push_back(cursor.Frames().IdAt(p));
    s.Pixels.emplace_back(f.Pixels(), f.Pixels() + f.PixelBytes());
  }
  return s;
}

// Three frames: black, red with a white corner, black; the second current.
void LoadThree(CCursor& cursor) {
  CFrames frames;
  std::vector<std::unique_ptr<CBitMap>> images;
  images.push_back(std::make_unique<CBitMap>(32, 32, kBlack));
  images.push_back(std::make_unique<CBitMap>(32, 32, kRed));
  Plot(*images.back(), {0, 0}, kWhite);
  images.push_back(std::make_unique<CBitMap>(32, 32, kBlack));
  frames.Append(std::move(images));
  cursor.Load(std::move(frames), "c");
  cursor.SetPosition(2);
}

// The current frame with `points` painted in `c`.
std::unique_ptr<CBitMap> Painted(const CCursor& cursor, std::vector<PixelPoint> points, PixelColor c) {
  auto image = CopyImage(*cursor.Current());
  PlotAll(*image, points, c);
  return image;
}

TEST(DrawingSteps, EachKindUndoneAndRedoneAtTheEndsAndInTheMiddleWithItsLabel) {
  CCursor cursor;
  LoadThree(cursor);
  std::vector<Snapshot> states{Take(cursor)};
  const std::vector<std::string> labels{"карандаш",
                                        "заливку",
                                        "прямоугольник",
                                        "замену цвета во всех кадрах",
                                        "поворот вправо кадра",
                                        "отражение по горизонтали всех кадров",
                                        "сдвиг всех кадров",
                                        "замену цвета"};
  const FrameId second = cursor.Frames().IdAt(2);
  ASSERT_TRUE(PaintFrame(cursor, second, *Painted(cursor, LinePixels({1, 1}, {5, 3}), kWhite), DrawingTool::Pencil));
  states.push_back(Take(cursor));
  auto filled = CopyImage(*cursor.Current());
  FloodFill(*filled, {10, 10}, kBlack, Connectivity::Four);
  ASSERT_TRUE(PaintFrame(cursor, second, *filled, DrawingTool::Fill));
  states.push_back(Take(cursor));
  ASSERT_TRUE(PaintFrame(cursor, second, *Painted(cursor, RectanglePixels({2, 2}, {9, 9}, false), kRed),
                         DrawingTool::Rectangle));
  states.push_back(Take(cursor));
  ASSERT_TRUE(ReplaceColorInAllFrames(cursor, kBlack, PixelColor{0, 0, 9}));
  states.push_back(Take(cursor));
  ASSERT_TRUE(TransformFrames(cursor, FrameTransform::RotateRight, false));
  states.push_back(Take(cursor));
  ASSERT_TRUE(TransformFrames(cursor, FrameTransform::FlipHorizontal, true));
  states.push_back(Take(cursor));
  ASSERT_TRUE(TransformFrames(cursor, FrameTransform::ShiftDown, true));
  states.push_back(Take(cursor));
  auto replaced = CopyImage(*cursor.Current());
  ReplaceColor(*replaced, kRed, kWhite);
  ASSERT_TRUE(PaintFrame(cursor, second, *replaced, DrawingTool::Replace));
  states.push_back(Take(cursor));
  const std::size_t n = labels.size();
  ASSERT_EQ(cursor.UndoCount(), n);
  for (std::size_t i = 1; i < states.size(); ++i) EXPECT_NE(states[i], states[i - 1]) << i;
  // The current frame is the second through it all; the others change only by the all-frames steps.
  EXPECT_EQ(states[3].Pixels[0], states[0].Pixels[0]);
  EXPECT_NE(states[4].Pixels[0], states[3].Pixels[0]);
  EXPECT_EQ(states[5].Pixels[0], states[4].Pixels[0]);

  auto at = [&](std::size_t k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(Take(cursor) == states[k]);
    EXPECT_EQ(cursor.UndoCount(), k);
    EXPECT_EQ(cursor.UndoLabel(), k > 0 ? labels[k - 1] : "");
    EXPECT_EQ(cursor.RedoLabel(), k < n ? labels[k] : "");
    EXPECT_EQ(cursor.Position(), 2);
  };
  at(n);
  for (std::size_t k = n; k > 0; --k) {
    cursor.Undo();
    at(k - 1);
  }
  cursor.Undo();  // at the start: nothing more
  at(0);
  for (std::size_t k = 0; k < n; ++k) {
    cursor.Redo();
    at(k + 1);
  }
  cursor.Redo();  // at the end: nothing more
  at(n);
  // In the middle, back and forth over each kind.
  for (std::size_t k = 0; k < 4; ++k) cursor.Undo();
  at(n - 4);
  cursor.Redo();
  cursor.Redo();
  at(n - 2);
  cursor.Undo();
  at(n - 3);
  // A new step there ends the steps undone.
  ASSERT_TRUE(PaintFrame(cursor, second, *Painted(cursor, {{31, 31}}, kWhite), DrawingTool::Line));
  EXPECT_EQ(cursor.UndoLabel(), "линию");
  EXPECT_FALSE(cursor.CanRedo());
  cursor.Undo();
  EXPECT_TRUE(Take(cursor) == states[n - 3]);
  EXPECT_EQ(cursor.RedoLabel(), "линию");
}

// Twenty frames, each black with a white pixel at (n, 0) and a red one at (0, n + 1) for frame n
// (0-based), so that every frame and every transform of it looks different.
void LoadTwenty(CCursor& cursor) {
  CFrames frames;
  std::vector<std::unique_ptr<CBitMap>> images;
  for (int n = 0; n < 20; ++n) {
    images.push_back(std::make_unique<CBitMap>(32, 32, kBlack));
    Plot(*images.back(), {n, 0}, kWhite);
    Plot(*images.back(), {0, n + 1}, kRed);
  }
  frames.Append(std::move(images));
  cursor.Load(std::move(frames), "c");
}

// A range (the band page is 11 frames: 11 | 12 is a page's edge), the current frame alone, or
// every frame, transformed as one step; the range stays selected; undo and redo exact.
TEST(DrawingSteps, ATransformActsOnTheRangeAtTheEndsInTheMiddleAndAcrossAPage) {
  const struct {
    const char* name;
    std::int32_t start, extendTo;  // the current frame, then Shift to there (the same: no range)
    bool allFrames;
    FrameTransform t;
    FrameRange changed;
    std::string label;
  } cases[] = {
      {"at the start", 3, 1, false, FrameTransform::RotateRight, {1, 3}, "поворот вправо выбранных кадров"},
      {"at the end", 18, 20, false, FrameTransform::FlipVertical, {18, 20}, "отражение по вертикали выбранных кадров"},
      {"in the middle", 5, 7, false, FrameTransform::ShiftDown, {5, 7}, "сдвиг выбранных кадров"},
      {"across a page", 14, 9, false, FrameTransform::RotateLeft, {9, 14}, "поворот влево выбранных кадров"},
      {"every frame selected", 1, 20, false, FrameTransform::Rotate180, {1, 20}, "поворот на 180° выбранных кадров"},
      {"one frame", 12, 12, false, FrameTransform::FlipHorizontal, {12, 12}, "отражение по горизонтали кадра"},
      {"all frames, the range kept", 10, 12, true, FrameTransform::ShiftLeft, {1, 20}, "сдвиг всех кадров"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CCursor cursor;
    LoadTwenty(cursor);
    cursor.SetPosition(c.start);
    if (c.extendTo != c.start) cursor.ExtendSelection(c.extendTo);
    const Snapshot before = Take(cursor);
    std::vector<std::unique_ptr<CBitMap>> expected;
    for (std::int32_t p = 1; p <= 20; ++p) {
      const CBitMap& was = *cursor.Frames().Find(p);
      expected.push_back(c.changed.Holds(p) ? Transformed(was, c.t) : CopyImage(was));
    }
    const std::int32_t position = cursor.Position();
    ASSERT_TRUE(TransformFrames(cursor, c.t, c.allFrames));
    EXPECT_EQ(cursor.UndoCount(), 1u);
    EXPECT_EQ(cursor.UndoLabel(), c.label);
    // The range stays as it was chosen.
    EXPECT_EQ(cursor.Selection(), (FrameRange{std::min(c.start, c.extendTo), std::max(c.start, c.extendTo)}));
    EXPECT_EQ(cursor.Position(), position);
    const Snapshot after = Take(cursor);
    EXPECT_EQ(after.Ids, before.Ids);
    for (std::int32_t p = 1; p <= 20; ++p) {
      const CBitMap& e = *expected[p - 1];
      EXPECT_EQ(after.Pixels[p - 1], std::vector<std::uint8_t>(e.Pixels(), e.Pixels() + e.PixelBytes())) << p;
      EXPECT_EQ(after.Pixels[p - 1] != before.Pixels[p - 1], c.changed.Holds(p)) << p;
    }
    for (int round = 0; round < 2; ++round) {
      cursor.Undo();
      EXPECT_TRUE(Take(cursor) == before);
      EXPECT_EQ(cursor.Position(), position);
      EXPECT_FALSE(cursor.Modified());
      cursor.Redo();
      EXPECT_TRUE(Take(cursor) == after);
    }
  }
}

TEST(DrawingSteps, StepsFollowTheirFramesByIdThroughMoves) {
  CCursor cursor;
  LoadThree(cursor);
  const Snapshot before = Take(cursor);
  const FrameId second = cursor.Frames().IdAt(2);
  ASSERT_TRUE(PaintFrame(cursor, second, *Painted(cursor, {{4, 4}}, kWhite), DrawingTool::Pencil));
  ASSERT_TRUE(TransformFrames(cursor, FrameTransform::Rotate180, false));
  const Snapshot drawn = Take(cursor);
  cursor.MoveFrame(2, 3);  // the frame drawn on moves to the end
  cursor.Undo();
  cursor.Undo();
  cursor.Undo();
  EXPECT_TRUE(Take(cursor) == before);
  cursor.Redo();
  cursor.Redo();
  EXPECT_TRUE(Take(cursor) == drawn);
  EXPECT_EQ(ColorAt(*cursor.Frames().Find(2), {27, 27}), kWhite);
}

TEST(DrawingSteps, NothingChangedIsNoStep) {
  CCursor cursor;
  LoadThree(cursor);
  const FrameId second = cursor.Frames().IdAt(2);
  EXPECT_FALSE(PaintFrame(cursor, second, *CopyImage(*cursor.Current()), DrawingTool::Pencil));    // the same pixels
  EXPECT_FALSE(PaintFrame(cursor, 999, *Painted(cursor, {{1, 1}}, kWhite), DrawingTool::Pencil));  // no such frame
  EXPECT_FALSE(PaintFrame(cursor, second, CBitMap(16, 32, kWhite), DrawingTool::Pencil));          // another size
  EXPECT_FALSE(ReplaceColorInAllFrames(cursor, PixelColor{1, 2, 3}, kWhite));                      // no such colour
  EXPECT_FALSE(ReplaceColorInAllFrames(cursor, kRed, kRed));
  EXPECT_FALSE(cursor.CanUndo());
  EXPECT_FALSE(cursor.Modified());
  CCursor empty;
  EXPECT_FALSE(TransformFrames(empty, FrameTransform::FlipVertical, false));
  EXPECT_FALSE(TransformFrames(empty, FrameTransform::FlipVertical, true));
  EXPECT_FALSE(empty.CanUndo());
}

TEST(DrawingSteps, BytesHeldAreTheChangedPixelsAndNoFrameATransformKeepsInShape) {
  CCursor cursor;
  LoadThree(cursor);
  const FrameId second = cursor.Frames().IdAt(2);
  ASSERT_TRUE(PaintFrame(cursor, second, *Painted(cursor, {{1, 1}, {2, 1}, {3, 1}}, kWhite), DrawingTool::Pencil));
  const std::size_t stroke = cursor.HistoryBytes();
  EXPECT_GT(stroke, 0u);
  EXPECT_LT(stroke, 100u);  // three pixels, not a frame of 3072 bytes
  // A transform of square frames is undone by its inverse: no pixels held.
  ASSERT_TRUE(TransformFrames(cursor, FrameTransform::RotateLeft, true));
  EXPECT_LT(cursor.HistoryBytes(), stroke + 100);
  // A replace holds the pixels of the colour only (one white pixel left in frame 2).
  ASSERT_TRUE(ReplaceColorInAllFrames(cursor, kWhite, kBlack));
  EXPECT_LT(cursor.HistoryBytes(), stroke + 200);
}

TEST(DrawingSteps, ARotationOfAFrameNotSquareHoldsItsImageWhileDone) {
  CCursor cursor;
  CFrames frames;
  std::vector<std::unique_ptr<CBitMap>> images;
  images.push_back(std::make_unique<CBitMap>(4, 2, kBlack));
  Plot(*images.back(), {3, 0}, kWhite);
  images.push_back(std::make_unique<CBitMap>(32, 32, kBlack));
  Plot(*images.back(), {0, 0}, kWhite);
  frames.Append(std::move(images));
  cursor.Load(std::move(frames), "c");
  const Snapshot before = Take(cursor);
  ASSERT_TRUE(TransformFrames(cursor, FrameTransform::RotateRight, true));
  EXPECT_EQ(cursor.Frames().Find(1)->Width(), 2);
  EXPECT_EQ(ColorAt(*cursor.Frames().Find(1), {1, 3}), kWhite);
  EXPECT_EQ(ColorAt(*cursor.Frames().Find(2), {31, 0}), kWhite);
  const Snapshot after = Take(cursor);
  EXPECT_GE(cursor.HistoryBytes(), cursor.Frames().Find(1)->PixelBytes());
  cursor.Undo();
  EXPECT_TRUE(Take(cursor) == before);
  EXPECT_EQ(cursor.Frames().Find(1)->Width(), 4);
  EXPECT_LT(cursor.HistoryBytes(), 100u);
  cursor.Redo();
  EXPECT_TRUE(Take(cursor) == after);
}

TEST(DrawingSteps, TenThousandStrokesStayWithinTheBound) {
  CCursor cursor;
  LoadThree(cursor);
  const FrameId second = cursor.Frames().IdAt(2);
  auto image = CopyImage(*cursor.Current());
  for (int i = 0; i < 10'000; ++i) {
    const PixelColor c{std::uint8_t(i), std::uint8_t(i >> 8), 7};
    PlotAll(*image, LinePixels({0, i % 32}, {31, (i * 7) % 32}), c);
    ASSERT_TRUE(PaintFrame(cursor, second, *image, DrawingTool::Pencil));
  }
  EXPECT_EQ(cursor.UndoCount(), 10'000u);  // none dropped
  EXPECT_LT(cursor.HistoryBytes(), kHistoryLimitBytes);
  while (cursor.CanUndo()) cursor.Undo();
  EXPECT_EQ(ColorAt(*cursor.Current(), {5, 5}), kRed);
  EXPECT_EQ(ColorAt(*cursor.Current(), {0, 0}), kWhite);
}

}  // namespace
}  // namespace kesmar
