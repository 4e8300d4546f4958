#include "frames/sheet.h"

#include <algorithm>
#include <cstring>

#include "frames/strip.h"

namespace kesmar {

namespace {
// The bytes of upright row `y`, column `x` of an image with pixels (stored bottom row first).
const std::uint8_t* At(const CBitMap& image, std::int32_t x, std::int32_t y) {
  return image.Pixels() + (image.Height() - 1 - std::int64_t{y}) * image.RowStride() + 3 * std::int64_t{x};
}
std::uint8_t* At(CBitMap& image, std::int32_t x, std::int32_t y) {
  return const_cast<std::uint8_t*>(At(static_cast<const CBitMap&>(image), x, y));
}
}  // namespace

SheetLayout GuessSheetLayout(std::int32_t width, std::int32_t height) {
  if (width == kFrameSize) return SheetLayout::Vertical;
  if (height == kFrameSize) return SheetLayout::Horizontal;
  return SheetLayout::Grid;
}

std::int32_t SheetFrameCount(std::int32_t width, std::int32_t height, SheetLayout layout) {
  const std::int64_t columns = std::max(0, width) / kFrameSize;
  const std::int64_t rows = std::max(0, height) / kFrameSize;
  if (columns == 0 || rows == 0) return 0;
  std::int64_t count = 0;
  switch (layout) {
    case SheetLayout::Vertical: count = rows; break;
    case SheetLayout::Horizontal: count = columns; break;
    case SheetLayout::Grid: count = columns * rows; break;
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

std::vector<std::unique_ptr<CBitMap>> CutSheet(const CBitMap& sheet, SheetLayout layout, std::int32_t limit) {
  std::vector<std::unique_ptr<CBitMap>> frames;
  if (!sheet.HasPixels()) return frames;
  const std::int32_t count = std::min(limit, SheetFrameCount(sheet.Width(), sheet.Height(), layout));
  if (count <= 0) return frames;
  const std::int32_t columns = sheet.Width() / kFrameSize;
  frames.reserve(static_cast<std::size_t>(count));
  for (std::int32_t k = 0; k < count; ++k) {
    std::int32_t column = 0, row = 0;
    switch (layout) {
      case SheetLayout::Vertical: row = k; break;
      case SheetLayout::Horizontal: column = k; break;
      case SheetLayout::Grid:
        column = k % columns;
        row = k / columns;
        break;
    }
    auto frame = std::make_unique<CBitMap>(kFrameSize, kFrameSize, PixelColor{});
    for (std::int32_t y = 0; y < kFrameSize; ++y) {
      std::memcpy(At(*frame, 0, y), At(sheet, column * kFrameSize, row * kFrameSize + y), 3 * kFrameSize);
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

std::unique_ptr<CBitMap> BuildSheet(const std::vector<const CBitMap*>& frames, SheetLayout layout) {
  const auto n = static_cast<std::int32_t>(frames.size());
  const bool vertical = layout == SheetLayout::Vertical;
  auto sheet = std::make_unique<CBitMap>(vertical ? kFrameSize : kFrameSize * n, vertical ? kFrameSize * n : kFrameSize,
                                         PixelColor{});
  for (std::int32_t k = 0; k < n; ++k) {
    const CBitMap* frame = frames[static_cast<std::size_t>(k)];
    if (frame == nullptr || !frame->HasPixels()) continue;
    const std::int32_t left = vertical ? 0 : k * kFrameSize;
    const std::int32_t top = vertical ? k * kFrameSize : 0;
    const bool whole = frame->Width() == kFrameSize && frame->Height() == kFrameSize;
    for (std::int32_t y = 0; y < kFrameSize; ++y) {
      if (whole) {
        std::memcpy(At(*sheet, left, top + y), At(*frame, 0, y), 3 * kFrameSize);
        continue;
      }
      // Pixel by pixel: a frame of another size gives black where it has no pixel.
      for (std::int32_t x = 0; x < kFrameSize; ++x) {
        sheet->SetPixel(left + x, sheet->Height() - 1 - (top + y), frame->GetPixel(x, frame->Height() - 1 - y));
      }
    }
  }
  return sheet;
}

const char* SheetLayoutName(SheetLayout layout) {
  switch (layout) {
    case SheetLayout::Vertical: return "vertical";
    case SheetLayout::Horizontal: return "horizontal";
    case SheetLayout::Grid: return "grid";
  }
  return "grid";
}

std::optional<SheetLayout> SheetLayoutNamed(const std::string& name) {
  for (SheetLayout layout : {SheetLayout::Vertical, SheetLayout::Horizontal, SheetLayout::Grid}) {
    if (name == SheetLayoutName(layout)) return layout;
  }
  return std::nullopt;
}

}  // namespace kesmar
