// The drawing tools' pixels: lines, shapes and their constraints as tables of coordinates and
// pictures, fills against a plain breadth-first search, colour replacement, mirroring, the
// transforms undone by their inverses, and the palette's order.
#include "image/pixel_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kesmar {
namespace {

constexpr PixelColor kBlack{};
constexpr PixelColor kWhite{255, 255, 255};
constexpr PixelColor kRed{255, 0, 0};

// The points as a picture of w x h: '#' for a point, '.' for none, rows joined by '|'.
std::string Art(const std::vector<PixelPoint>& points, int w, int h) {
  std::vector<std::string> rows(h, std::string(w, '.'));
  for (const PixelPoint p : points) {
    if (p.X < 0 || p.X >= w || p.Y < 0 || p.Y >= h) return "outside";
    rows[p.Y][p.X] = '#';
  }
  std::string art;
  for (const std::string& row : rows) art += (art.empty() ? "" : "|") + row;
  return art;
}

bool RowLess(PixelPoint a, PixelPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; }

// Sorted row by row from the top, each point once.
bool RowOrderedOnce(const std::vector<PixelPoint>& points) {
  for (std::size_t i = 1; i < points.size(); ++i)
    if (!RowLess(points[i - 1], points[i])) return false;
  return true;
}

std::vector<std::uint8_t> Bytes(const CBitMap& image) { return {image.Pixels(), image.Pixels() + image.PixelBytes()}; }

std::unique_ptr<CBitMap> Noise(int w, int h, unsigned seed, int colors) {
  auto image = std::make_unique<CBitMap>(w, h, kBlack);
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Plot(*image, {x, y}, PixelColor{std::uint8_t(random() % colors), 0, 0});
  return image;
}

TEST(LinePixels, TableOfLines) {
  struct Case {
    PixelPoint a, b;
    std::vector<PixelPoint> expected;
  };
  const Case cases[] = {
      {{3, 4}, {3, 4}, {{3, 4}}},  // zero length: the one pixel
      {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {{3, 0}, {0, 0}, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
      {{1, 3}, {1, 0}, {{1, 3}, {1, 2}, {1, 1}, {1, 0}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {{3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {{0, 0}, {1, 0}, {{0, 0}, {1, 0}}},
      {{0, 0}, {1, 1}, {{0, 0}, {1, 1}}},
      {{-2, 0}, {1, 0}, {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}}},  // beyond the frame: drawing clips
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.X << "," << c.a.Y << " to " << c.b.X << "," << c.b.Y);
    EXPECT_EQ(LinePixels(c.a, c.b), c.expected);
  }
}

TEST(LinePixels, EveryLineTouchesFromEndToEndWithOnePixelPerStep) {
  std::mt19937 random(7);
  for (int i = 0; i < 500; ++i) {
    const PixelPoint a{int(random() % 32), int(random() % 32)}, b{int(random() % 32), int(random() % 32)};
    const std::vector<PixelPoint> line = LinePixels(a, b);
    ASSERT_EQ(line.front(), a);
    ASSERT_EQ(line.back(), b);
    ASSERT_EQ(line.size(), std::size_t(std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y)) + 1));
    for (std::size_t k = 1; k < line.size(); ++k) {
      ASSERT_LE(std::abs(line[k].X - line[k - 1].X), 1);
      ASSERT_LE(std::abs(line[k].Y - line[k - 1].Y), 1);
    }
  }
}

TEST(Constraints, OctantsAndSquares) {
  struct Case {
    PixelPoint from, to, octant, square;
  };
  const Case cases[] = {
      {{10, 10}, {10, 10}, {10, 10}, {10, 10}}, {{10, 10}, {20, 12}, {20, 10}, {20, 20}},
      {{10, 10}, {12, 20}, {10, 20}, {20, 20}}, {{10, 10}, {20, 18}, {20, 20}, {20, 20}},
      {{10, 10}, {4, 15}, {4, 16}, {4, 16}},    {{10, 10}, {0, 10}, {0, 10}, {0, 20}},
      {{10, 10}, {7, 2}, {10, 2}, {2, 2}},      {{5, 5}, {2, 7}, {2, 8}, {2, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.X << "," << c.to.Y);
    EXPECT_EQ(ConstrainToOctant(c.from, c.to), c.octant);
    EXPECT_EQ(ConstrainToSquare(c.from, c.to), c.square);
  }
}

TEST(RectanglePixels, OutlinesAndFills) {
  struct Case {
    PixelPoint a, b;
    bool filled;
    std::string art;
  };
  const Case cases[] = {
      {{1, 1}, {1, 1}, false, ".....|.#...|.....|....."}, {{1, 1}, {1, 1}, true, ".....|.#...|.....|....."},
      {{0, 1}, {4, 1}, false, ".....|#####|.....|....."}, {{2, 3}, {2, 0}, false, "..#..|..#..|..#..|..#.."},
      {{4, 3}, {0, 0}, false, "#####|#...#|#...#|#####"}, {{0, 0}, {4, 3}, true, "#####|#####|#####|#####"},
      {{1, 0}, {2, 3}, false, ".##..|.##..|.##..|.##.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.art);
    const std::vector<PixelPoint> points = RectanglePixels(c.a, c.b, c.filled);
    EXPECT_EQ(Art(points, 5, 4), c.art);
    EXPECT_TRUE(RowOrderedOnce(points));
  }
}

TEST(EllipsePixels, OutlinesAndFillsInTheirBox) {
  struct Case {
    PixelPoint a, b;
    std::string outline, fill;
  };
  const Case cases[] = {
      {{2, 2}, {2, 2}, "..........|..........|..#.......|..........", "..........|..........|..#.......|.........."},
      {{0, 1}, {5, 1}, "..........|######....|..........|..........", "..........|######....|..........|.........."},
      {{1, 0}, {1, 3}, ".#........|.#........|.#........|.#........", ".#........|.#........|.#........|.#........"},
      {{0, 0}, {1, 1}, "##........|##........|..........|..........", "##........|##........|..........|.........."},
      {{0, 0}, {2, 2}, ".#........|#.#.......|.#........|..........", ".#........|###.......|.#........|.........."},
      {{3, 3}, {0, 0}, ".##.......|#..#......|#..#......|.##.......", ".##.......|####......|####......|.##......."},
      {{0, 0}, {9, 3}, "..######..|##......##|##......##|..######..", "..######..|##########|##########|..######.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outline);
    EXPECT_EQ(Art(EllipsePixels(c.a, c.b, false), 10, 4), c.outline);
    EXPECT_EQ(Art(EllipsePixels(c.a, c.b, true), 10, 4), c.fill);
  }
  // A circle of nine pixels across, as drawn with Shift.
  EXPECT_EQ(Art(EllipsePixels({0, 0}, ConstrainToSquare({0, 0}, {8, 5}), false), 9, 9),
            "...###...|..#...#..|.#.....#.|#.......#|#.......#|#.......#|.#.....#.|..#...#..|...###...");
}

TEST(EllipsePixels, EveryBoxGivesASymmetricClosedShapeTouchingItsFourSides) {
  for (int w = 0; w < 14; ++w) {
    for (int h = 0; h < 14; ++h) {
      SCOPED_TRACE(testing::Message() << w << " x " << h);
      const std::vector<PixelPoint> outline = EllipsePixels({3, 4}, {3 + w, 4 + h}, false);
      const std::vector<PixelPoint> filled = EllipsePixels({3 + w, 4 + h}, {3, 4}, true);
      ASSERT_TRUE(RowOrderedOnce(outline));
      ASSERT_TRUE(RowOrderedOnce(filled));
      int left = 99, right = -1, top = 99, bottom = -1;
      for (const PixelPoint p : outline) {
        left = std::min(left, p.X), right = std::max(right, p.X), top = std::min(top, p.Y),
        bottom = std::max(bottom, p.Y);
        // Mirrored both ways the shape is the same.
        EXPECT_TRUE(std::binary_search(outline.begin(), outline.end(), PixelPoint{3 + w - (p.X - 3), p.Y}, RowLess));
        EXPECT_TRUE(std::binary_search(outline.begin(), outline.end(), PixelPoint{p.X, 4 + h - (p.Y - 4)}, RowLess));
      }
      EXPECT_EQ(left, 3);
      EXPECT_EQ(right, 3 + w);
      EXPECT_EQ(top, 4);
      EXPECT_EQ(bottom, 4 + h);
      // Every row of the box has the outline, and the fill holds the outline.
      std::vector<int> rows;
      for (const PixelPoint p : outline) rows.push_back(p.Y);
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
      EXPECT_EQ(rows.size(), std::size_t(h + 1));
      for (const PixelPoint p : outline) EXPECT_TRUE(std::binary_search(filled.begin(), filled.end(), p, RowLess));
    }
  }
}

TEST(WithMirror, ReflectsAboutTheVerticalCentreLine) {
  const std::vector<PixelPoint> points{{0, 3}, {15, 1}, {31, 0}};
  EXPECT_EQ(WithMirror(points, 32), (std::vector<PixelPoint>{{0, 3}, {15, 1}, {31, 0}, {31, 3}, {16, 1}, {0, 0}}));
  // A point on the line of an odd width stays once.
  EXPECT_EQ(WithMirror(std::vector<PixelPoint>{{2, 0}, {0, 1}}, 5), (std::vector<PixelPoint>{{2, 0}, {0, 1}, {4, 1}}));
}

TEST(PlotAll, CountsOnlyChangedPixelsInside) {
  CBitMap image(4, 2, kBlack);
  const std::vector<PixelPoint> points{{0, 0}, {0, 0}, {3, 1}, {4, 0}, {-1, 1}, {0, 2}};
  EXPECT_EQ(PlotAll(image, points, kWhite), 2u);
  EXPECT_EQ(image.GetPixel(0, 1), kWhite);  // the top row is stored last
  EXPECT_EQ(image.GetPixel(3, 0), kWhite);
  EXPECT_EQ(ColorAt(image, {0, 0}), kWhite);
  EXPECT_EQ(ColorAt(image, {0, 1}), kBlack);
  EXPECT_EQ(PlotAll(image, points, kWhite), 0u);
}

// The region by a plain breadth-first search, to check the scanline fill against.
std::vector<std::uint8_t> ReferenceRegion(const CBitMap& image, PixelPoint seed, Connectivity connectivity) {
  const int w = image.Width(), h = image.Height();
  std::vector<std::uint8_t> region(std::size_t(w) * h, 0);
  const PixelColor target = ColorAt(image, seed);
  std::deque<PixelPoint> queue{seed};
  region[std::size_t(seed.Y) * w + seed.X] = 1;
  while (!queue.empty()) {
    const PixelPoint p = queue.front();
    queue.pop_front();
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || (connectivity == Connectivity::Four && dx != 0 && dy != 0)) continue;
        const PixelPoint n{p.X + dx, p.Y + dy};
        if (n.X < 0 || n.X >= w || n.Y < 0 || n.Y >= h || region[std::size_t(n.Y) * w + n.X]) continue;
        if (ColorAt(image, n) != target) continue;
        region[std::size_t(n.Y) * w + n.X] = 1;
        queue.push_back(n);
      }
    }
  }
  return region;
}

std::size_t CountOf(const CBitMap& image, PixelColor c) {
  std::size_t n = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) n += ColorAt(image, {x, y}) == c;
  return n;
}

TEST(FloodFill, EnclosedRegionWholeFrameDiagonalLeakAndSameColour) {
  {  // inside a closed outline, and nothing outside it
    CBitMap image(32, 32, kBlack);
    PlotAll(image, RectanglePixels({5, 5}, {15, 15}, false), kWhite);
    EXPECT_EQ(FloodFill(image, {10, 10}, kRed, Connectivity::Four), 81u);
    EXPECT_EQ(ColorAt(image, {6, 6}), kRed);
    EXPECT_EQ(ColorAt(image, {14, 14}), kRed);
    EXPECT_EQ(ColorAt(image, {5, 10}), kWhite);
    EXPECT_EQ(ColorAt(image, {4, 10}), kBlack);
    EXPECT_EQ(CountOf(image, kRed), 81u);
  }
  for (const Connectivity connectivity : {Connectivity::Four, Connectivity::Eight}) {  // the whole frame
    CBitMap image(32, 32, kBlack);
    EXPECT_EQ(FloodFill(image, {31, 0}, kRed, connectivity), 1024u);
    EXPECT_EQ(CountOf(image, kRed), 1024u);
  }
  {  // a 45° wall: four neighbours stay on their side, eight pass between its corners
    CBitMap four(32, 32, kBlack);
    PlotAll(four, LinePixels({0, 10}, {10, 0}), kWhite);
    CBitMap eight(32, 32, kBlack);
    PlotAll(eight, LinePixels({0, 10}, {10, 0}), kWhite);
    EXPECT_EQ(FloodFill(four, {0, 0}, kRed, Connectivity::Four), 55u);  // x + y < 10
    EXPECT_EQ(ColorAt(four, {31, 31}), kBlack);
    EXPECT_EQ(FloodFill(eight, {0, 0}, kRed, Connectivity::Eight), 1024u - 11u);
    EXPECT_EQ(ColorAt(eight, {31, 31}), kRed);
  }
  {  // a click on the colour already there changes nothing
    CBitMap image(32, 32, kBlack);
    PlotAll(image, RectanglePixels({5, 5}, {15, 15}, false), kWhite);
    const std::vector<std::uint8_t> before = Bytes(image);
    EXPECT_EQ(FloodFill(image, {10, 10}, kBlack, Connectivity::Four), 0u);
    EXPECT_EQ(FloodFill(image, {5, 5}, kWhite, Connectivity::Eight), 0u);
    EXPECT_EQ(Bytes(image), before);
    EXPECT_EQ(FloodFill(image, {32, 0}, kRed, Connectivity::Four), 0u);  // outside
    EXPECT_EQ(FloodFill(image, {0, -1}, kRed, Connectivity::Four), 0u);
    EXPECT_EQ(Bytes(image), before);
    EXPECT_TRUE(FloodRegion(image, {-1, 0}, Connectivity::Four).empty());
  }
}

TEST(FloodFill, ScanlineRegionIsTheBreadthFirstRegionOnNoise) {
  // Two colours at random make mazes of every shape: spirals, U-turns, one-pixel necks.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const int w = seed % 3 == 0 ? 32 : int(1 + seed % 17), h = seed % 3 == 0 ? 32 : int(1 + seed % 13);
    const auto image = Noise(w, h, seed, 2);
    for (const Connectivity connectivity : {Connectivity::Four, Connectivity::Eight}) {
      for (const PixelPoint p : {PixelPoint{0, 0}, PixelPoint{w / 2, h / 2}, PixelPoint{w - 1, h - 1}}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " at " << p.X << "," << p.Y);
        ASSERT_EQ(FloodRegion(*image, p, connectivity), ReferenceRegion(*image, p, connectivity));
      }
    }
  }
}

TEST(ReplaceColor, EveryPixelOfTheColourAndNoOther) {
  const auto image = Noise(32, 32, 3, 3);
  const std::size_t zeros = CountOf(*image, PixelColor{0, 0, 0});
  const std::size_t ones = CountOf(*image, PixelColor{1, 0, 0});
  EXPECT_EQ(ReplaceColor(*image, PixelColor{0, 0, 0}, kWhite), zeros);
  EXPECT_EQ(CountOf(*image, kWhite), zeros);
  EXPECT_EQ(CountOf(*image, PixelColor{1, 0, 0}), ones);
  EXPECT_EQ(CountOf(*image, PixelColor{0, 0, 0}), 0u);
  EXPECT_EQ(ReplaceColor(*image, kWhite, kWhite), 0u);
  EXPECT_EQ(ReplaceColor(*image, kRed, kWhite), 0u);
  CBitMap odd(3, 2, kRed);  // rows with filler bytes: the filler is no pixel
  EXPECT_EQ(ReplaceColor(odd, kRed, kWhite), 6u);
  EXPECT_EQ(CountOf(odd, kWhite), 6u);
}

// Pixels are compared and moved as 4-byte words but for a row's last: every size from one pixel
// up, colours that differ from the one looked for in a single byte, the colour in the last
// pixel of the buffer (the top row's last, rows being stored bottom first), against a reference
// that goes pixel by pixel.
TEST(ReplaceColor, CountAndReplaceAtEverySizeAsPixelByPixel) {
  const PixelColor c{10, 20, 30};
  const PixelColor near[] = {c, {11, 20, 30}, {10, 21, 30}, {10, 20, 31}, {30, 20, 10}};
  for (const auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 3}, {3, 2}, {5, 3}, {33, 4}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    CBitMap image(w, h, kBlack);
    std::mt19937 random(unsigned(w * 100 + h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Plot(image, {x, y}, near[random() % std::size(near)]);
    Plot(image, {w - 1, 0}, c);
    const std::size_t n = CountOf(image, c);
    EXPECT_EQ(CountColor(image, c), n);
    CBitMap replaced(w, h, kBlack);
    std::memcpy(replaced.Pixels(), image.Pixels(), image.PixelBytes());
    EXPECT_EQ(ReplaceColor(replaced, c, kWhite), n);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const PixelColor was = ColorAt(image, {x, y});
        ASSERT_EQ(ColorAt(replaced, {x, y}), was == c ? kWhite : was) << x << "," << y;
      }
    }
  }
}

TEST(Transformed, EveryPixelWhereItGoesAtEverySize) {
  for (const auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 3}, {3, 2}, {5, 3}, {33, 4}}) {
    CBitMap image(w, h, kBlack);
    std::mt19937 random(unsigned(w * 100 + h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        Plot(image, {x, y}, PixelColor{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())});
    const struct {
      FrameTransform t;
      // Where (x, y) of the image goes.
      PixelPoint (*to)(int x, int y, int w, int h);
    } cases[] = {
        {FrameTransform::FlipHorizontal,
         [](int x, int y, int w, int) {
           return PixelPoint{w - 1 - x, y};
         }},
        {FrameTransform::Rotate180,
         [](int x, int y, int w, int h) {
           return PixelPoint{w - 1 - x, h - 1 - y};
         }},
        {FrameTransform::RotateRight,
         [](int x, int y, int, int h) {
           return PixelPoint{h - 1 - y, x};
         }},
        {FrameTransform::RotateLeft,
         [](int x, int y, int w, int) {
           return PixelPoint{y, w - 1 - x};
         }},
    };
    for (const auto& k : cases) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << ", transform " << int(k.t));
      const auto out = Transformed(image, k.t);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(ColorAt(*out, k.to(x, y, w, h)), ColorAt(image, {x, y})) << x << "," << y;
    }
  }
}

TEST(Transformed, EachUndoneByItsInverseAndRotationsTurnTheSize) {
  const FrameTransform all[] = {
      FrameTransform::FlipHorizontal, FrameTransform::FlipVertical, FrameTransform::RotateLeft,
      FrameTransform::RotateRight,    FrameTransform::Rotate180,    FrameTransform::ShiftLeft,
      FrameTransform::ShiftRight,     FrameTransform::ShiftUp,      FrameTransform::ShiftDown};
  const auto image = Noise(5, 3, 11, 200);
  for (const FrameTransform t : all) {
    SCOPED_TRACE(int(t));
    const auto once = Transformed(*image, t);
    const bool turns = t == FrameTransform::RotateLeft || t == FrameTransform::RotateRight;
    EXPECT_EQ(once->Width(), turns ? 3 : 5);
    EXPECT_EQ(once->Height(), turns ? 5 : 3);
    EXPECT_NE(Bytes(*once), Bytes(*image));
    EXPECT_EQ(Bytes(*Transformed(*once, Inverse(t))), Bytes(*image));
  }
  // Corners, as the user sees them.
  CBitMap marked(32, 32, kBlack);
  Plot(marked, {0, 0}, kRed);
  EXPECT_EQ(ColorAt(*Transformed(marked, FrameTransform::RotateRight), {31, 0}), kRed);
  EXPECT_EQ(ColorAt(*Transformed(marked, FrameTransform::RotateLeft), {0, 31}), kRed);
  EXPECT_EQ(ColorAt(*Transformed(marked, FrameTransform::ShiftLeft), {31, 0}), kRed);
  EXPECT_EQ(ColorAt(*Transformed(marked, FrameTransform::ShiftUp), {0, 31}), kRed);
  EXPECT_FALSE(Transformed(CBitMap(), FrameTransform::Rotate180)->HasPixels());
  // In place, through one scratch image for all: the same pixels, or no change where the size would.
  std::unique_ptr<CBitMap> scratch;
  const auto square = Noise(6, 6, 12, 200);
  for (const FrameTransform t : all) {
    SCOPED_TRACE(int(t));
    auto inPlace = CopyImage(*square);
    EXPECT_TRUE(TransformInPlace(*inPlace, t, scratch));
    EXPECT_EQ(Bytes(*inPlace), Bytes(*Transformed(*square, t)));
    auto wide = CopyImage(*image);
    EXPECT_EQ(TransformInPlace(*wide, t, scratch), !TurnsSize(t));
    EXPECT_EQ(Bytes(*wide), Bytes(*(TurnsSize(t) ? CopyImage(*image) : Transformed(*image, t))));
  }
}

TEST(CopyImage, SamePixelsOwnBuffer) {
  const auto image = Noise(5, 3, 2, 256);
  const auto copy = CopyImage(*image);
  EXPECT_EQ(Bytes(*copy), Bytes(*image));
  EXPECT_NE(copy->Pixels(), image->Pixels());
  EXPECT_FALSE(CopyImage(CBitMap())->HasPixels());
}

TEST(UsedColors, MostUsedFirstTiesByValueAtMostTheLimit) {
  CBitMap a(4, 4, kBlack);  // 16 black
  CBitMap b(4, 4, kWhite);  // 16 white, less 3 red, less 3 blue
  const PixelColor blue{0, 0, 255};
  PlotAll(b, std::vector<PixelPoint>{{0, 0}, {1, 0}, {2, 0}}, kRed);
  PlotAll(b, std::vector<PixelPoint>{{0, 1}, {1, 1}, {2, 1}}, blue);
  Plot(a, {0, 0}, kWhite);
  const CBitMap* both[] = {&a, nullptr, &b};
  EXPECT_EQ(UsedColors(both), (std::vector<PixelColor>{kBlack, kWhite, kRed, blue}));
  EXPECT_EQ(UsedColors(both, 2), (std::vector<PixelColor>{kBlack, kWhite}));
  const auto many = Noise(32, 32, 5, 256);  // about 256 reds
  const CBitMap* one[] = {many.get()};
  EXPECT_EQ(UsedColors(one).size(), kPaletteLimit);
  EXPECT_TRUE(UsedColors({}).empty());
}

TEST(UsedColors, CountsAsAPlainTallyOnRowsRunsAndManyColours) {
  // Noise of few and of many colours, rows repeated, runs across rows and frames of odd width.
  std::vector<std::unique_ptr<CBitMap>> images;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    images.push_back(Noise(int(1 + seed % 7) * 5, 9, seed, seed % 2 == 0 ? 3 : 40));
    CBitMap& last = *images.back();
    for (int x = 0; x < last.Width(); ++x) Plot(last, {x, 1}, ColorAt(last, {x, 0}));  // a repeated row
    PlotAll(last, RectanglePixels({0, 3}, {last.Width() - 1, 5}, true), PixelColor{7, 7, 7});
  }
  std::vector<const CBitMap*> lent;
  std::map<std::uint32_t, std::size_t> tally;
  for (const auto& image : images) {
    lent.push_back(image.get());
    for (int y = 0; y < image->Height(); ++y)
      for (int x = 0; x < image->Width(); ++x) ++tally[image->GetPixelColorRef(x, y)];
  }
  std::vector<std::pair<std::uint32_t, std::size_t>> ranked(tally.begin(), tally.end());
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<PixelColor> expected;
  for (const auto& [packed, n] : ranked)
    expected.push_back({std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16)});
  ASSERT_GT(expected.size(), 20u);
  EXPECT_EQ(UsedColors(lent, 1000), expected);
  EXPECT_EQ(UsedColors(lent, 20), std::vector<PixelColor>(expected.begin(), expected.begin() + 20));
}

}  // namespace
}  // namespace kesmar
