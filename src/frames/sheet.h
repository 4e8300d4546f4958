// Plain sprite sheets as sprite editors export them: 32 x 32 cells side by side, upright and not
// interleaved (unlike the cursor strip). Cells are counted from the sheet's top-left corner.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/bitmap.h"

namespace kesmar {

// How the cells of a sheet follow each other.
enum class SheetLayout {
  Vertical,    // one column, top to bottom: only the leftmost 32 pixel columns are read
  Horizontal,  // one row, left to right: only the top 32 pixel rows are read
  Grid,        // every whole cell, row by row from the top
};

// The layout a sheet of `width` x `height` most likely has: 32 wide is a vertical strip, 32 high
// a horizontal one, anything else a grid.
SheetLayout GuessSheetLayout(std::int32_t width, std::int32_t height);

// How many frames a sheet of that size holds in `layout`; 0 when not one whole cell fits.
std::int32_t SheetFrameCount(std::int32_t width, std::int32_t height, SheetLayout layout);

// The first `limit` frames of `sheet` (an image with pixels) in `layout` order, as 32 x 32 frames.
std::vector<std::unique_ptr<CBitMap>> CutSheet(const CBitMap& sheet, SheetLayout layout,
                                               std::int32_t limit = std::numeric_limits<std::int32_t>::max());

// A new sheet holding `frames` in order: Vertical is 32 x 32 N, Horizontal (and Grid) 32 N x 32.
// A frame without pixels stays black.
std::unique_ptr<CBitMap> BuildSheet(const std::vector<const CBitMap*>& frames, SheetLayout layout);

// The layout's name on a command line: "vertical", "horizontal", "grid".
const char* SheetLayoutName(SheetLayout layout);
// The layout for such a name, or nothing.
std::optional<SheetLayout> SheetLayoutNamed(const std::string& name);

}  // namespace kesmar
