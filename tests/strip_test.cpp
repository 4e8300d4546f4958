#include "frames/strip.h"

#include <gtest/gtest.h>

#include <vector>

namespace kesmar {
namespace {

// Every pixel tells where it came from: R = row from the top, G = column, B = `tag`.
// Rows past 255 wrap; the tests below stay within 256 rows where it matters.
std::unique_ptr<CBitMap> Pattern(std::int32_t width, std::int32_t height, std::uint8_t tag) {
  auto image = std::make_unique<CBitMap>(width, height, PixelColor{});
  for (std::int32_t t = 0; t < height; ++t)
    for (std::int32_t x = 0; x < width; ++x)
      image->SetPixel(x, height - 1 - t, PixelColor{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(x), tag});
  return image;
}

bool SamePixels(const CBitMap& a, const CBitMap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (std::int32_t y = 0; y < a.Height(); ++y)
    for (std::int32_t x = 0; x < a.Width(); ++x)
      if (!(a.GetPixel(x, y) == b.GetPixel(x, y))) return false;
  return true;
}

bool AllBlack(const CBitMap& image) {
  for (std::int32_t y = 0; y < image.Height(); ++y)
    for (std::int32_t x = 0; x < image.Width(); ++x)
      if (!(image.GetPixel(x, y) == PixelColor{})) return false;
  return true;
}

// An image without pixels whose header says 32 x `height` (a failed load: 8 bits).
std::unique_ptr<CBitMap> WithoutPixels(std::int32_t height) {
  std::vector<std::uint8_t> file(54, 0);
  file[0] = 'B';
  file[1] = 'M';
  file[18] = 32;
  for (int i = 0; i < 4; ++i) file[22 + i] = static_cast<std::uint8_t>(height >> (8 * i));
  file[28] = 8;
  return std::make_unique<CBitMap>(file, "failed.bmp");
}

TEST(SliceStrip, WorkedExampleOfThreeFrames) {
  struct Row {
    std::int32_t stripStored, position, frameStored;
  };
  // Strip row from the top t is stored row 95 - t; it becomes frame t mod 3, row t div 3.
  const Row rows[] = {
      {95, 1, 31}, {94, 2, 31}, {93, 3, 31}, {92, 1, 30}, {91, 2, 30},
      {90, 3, 30}, {89, 1, 29}, {2, 1, 0},   {1, 2, 0},   {0, 3, 0},
  };
  const auto strip = Pattern(32, 96, 5);
  CFrames frames;
  SliceStrip(frames, *strip);
  ASSERT_EQ(frames.Count(), 3);
  for (const Row& r : rows) {
    const CBitMap* frame = frames.Find(r.position);
    ASSERT_NE(frame, nullptr);
    for (std::int32_t x = 0; x < 32; ++x)
      EXPECT_EQ(frame->GetPixel(x, r.frameStored), strip->GetPixel(x, r.stripStored))
          << "strip stored row " << r.stripStored << ", column " << x;
  }
}

TEST(SliceStrip, EveryRowFollowsTheInterleaving) {
  // Heights 32..100: N = height div 32 frames from the top 32 N rows, the rest ignored.
  for (std::int32_t height : {32, 64, 95, 96, 100, 128, 255}) {
    SCOPED_TRACE(height);
    const std::int32_t n = height / 32;
    const auto strip = Pattern(32, height, 1);
    CFrames frames;
    SliceStrip(frames, *strip);
    ASSERT_EQ(frames.Count(), n);
    for (std::int32_t k = 0; k < n; ++k) {
      const CBitMap* frame = frames.Find(k + 1);
      ASSERT_TRUE(frame->HasPixels());
      ASSERT_EQ(frame->Width(), 32);
      ASSERT_EQ(frame->Height(), 32);
      for (std::int32_t i = 0; i < 32; ++i)
        for (std::int32_t x = 0; x < 32; ++x)
          ASSERT_EQ(frame->GetPixel(x, 31 - i),
                    (PixelColor{static_cast<std::uint8_t>(n * i + k), static_cast<std::uint8_t>(x), 1}))
              << "frame " << k + 1 << " row " << i << " column " << x;
    }
  }
}

TEST(SliceStrip, OneFrameEqualsTheStrip) {
  const auto strip = Pattern(32, 32, 3);
  CFrames frames;
  SliceStrip(frames, *strip);
  ASSERT_EQ(frames.Count(), 1);
  EXPECT_TRUE(SamePixels(*frames.Find(1), *strip));
}

TEST(SliceStrip, TooShortOrNegativeHeightAppendsNothing) {
  std::vector<std::int32_t> heights;
  for (std::int32_t h = 0; h < 32; ++h) heights.push_back(h);
  for (std::int32_t h : {-1, -31, -32, -33, -100, INT32_MIN}) heights.push_back(h);
  for (std::int32_t height : heights) {
    CFrames frames;
    frames.InsertAfter(0, Pattern(32, 32, 7));
    const CBitMap* before = frames.Find(1);
    // A negative height only comes from a failed load (a top-down file).
    const auto strip = height >= 0 ? Pattern(32, height, 1) : WithoutPixels(height);
    SliceStrip(frames, *strip);
    EXPECT_EQ(frames.Count(), 1) << height;
    EXPECT_EQ(frames.Find(1), before);
  }
}

TEST(SliceStrip, AppendsAfterTheFramesAlreadyThere) {
  CFrames frames;
  frames.InsertAfter(0, Pattern(32, 32, 10));
  frames.InsertAfter(1, Pattern(32, 32, 11));
  const CBitMap* first = frames.Find(1);
  const CBitMap* second = frames.Find(2);
  const auto strip = Pattern(32, 96, 12);
  SliceStrip(frames, *strip);
  ASSERT_EQ(frames.Count(), 5);
  EXPECT_EQ(frames.Find(1), first);
  EXPECT_EQ(frames.Find(2), second);
  for (std::int32_t p = 3; p <= 5; ++p) {
    // The top row of new frame k is strip row k from the top.
    EXPECT_EQ(frames.Find(p)->GetPixel(0, 31), (PixelColor{static_cast<std::uint8_t>(p - 3), 0, 12}));
  }
  // The strip itself is left as it was.
  EXPECT_TRUE(SamePixels(*strip, *Pattern(32, 96, 12)));
}

TEST(SliceStrip, OddStripsGiveBlackWhereTheyHaveNothing) {
  // Without pixels: black frames, one per 32 rows of the header.
  {
    CFrames frames;
    SliceStrip(frames, *WithoutPixels(96));
    ASSERT_EQ(frames.Count(), 3);
    for (std::int32_t p = 1; p <= 3; ++p) {
      EXPECT_TRUE(frames.Find(p)->HasPixels());
      EXPECT_TRUE(AllBlack(*frames.Find(p)));
    }
  }
  // Narrower than 32: missing columns black. Wider: columns past 32 ignored.
  for (std::int32_t width : {5, 40}) {
    SCOPED_TRACE(width);
    CFrames frames;
    SliceStrip(frames, *Pattern(width, 64, 9));
    ASSERT_EQ(frames.Count(), 2);
    const CBitMap& frame = *frames.Find(2);
    EXPECT_EQ(frame.Width(), 32);
    for (std::int32_t x = 0; x < 32; ++x) {
      const PixelColor expected = x < width ? PixelColor{1, static_cast<std::uint8_t>(x), 9} : PixelColor{};
      EXPECT_EQ(frame.GetPixel(x, 31), expected) << x;
    }
  }
}

TEST(AssembleStrip, InterleavesTheRowsOfAllFrames) {
  CFrames frames;
  for (std::uint8_t tag : {20, 21, 22}) frames.InsertAfter(frames.Count(), Pattern(32, 32, tag));
  const auto strip = AssembleStrip(frames);
  ASSERT_TRUE(strip->HasPixels());
  ASSERT_EQ(strip->Width(), 32);
  ASSERT_EQ(strip->Height(), 96);
  for (std::int32_t t = 0; t < 96; ++t)
    for (std::int32_t x = 0; x < 32; ++x)
      ASSERT_EQ(strip->GetPixel(x, 95 - t), (PixelColor{static_cast<std::uint8_t>(t / 3), static_cast<std::uint8_t>(x),
                                                        static_cast<std::uint8_t>(20 + t % 3)}))
          << "strip row " << t << " column " << x;
  EXPECT_EQ(frames.Count(), 3);

  CFrames again;
  SliceStrip(again, *strip);
  ASSERT_EQ(again.Count(), 3);
  for (std::int32_t p = 1; p <= 3; ++p) EXPECT_TRUE(SamePixels(*again.Find(p), *frames.Find(p))) << p;
}

TEST(AssembleStrip, SliceThenAssembleKeepsTheTopRows) {
  const auto strip = Pattern(32, 100, 4);
  CFrames frames;
  SliceStrip(frames, *strip);
  const auto back = AssembleStrip(frames);
  ASSERT_EQ(back->Height(), 96);
  for (std::int32_t t = 0; t < 96; ++t)
    for (std::int32_t x = 0; x < 32; ++x)
      ASSERT_EQ(back->GetPixel(x, 95 - t), strip->GetPixel(x, 99 - t)) << t << "," << x;
}

TEST(AssembleStrip, EmptyListGivesAnEmptyImageWithPixels) {
  const CFrames frames;
  const auto strip = AssembleStrip(frames);
  EXPECT_TRUE(strip->HasPixels());
  EXPECT_EQ(strip->Width(), 32);
  EXPECT_EQ(strip->Height(), 0);
  EXPECT_EQ(strip->PixelBytes(), 0u);
}

TEST(AssembleStrip, FramesWithoutPixelsBecomeBlack) {
  CFrames frames;
  frames.InsertAfter(0, Pattern(32, 32, 30));
  frames.InsertAfter(1, WithoutPixels(32));
  frames.InsertAfter(2, nullptr);
  frames.InsertAfter(3, Pattern(32, 32, 33));
  const auto strip = AssembleStrip(frames);
  ASSERT_EQ(strip->Height(), 128);
  for (std::int32_t t = 0; t < 128; ++t) {
    const std::int32_t k = t % 4;
    const PixelColor expected = k == 0   ? PixelColor{static_cast<std::uint8_t>(t / 4), 7, 30}
                                : k == 3 ? PixelColor{static_cast<std::uint8_t>(t / 4), 7, 33}
                                         : PixelColor{};
    EXPECT_EQ(strip->GetPixel(7, 127 - t), expected) << "strip row " << t;
  }
}

}  // namespace
}  // namespace kesmar
