#include "document/pixel_patch.h"

#include <cstring>

namespace kesmar {

CPixelPatch CPixelPatch::Between(const CBitMap& before, const CBitMap& after) {
  CPixelPatch patch;
  if (!before.HasPixels() || !after.HasPixels() || before.Width() != after.Width() ||
      before.Height() != after.Height() || before.PixelBytes() != after.PixelBytes()) {
    return patch;
  }
  const std::int64_t stride = before.RowStride();
  for (std::int32_t y = 0; y < before.Height(); ++y) {
    const std::uint8_t* a = before.Pixels() + y * stride;
    const std::uint8_t* b = after.Pixels() + y * stride;
    if (std::memcmp(a, b, 3 * std::size_t(before.Width())) == 0) continue;  // most rows of a stroke
    for (std::int32_t x = 0; x < before.Width(); ++x, a += 3, b += 3) {
      if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
      patch.changes_.push_back(
          {static_cast<std::uint32_t>(y * stride + 3 * x), {a[0], a[1], a[2]}, {b[0], b[1], b[2]}});
    }
  }
  patch.changes_.shrink_to_fit();
  return patch;
}

CPixelPatch CPixelPatch::ReplaceColor(CBitMap& image, PixelColor from, PixelColor to) {
  CPixelPatch patch;
  if (!image.HasPixels() || from == to) return patch;
  // Gathered where the last frame's were, then copied once at their size.
  thread_local std::vector<Change> found;
  found.clear();
  const ColorMatch match(from);
  const std::int64_t stride = image.RowStride();
  for (std::int32_t y = 0; y < image.Height(); ++y) {
    std::uint8_t* row = image.Pixels() + y * stride;
    match.Row(row, image.Width(), [&](std::int32_t x) {
      std::uint8_t* p = row + 3 * x;
      found.push_back({static_cast<std::uint32_t>(y * stride + 3 * x), {p[0], p[1], p[2]}, {to.B, to.G, to.R}});
      p[0] = to.B;
      p[1] = to.G;
      p[2] = to.R;
    });
  }
  patch.changes_.assign(found.begin(), found.end());
  return patch;
}

void CPixelPatch::Apply(CBitMap& image, bool forward) const {
  if (!image.HasPixels()) return;
  std::uint8_t* pixels = image.Pixels();
  for (const Change& c : changes_) {
    if (c.Offset + 3 > image.PixelBytes()) continue;
    std::memcpy(pixels + c.Offset, forward ? c.After : c.Before, 3);
  }
}

void CPixelPatch::CountColorChange(bool forward, ColorCounts& change) const {
  // Stored blue first, as in the image.
  auto packed = [](const std::uint8_t* bgr) { return bgr[2] + 256u * bgr[1] + 65536u * bgr[0]; };
  for (const Change& c : changes_) {
    AddCount(change, packed(forward ? c.Before : c.After), -1);
    AddCount(change, packed(forward ? c.After : c.Before), +1);
  }
}

}  // namespace kesmar
