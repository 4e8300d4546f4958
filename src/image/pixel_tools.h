// The drawing tools' pixel work on one image, apart from any window: which pixels a line, a
// rectangle or an ellipse covers, flood fills, colour replacement, mirroring, the frame
// transforms and a palette of the colours in use. Points count from the top-left corner, as the
// user sees the frame; CBitMap stores its rows bottom first, and only this file turns one into
// the other.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "image/bitmap.h"

namespace kesmar {

// A pixel's place: column X from the left, row Y from the top, both 0-based.
struct PixelPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend auto operator<=>(const PixelPoint&, const PixelPoint&) = default;
};

// The colour at `p`; black outside the image.
PixelColor ColorAt(const CBitMap& image, PixelPoint p);
// Sets the pixel at `p`; nothing outside the image.
void Plot(CBitMap& image, PixelPoint p, PixelColor c);
// Sets every pixel of `points` that lies inside; the number that changed colour.
std::size_t PlotAll(CBitMap& image, std::span<const PixelPoint> points, PixelColor c);

// An image of the same size and pixels, owning its own copy.
std::unique_ptr<CBitMap> CopyImage(const CBitMap& image);

// Every pixel of the straight line from `a` to `b`, both ends included, in order from `a`
// (Bresenham: one pixel per step of the longer axis, so the pixels touch).
std::vector<PixelPoint> LinePixels(PixelPoint a, PixelPoint b);
// `to` moved onto the nearest line through `from` at 0°, 45° or 90° (or their mirrors); a
// diagonal takes the longer of the two distances.
PixelPoint ConstrainToOctant(PixelPoint from, PixelPoint to);
// `to` moved so that `from` and it are opposite corners of a square, the side the longer of
// the two distances, on the side of `from` that `to` lies on.
PixelPoint ConstrainToSquare(PixelPoint from, PixelPoint to);

// The pixels of the rectangle with opposite corners `a` and `b` (either order): its border, or
// with `filled` all of it, row by row from the top.
std::vector<PixelPoint> RectanglePixels(PixelPoint a, PixelPoint b, bool filled);
// The pixels of the ellipse that fits the rectangle with opposite corners `a` and `b`: its
// outline, or with `filled` the outline and inside. A box of one pixel gives that pixel, a box
// one pixel thin gives the line; each point appears once.
std::vector<PixelPoint> EllipsePixels(PixelPoint a, PixelPoint b, bool filled);

// Pixels of `points` reflected about the vertical centre line of an image `width` wide, after
// the points themselves; a point on the line appears once.
std::vector<PixelPoint> WithMirror(std::span<const PixelPoint> points, std::int32_t width);

enum class Connectivity {
  Four,   // neighbours share an edge
  Eight,  // neighbours share an edge or a corner
};
// The region of the seed's colour that is connected to `seed`, as one flag per pixel (row by
// row from the top); empty when the seed lies outside. A scanline fill: no recursion.
std::vector<std::uint8_t> FloodRegion(const CBitMap& image, PixelPoint seed, Connectivity connectivity);
// Paints FloodRegion with `c`; the number of pixels that changed colour (0 when the region
// already has it).
std::size_t FloodFill(CBitMap& image, PixelPoint seed, PixelColor c, Connectivity connectivity);
// Paints every pixel of colour `from` with `to`; the number that changed.
std::size_t ReplaceColor(CBitMap& image, PixelColor from, PixelColor to);

// Finds the stored pixels (blue first) of one colour, reading each but a row's last as one
// 4-byte word: over 10,000 frames byte by byte was most of a replace's time.
class ColorMatch {
 public:
  explicit ColorMatch(PixelColor c) : c_(c) {
    const std::uint8_t want[4] = {c.B, c.G, c.R, 0}, low[4] = {0xFF, 0xFF, 0xFF, 0};
    std::memcpy(&key_, want, 4);
    std::memcpy(&mask_, low, 4);
  }
  // Calls `found(x)` for each pixel of the colour in the stored row of `width` pixels at `row`.
  template <class Found>
  void Row(const std::uint8_t* row, std::int32_t width, Found found) const {
    for (std::int32_t x = 0; x + 1 < width; ++x) {
      std::uint32_t v;
      std::memcpy(&v, row + 3 * x, 4);
      if ((v & mask_) == key_) found(x);
    }
    const std::uint8_t* last = row + 3 * (width - 1);
    if (width > 0 && last[0] == c_.B && last[1] == c_.G && last[2] == c_.R) found(width - 1);
  }

 private:
  PixelColor c_;
  std::uint32_t key_ = 0, mask_ = 0;
};
// The number of pixels of colour `c`.
std::size_t CountColor(const CBitMap& image, PixelColor c);

enum class FrameTransform {
  FlipHorizontal,  // left and right exchanged
  FlipVertical,    // top and bottom exchanged
  RotateLeft,      // 90° counter-clockwise
  RotateRight,     // 90° clockwise
  Rotate180,
  ShiftLeft,  // every pixel one column to the left, the first column wrapping to the last
  ShiftRight,
  ShiftUp,
  ShiftDown,
};
// The transform that takes `t` back.
FrameTransform Inverse(FrameTransform t);
// True for the transforms that exchange width and height (the rotations by 90°).
bool TurnsSize(FrameTransform t);
// A new image: `image` transformed.
std::unique_ptr<CBitMap> Transformed(const CBitMap& image, FrameTransform t);
// Transforms `image` in its own buffer, through `scratch` (made when missing or of another
// size, kept for the next call); false, and nothing changed, when the transform would change its size.
bool TransformInPlace(CBitMap& image, FrameTransform t, std::unique_ptr<CBitMap>& scratch);

// The number of pixels of each colour, by its packed value R + 256 G + 65536 B. A view keeps
// them over all frames and adds what each step changed (CStep::CountColorChange) instead of
// counting again.
using ColorCounts = std::unordered_map<std::uint32_t, std::int64_t>;
constexpr std::uint32_t PackedColor(PixelColor c) { return c.R + 256u * c.G + 65536u * c.B; }
constexpr PixelColor UnpackedColor(std::uint32_t packed) {
  return {std::uint8_t(packed & 0xFF), std::uint8_t((packed >> 8) & 0xFF), std::uint8_t((packed >> 16) & 0xFF)};
}
// Adds `n` pixels of `packed` to `counts`, dropping a colour whose count comes to 0.
void AddCount(ColorCounts& counts, std::uint32_t packed, std::int64_t n);
ColorCounts CountColors(std::span<const CBitMap* const> images);

// The colours of `images`, the most used first (ties by the packed value), at most `limit` of
// them.
inline constexpr std::size_t kPaletteLimit = 64;
std::vector<PixelColor> UsedColors(std::span<const CBitMap* const> images, std::size_t limit = kPaletteLimit);
// The same from counts already made; colours counted 0 or less are left out.
std::vector<PixelColor> MostUsed(const ColorCounts& counts, std::size_t limit = kPaletteLimit);

}  // namespace kesmar
