// Sprite sheet layouts: the guess from the size, how many frames each layout holds, the order
// cells are read in, and sheets built from frames.
#include <gtest/gtest.h>

#include "frames/sheet.h"

namespace kesmar {
namespace {

// Every pixel of cell (column, row) of a sheet gets a colour naming the cell and the pixel.
PixelColor CellColour(int column, int row, int x, int y) {
  return PixelColor{static_cast<std::uint8_t>(column * 16 + row), static_cast<std::uint8_t>(x),
                    static_cast<std::uint8_t>(y)};
}

std::unique_ptr<CBitMap> NumberedSheet(int width, int height) {
  auto sheet = std::make_unique<CBitMap>(width, height, PixelColor{});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) sheet->SetPixel(x, height - 1 - y, CellColour(x / 32, y / 32, x % 32, y % 32));
  return sheet;
}

// The frame shows cell (column, row) upright, pixel for pixel.
testing::AssertionResult IsCell(const CBitMap& frame, int column, int row) {
  if (frame.Width() != 32 || frame.Height() != 32) return testing::AssertionFailure() << "not 32 x 32";
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (!(frame.GetPixel(x, 31 - y) == CellColour(column, row, x, y)))
        return testing::AssertionFailure() << "differs at " << x << ", " << y << " from cell " << column << ", " << row;
  return testing::AssertionSuccess();
}

TEST(Sheet, GuessAndCountFollowTheSize) {
  struct Case {
    int width, height;
    SheetLayout guess;
    int vertical, horizontal, grid;
  };
  const Case cases[] = {
      {32, 32, SheetLayout::Vertical, 1, 1, 1},
      {32, 320, SheetLayout::Vertical, 10, 1, 10},
      {320, 32, SheetLayout::Horizontal, 1, 10, 10},
      {96, 64, SheetLayout::Grid, 2, 3, 6},
      {100, 70, SheetLayout::Grid, 2, 3, 6},  // the rest of a cell that does not fit is left out
      {31, 64, SheetLayout::Grid, 0, 0, 0},
      {64, 31, SheetLayout::Grid, 0, 0, 0},
      {0, 0, SheetLayout::Grid, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(GuessSheetLayout(c.width, c.height), c.guess);
    EXPECT_EQ(SheetFrameCount(c.width, c.height, SheetLayout::Vertical), c.vertical);
    EXPECT_EQ(SheetFrameCount(c.width, c.height, SheetLayout::Horizontal), c.horizontal);
    EXPECT_EQ(SheetFrameCount(c.width, c.height, SheetLayout::Grid), c.grid);
  }
}

TEST(Sheet, CellsAreCutInLayoutOrder) {
  const auto sheet = NumberedSheet(96, 64);
  struct Case {
    SheetLayout layout;
    std::int32_t limit;
    std::vector<std::pair<int, int>> cells;  // column, row of each frame
  };
  const Case cases[] = {
      {SheetLayout::Vertical, 100, {{0, 0}, {0, 1}}},
      {SheetLayout::Horizontal, 100, {{0, 0}, {1, 0}, {2, 0}}},
      {SheetLayout::Grid, 100, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {SheetLayout::Grid, 4, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
      {SheetLayout::Grid, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << SheetLayoutName(c.layout) << ", at most " << c.limit);
    const auto frames = CutSheet(*sheet, c.layout, c.limit);
    ASSERT_EQ(frames.size(), c.cells.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
      EXPECT_TRUE(IsCell(*frames[i], c.cells[i].first, c.cells[i].second));
  }
  EXPECT_TRUE(CutSheet(CBitMap(std::span<const std::uint8_t>(), "none"), SheetLayout::Grid).empty());
}

TEST(Sheet, BuiltSheetsCutBackIntoTheSameFrames) {
  const auto source = NumberedSheet(160, 32);
  const auto frames = CutSheet(*source, SheetLayout::Horizontal);
  std::vector<const CBitMap*> lent;
  for (const auto& f : frames) lent.push_back(f.get());
  for (SheetLayout layout : {SheetLayout::Vertical, SheetLayout::Horizontal}) {
    SCOPED_TRACE(SheetLayoutName(layout));
    const auto sheet = BuildSheet(lent, layout);
    EXPECT_EQ(sheet->Width(), layout == SheetLayout::Vertical ? 32 : 160);
    EXPECT_EQ(sheet->Height(), layout == SheetLayout::Vertical ? 160 : 32);
    const auto back = CutSheet(*sheet, GuessSheetLayout(sheet->Width(), sheet->Height()));
    ASSERT_EQ(back.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(IsCell(*back[k], k, 0)) << k;
  }
  // A frame of another size gives black where it has no pixel; the cell stays in its place.
  const CBitMap small(16, 16, PixelColor{9, 9, 9});
  const auto mixed = BuildSheet({lent[0], &small}, SheetLayout::Horizontal);
  EXPECT_EQ(mixed->GetPixel(32 + 15, 31 - 15), (PixelColor{9, 9, 9}));
  EXPECT_EQ(mixed->GetPixel(32 + 16, 31 - 16), PixelColor{});
  EXPECT_EQ(mixed->GetPixel(31, 0), CellColour(0, 0, 31, 31));
}

TEST(Sheet, LayoutNames) {
  for (SheetLayout layout : {SheetLayout::Vertical, SheetLayout::Horizontal, SheetLayout::Grid})
    EXPECT_EQ(SheetLayoutNamed(SheetLayoutName(layout)), layout);
  EXPECT_EQ(SheetLayoutNamed("diagonal"), std::nullopt);
}

}  // namespace
}  // namespace kesmar
