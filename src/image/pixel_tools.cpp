#include "image/pixel_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace kesmar {
namespace {

bool Inside(const CBitMap& image, PixelPoint p) {
  return image.HasPixels() && p.X >= 0 && p.X < image.Width() && p.Y >= 0 && p.Y < image.Height();
}

std::int32_t Sign(std::int32_t v) { return v < 0 ? -1 : 1; }

// The points sorted row by row from the top, each once.
std::vector<PixelPoint> RowOrder(std::vector<PixelPoint> points) {
  std::sort(points.begin(), points.end(),
            [](PixelPoint a, PixelPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// Every pixel between the leftmost and the rightmost point of each row.
std::vector<PixelPoint> FillRows(const std::vector<PixelPoint>& rowOrdered) {
  std::vector<PixelPoint> filled;
  for (std::size_t i = 0; i < rowOrdered.size();) {
    std::size_t j = i;
    while (j + 1 < rowOrdered.size() && rowOrdered[j + 1].Y == rowOrdered[i].Y) ++j;
    for (std::int32_t x = rowOrdered[i].X; x <= rowOrdered[j].X; ++x) filled.push_back({x, rowOrdered[i].Y});
    i = j + 1;
  }
  return filled;
}

}  // namespace

PixelColor ColorAt(const CBitMap& image, PixelPoint p) { return image.GetPixel(p.X, image.Height() - 1 - p.Y); }

void Plot(CBitMap& image, PixelPoint p, PixelColor c) { image.SetPixel(p.X, image.Height() - 1 - p.Y, c); }

std::size_t PlotAll(CBitMap& image, std::span<const PixelPoint> points, PixelColor c) {
  std::size_t changed = 0;
  for (const PixelPoint p : points) {
    if (!Inside(image, p) || ColorAt(image, p) == c) continue;
    Plot(image, p, c);
    ++changed;
  }
  return changed;
}

std::unique_ptr<CBitMap> CopyImage(const CBitMap& image) {
  if (!image.HasPixels()) return std::make_unique<CBitMap>();
  auto copy = CBitMap::Unfilled(image.Width(), image.Height());
  if (image.PixelBytes() != 0) std::memcpy(copy->Pixels(), image.Pixels(), image.PixelBytes());
  return copy;
}

std::vector<PixelPoint> LinePixels(PixelPoint a, PixelPoint b) {
  const std::int64_t dx = std::abs(std::int64_t{b.X} - a.X);
  const std::int64_t dy = -std::abs(std::int64_t{b.Y} - a.Y);
  const std::int32_t sx = a.X < b.X ? 1 : -1;
  const std::int32_t sy = a.Y < b.Y ? 1 : -1;
  std::vector<PixelPoint> points;
  points.reserve(static_cast<std::size_t>(std::max(dx, -dy) + 1));
  std::int64_t err = dx + dy;
  PixelPoint p = a;
  for (;;) {
    points.push_back(p);
    if (p == b) break;
    const std::int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      p.X += sx;
    }
    if (e2 <= dx) {
      err += dx;
      p.Y += sy;
    }
  }
  return points;
}

PixelPoint ConstrainToOctant(PixelPoint from, PixelPoint to) {
  const std::int32_t dx = to.X - from.X;
  const std::int32_t dy = to.Y - from.Y;
  const double ax = std::abs(double(dx));
  const double ay = std::abs(double(dy));
  // The borders between the three directions lie at 22.5° and 67.5°.
  const double tan22 = std::sqrt(2.0) - 1.0;
  if (ay <= ax * tan22) return {to.X, from.Y};
  if (ax <= ay * tan22) return {from.X, to.Y};
  const std::int32_t d = std::max(std::abs(dx), std::abs(dy));
  return {from.X + Sign(dx) * d, from.Y + Sign(dy) * d};
}

PixelPoint ConstrainToSquare(PixelPoint from, PixelPoint to) {
  const std::int32_t dx = to.X - from.X;
  const std::int32_t dy = to.Y - from.Y;
  const std::int32_t d = std::max(std::abs(dx), std::abs(dy));
  return {from.X + Sign(dx) * d, from.Y + Sign(dy) * d};
}

std::vector<PixelPoint> RectanglePixels(PixelPoint a, PixelPoint b, bool filled) {
  const std::int32_t x0 = std::min(a.X, b.X), x1 = std::max(a.X, b.X);
  const std::int32_t y0 = std::min(a.Y, b.Y), y1 = std::max(a.Y, b.Y);
  std::vector<PixelPoint> points;
  for (std::int32_t y = y0; y <= y1; ++y) {
    const bool edgeRow = y == y0 || y == y1;
    for (std::int32_t x = x0; x <= x1; ++x) {
      if (filled || edgeRow || x == x0 || x == x1) points.push_back({x, y});
    }
  }
  return points;
}

std::vector<PixelPoint> EllipsePixels(PixelPoint a, PixelPoint b, bool filled) {
  // The midpoint ellipse in a rectangle of any size, after Alois Zingl's "A Rasterizing
  // Algorithm for Drawing Curves" (2012): whole numbers only, even and odd sizes alike.
  std::int64_t x0 = std::min(a.X, b.X), x1 = std::max(a.X, b.X);
  std::int64_t y0 = std::min(a.Y, b.Y), y1 = std::max(a.Y, b.Y);
  const std::int64_t w = x1 - x0;
  const std::int64_t h = y1 - y0;
  std::int64_t hOdd = h & 1;
  std::int64_t dx = 4 * (1 - w) * h * h;
  std::int64_t dy = 4 * (hOdd + 1) * w * w;
  std::int64_t err = dx + dy + hOdd * w * w;
  y0 += (h + 1) / 2;
  y1 = y0 - hOdd;
  const std::int64_t stepX = 8 * w * w;
  const std::int64_t stepY = 8 * h * h;
  std::vector<PixelPoint> points;
  auto add = [&points](std::int64_t x, std::int64_t y) {
    points.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
  };
  do {
    add(x1, y0);
    add(x0, y0);
    add(x0, y1);
    add(x1, y1);
    const std::int64_t e2 = 2 * err;
    if (e2 <= dy) {
      ++y0;
      --y1;
      err += dy += stepX;
    }
    if (e2 >= dx || 2 * err > dy) {
      ++x0;
      --x1;
      err += dx += stepY;
    }
  } while (x0 <= x1);
  // A rectangle one or two pixels wide stops early: finish its tips.
  while (y0 - y1 <= h) {
    add(x0 - 1, y0);
    add(x1 + 1, y0++);
    add(x0 - 1, y1);
    add(x1 + 1, y1--);
  }
  std::vector<PixelPoint> outline = RowOrder(std::move(points));
  return filled ? FillRows(outline) : outline;
}

std::vector<PixelPoint> WithMirror(std::span<const PixelPoint> points, std::int32_t width) {
  std::vector<PixelPoint> all(points.begin(), points.end());
  all.reserve(2 * points.size());
  for (const PixelPoint p : points) {
    const PixelPoint m{width - 1 - p.X, p.Y};
    if (m != p) all.push_back(m);
  }
  return all;
}

std::vector<std::uint8_t> FloodRegion(const CBitMap& image, PixelPoint seed, Connectivity connectivity) {
  if (!Inside(image, seed)) return {};
  const std::int32_t w = image.Width();
  const std::int32_t h = image.Height();
  const PixelColor target = ColorAt(image, seed);
  std::vector<std::uint8_t> region(static_cast<std::size_t>(w) * h, 0);
  auto at = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& { return region[std::size_t(y) * w + x]; };
  auto matches = [&](std::int32_t x, std::int32_t y) { return !at(x, y) && ColorAt(image, {x, y}) == target; };
  // Each entry is a pixel known to match; its whole run on the row is filled, then the rows
  // above and below are scanned beside the run (one column further with corners).
  std::vector<PixelPoint> pending{seed};
  const std::int32_t reach = connectivity == Connectivity::Eight ? 1 : 0;
  while (!pending.empty()) {
    const PixelPoint p = pending.back();
    pending.pop_back();
    if (!matches(p.X, p.Y)) continue;
    std::int32_t left = p.X;
    while (left > 0 && matches(left - 1, p.Y)) --left;
    std::int32_t right = p.X;
    while (right + 1 < w && matches(right + 1, p.Y)) ++right;
    for (std::int32_t x = left; x <= right; ++x) at(x, p.Y) = 1;
    const std::int32_t from = std::max(0, left - reach);
    const std::int32_t to = std::min(w - 1, right + reach);
    for (const std::int32_t y : {p.Y - 1, p.Y + 1}) {
      if (y < 0 || y >= h) continue;
      bool inRun = false;
      for (std::int32_t x = from; x <= to; ++x) {
        const bool m = matches(x, y);
        if (m && !inRun) pending.push_back({x, y});
        inRun = m;
      }
    }
  }
  return region;
}

std::size_t FloodFill(CBitMap& image, PixelPoint seed, PixelColor c, Connectivity connectivity) {
  if (!Inside(image, seed) || ColorAt(image, seed) == c) return 0;
  const std::vector<std::uint8_t> region = FloodRegion(image, seed, connectivity);
  std::size_t changed = 0;
  for (std::int32_t y = 0; y < image.Height(); ++y) {
    for (std::int32_t x = 0; x < image.Width(); ++x) {
      if (!region[std::size_t(y) * image.Width() + x]) continue;
      Plot(image, {x, y}, c);
      ++changed;
    }
  }
  return changed;
}

std::size_t CountColor(const CBitMap& image, PixelColor c) {
  if (!image.HasPixels()) return 0;
  const ColorMatch match(c);
  std::size_t n = 0;
  for (std::int32_t y = 0; y < image.Height(); ++y) {
    match.Row(image.Pixels() + y * image.RowStride(), image.Width(), [&n](std::int32_t) { ++n; });
  }
  return n;
}

std::size_t ReplaceColor(CBitMap& image, PixelColor from, PixelColor to) {
  if (!image.HasPixels() || from == to) return 0;
  const ColorMatch match(from);
  std::size_t changed = 0;
  for (std::int32_t y = 0; y < image.Height(); ++y) {
    std::uint8_t* row = image.Pixels() + y * image.RowStride();
    match.Row(row, image.Width(), [&](std::int32_t x) {
      row[3 * x] = to.B;  // the next pixel is read after: its bytes stay as they were
      row[3 * x + 1] = to.G;
      row[3 * x + 2] = to.R;
      ++changed;
    });
  }
  return changed;
}

FrameTransform Inverse(FrameTransform t) {
  switch (t) {
    case FrameTransform::RotateLeft: return FrameTransform::RotateRight;
    case FrameTransform::RotateRight: return FrameTransform::RotateLeft;
    case FrameTransform::ShiftLeft: return FrameTransform::ShiftRight;
    case FrameTransform::ShiftRight: return FrameTransform::ShiftLeft;
    case FrameTransform::ShiftUp: return FrameTransform::ShiftDown;
    case FrameTransform::ShiftDown: return FrameTransform::ShiftUp;
    case FrameTransform::FlipHorizontal:
    case FrameTransform::FlipVertical:
    case FrameTransform::Rotate180: break;
  }
  return t;
}

namespace {

// `image` transformed into `out`, which has the result's size and its own pixels.
void TransformInto(const CBitMap& image, FrameTransform t, CBitMap& out);

}  // namespace

bool TurnsSize(FrameTransform t) { return t == FrameTransform::RotateLeft || t == FrameTransform::RotateRight; }

std::unique_ptr<CBitMap> Transformed(const CBitMap& image, FrameTransform t) {
  if (!image.HasPixels()) return std::make_unique<CBitMap>();
  const std::int32_t outW = TurnsSize(t) ? image.Height() : image.Width();
  const std::int32_t outH = TurnsSize(t) ? image.Width() : image.Height();
  auto out = std::make_unique<CBitMap>(outW, outH, PixelColor{});
  TransformInto(image, t, *out);
  return out;
}

bool TransformInPlace(CBitMap& image, FrameTransform t, std::unique_ptr<CBitMap>& scratch) {
  if (!image.HasPixels()) return true;
  if (TurnsSize(t) && image.Width() != image.Height()) return false;
  if (scratch == nullptr || scratch->Width() != image.Width() || scratch->Height() != image.Height()) {
    scratch = std::make_unique<CBitMap>(image.Width(), image.Height(), PixelColor{});
  }
  TransformInto(image, t, *scratch);
  if (image.PixelBytes() == scratch->PixelBytes() && image.PixelBytes() != 0) {
    std::memcpy(image.Pixels(), scratch->Pixels(), image.PixelBytes());
  }
  return true;
}

namespace {

void TransformInto(const CBitMap& image, FrameTransform t, CBitMap& result) {
  const std::int32_t w = image.Width();
  const std::int32_t h = image.Height();
  const std::int32_t outW = result.Width();
  const std::int32_t outH = result.Height();
  if (w <= 0 || h <= 0 || image.PixelBytes() < std::size_t(image.RowStride()) * std::size_t(h)) return;
  CBitMap* const out = &result;
  // Rows are stored bottom first: the upright row y is stored row height - 1 - y.
  auto in = [&](std::int32_t x, std::int32_t y) {
    return image.Pixels() + std::int64_t(h - 1 - y) * image.RowStride() + 3 * std::int64_t(x);
  };
  auto to = [&](std::int32_t x, std::int32_t y) {
    return out->Pixels() + std::int64_t(outH - 1 - y) * out->RowStride() + 3 * std::int64_t(x);
  };
  const std::size_t row = 3 * std::size_t(w);
  switch (t) {
    case FrameTransform::FlipVertical:
    case FrameTransform::ShiftUp:
    case FrameTransform::ShiftDown:
      // Whole rows move.
      for (std::int32_t y = 0; y < h; ++y) {
        const std::int32_t from = t == FrameTransform::FlipVertical ? h - 1 - y
                                  : t == FrameTransform::ShiftUp    ? (y + 1) % h
                                                                    : (y + h - 1) % h;
        std::memcpy(to(0, y), in(0, from), row);
      }
      return;
    case FrameTransform::ShiftLeft:
    case FrameTransform::ShiftRight: {
      // Each row in two pieces.
      const std::int32_t first = t == FrameTransform::ShiftLeft ? 1 : w - 1;  // the column that comes first
      for (std::int32_t y = 0; y < h; ++y) {
        std::memcpy(to(0, y), in(first, y), 3 * std::size_t(w - first));
        std::memcpy(to(w - first, y), in(0, y), 3 * std::size_t(first));
      }
      return;
    }
    default: break;
  }
  // The rest walk each row of the result along a line of the source: a start and a step.
  const std::int64_t stride = image.RowStride();
  const std::uint8_t* const end = image.Pixels() + image.PixelBytes();
  for (std::int32_t y = 0; y < outH; ++y) {
    const std::uint8_t* from = nullptr;
    std::int64_t step = -3;
    switch (t) {
      case FrameTransform::FlipHorizontal: from = in(w - 1, y); break;
      case FrameTransform::RotateLeft:  // (x, y) comes from (w - 1 - y, x)
        from = in(w - 1 - y, 0);
        step = -stride;
        break;
      case FrameTransform::RotateRight:  // (x, y) comes from (y, h - 1 - x)
        from = in(y, h - 1);
        step = stride;
        break;
      default:  // Rotate180
        from = in(w - 1, h - 1 - y);
        break;
    }
    // A pixel is moved as a 4-byte word where that stays within both images: its 4th byte
    // lands where the next pixel of the row goes next. Byte by byte this was most of the time
    // of a transform of many frames.
    std::uint8_t* p = to(0, y);
    for (std::int32_t x = 0; x + 1 < outW; ++x, p += 3, from += step) {
      if (from + 4 <= end) {
        std::memcpy(p, from, 4);
      } else {
        std::memcpy(p, from, 3);
      }
    }
    std::memcpy(p, from, 3);
  }
}

}  // namespace

void AddCount(ColorCounts& counts, std::uint32_t packed, std::int64_t n) {
  if (n == 0) return;
  const auto [it, added] = counts.try_emplace(packed, n);
  if (!added && (it->second += n) == 0) counts.erase(it);
}

ColorCounts CountColors(std::span<const CBitMap* const> images) {
  ColorCounts counts;
  // Frames are mostly areas of a few colours: each row is counted as runs of one colour, a row
  // like the one above it repeats that row's runs, and the last few colours are tallied before
  // they reach the map.
  constexpr std::size_t kRecent = 8;
  std::pair<std::uint32_t, std::int64_t> recent[kRecent] = {};
  std::size_t inRecent = 0, evict = 0;
  auto add = [&](std::uint32_t colour, std::int64_t n) {
    for (std::size_t k = 0; k < inRecent; ++k) {
      if (recent[k].first == colour) {
        recent[k].second += n;
        return;
      }
    }
    if (inRecent < kRecent) {
      recent[inRecent++] = {colour, n};
      return;
    }
    counts[recent[evict].first] += recent[evict].second;
    recent[evict] = {colour, n};
    evict = (evict + 1) % kRecent;
  };
  std::vector<std::pair<std::uint32_t, std::int64_t>> runs;  // of the row above
  for (const CBitMap* image : images) {
    if (image == nullptr || !image->HasPixels() || image->Width() <= 0) continue;
    const std::size_t rowBytes = 3 * std::size_t(image->Width());
    const std::uint8_t* above = nullptr;
    for (std::int32_t y = 0; y < image->Height(); ++y) {
      const std::uint8_t* p = image->Pixels() + y * image->RowStride();
      if (above == nullptr || std::memcmp(p, above, rowBytes) != 0) {
        runs.clear();
        for (std::int32_t x = 0; x < image->Width(); ++x, p += 3) {
          const std::uint32_t packed = p[2] + 256u * p[1] + 65536u * p[0];
          if (!runs.empty() && runs.back().first == packed) {
            ++runs.back().second;
          } else {
            runs.emplace_back(packed, 1);
          }
        }
      }
      for (const auto& [colour, n] : runs) add(colour, n);
      above = image->Pixels() + y * image->RowStride();
    }
  }
  for (std::size_t k = 0; k < inRecent; ++k) counts[recent[k].first] += recent[k].second;
  return counts;
}

std::vector<PixelColor> UsedColors(std::span<const CBitMap* const> images, std::size_t limit) {
  return MostUsed(CountColors(images), limit);
}

std::vector<PixelColor> MostUsed(const ColorCounts& counts, std::size_t limit) {
  std::vector<std::pair<std::uint32_t, std::int64_t>> ranked;
  ranked.reserve(counts.size());
  for (const auto& entry : counts) {
    if (entry.second > 0) ranked.push_back(entry);
  }
  const auto first = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  const std::size_t kept = std::min(limit, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(kept), ranked.end(), first);
  std::vector<PixelColor> colors;
  colors.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) colors.push_back(UnpackedColor(ranked[i].first));
  return colors;
}

}  // namespace kesmar
