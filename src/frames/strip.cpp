#include "frames/strip.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kesmar {
namespace {

// Copies stored row `fromRow` of `from` into stored row `toRow` of `to` (a 32-wide image with
// pixels). Missing columns and rows of an image without pixels stay black.
void CopyRow(const CBitMap& from, std::int32_t fromRow, CBitMap& to, std::int32_t toRow) {
  if (!from.HasPixels() || fromRow < 0 || fromRow >= from.Height()) return;
  std::uint8_t* const target = to.Pixels() + toRow * to.RowStride();
  const std::uint8_t* const source = from.Pixels() + fromRow * from.RowStride();
  if (from.Width() >= kFrameSize) {
    std::memcpy(target, source, 3 * kFrameSize);  // the usual case: a fixed size copies fastest
  } else if (from.Width() > 0) {
    std::memcpy(target, source, 3 * static_cast<std::size_t>(from.Width()));
  }
}

}  // namespace

void SliceStrip(CFrames& frames, const CBitMap& strip) {
  const std::int32_t n = strip.Height() / kFrameSize;
  if (n <= 0) return;
  std::vector<std::unique_ptr<CBitMap>> cut;
  cut.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    auto frame = std::make_unique<CBitMap>(kFrameSize, kFrameSize, PixelColor{});
    for (std::int32_t i = 0; i < kFrameSize; ++i)
      CopyRow(strip, strip.Height() - n * i - k - 1, *frame, kFrameSize - 1 - i);
    cut.push_back(std::move(frame));
  }
  frames.Append(std::move(cut));
}

std::unique_ptr<CBitMap> AssembleStrip(const CFrames& frames) {
  const std::int32_t n = frames.Count();
  auto strip = std::make_unique<CBitMap>(kFrameSize, kFrameSize * n, PixelColor{});
  for (std::int32_t k = 0; k < n; ++k) {
    const CBitMap* frame = frames.Find(k + 1);
    if (frame == nullptr) continue;
    for (std::int32_t i = 0; i < kFrameSize; ++i)
      CopyRow(*frame, kFrameSize - 1 - i, *strip, kFrameSize * n - n * i - k - 1);
  }
  return strip;
}

}  // namespace kesmar
