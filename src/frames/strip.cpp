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

StripCutter::StripCutter(std::int32_t height) : height_(std::max(0, height)), count_(height_ / kFrameSize) {
  frames_.reserve(static_cast<std::size_t>(count_));
  for (std::int32_t k = 0; k < count_; ++k) frames_.push_back(CBitMap::Unfilled(kFrameSize, kFrameSize));
}

void StripCutter::Feed(const std::uint8_t* rows, std::int64_t count) {
  constexpr std::size_t kRow = 3 * kFrameSize;
  for (std::int64_t r = 0; r < count && next_ < height_; ++r, ++next_) {
    // Stored row r is row t from the top; that is row t div N of frame t mod N, from its top.
    const std::int32_t t = height_ - 1 - next_;
    if (t >= count_ * kFrameSize) continue;  // below the last whole frame
    CBitMap& frame = *frames_[static_cast<std::size_t>(t % count_)];
    std::memcpy(frame.Pixels() + (kFrameSize - 1 - t / count_) * kRow, rows + r * kRow, kRow);
  }
}

std::vector<std::unique_ptr<CBitMap>> StripCutter::Take() {
  if (!Complete()) return {};
  return std::move(frames_);
}

void SliceStrip(CFrames& frames, const CBitMap& strip) {
  const std::int32_t n = strip.Height() / kFrameSize;
  if (n <= 0) return;
  if (strip.HasPixels() && strip.Width() == kFrameSize) {
    // The usual case: every row of the strip goes straight into its frame, in file order.
    StripCutter cutter(strip.Height());
    cutter.Feed(strip.Pixels(), strip.Height());
    frames.Append(cutter.Take());
    return;
  }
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

StripBuilder::StripBuilder(std::int32_t count)
    : count_(std::max(0, count)),
      strip_(CBitMap::Unfilled(kFrameSize, kFrameSize * count_)),
      put_(static_cast<std::size_t>(count_), false) {}

void StripBuilder::Put(std::int32_t k, const CBitMap& frame) {
  if (k < 0 || k >= count_) return;
  constexpr std::size_t kRow = 3 * kFrameSize;
  const std::int32_t height = kFrameSize * count_;
  const bool whole = frame.HasPixels() && frame.Width() == kFrameSize && frame.Height() == kFrameSize;
  for (std::int32_t i = 0; i < kFrameSize; ++i) {
    // Row i from the top of frame k is row N i + k from the top of the strip.
    std::uint8_t* const target = strip_->Pixels() + (height - 1 - (count_ * i + k)) * kRow;
    if (whole) {
      std::memcpy(target, frame.Pixels() + (kFrameSize - 1 - i) * kRow, kRow);
      continue;
    }
    std::memset(target, 0, kRow);
    CopyRow(frame, kFrameSize - 1 - i, *strip_, height - 1 - (count_ * i + k));
  }
  put_[static_cast<std::size_t>(k)] = true;
}

std::unique_ptr<CBitMap> StripBuilder::Take() {
  static const CBitMap kNone;
  for (std::int32_t k = 0; k < count_; ++k)
    if (!put_[static_cast<std::size_t>(k)]) Put(k, kNone);
  return std::move(strip_);
}

std::unique_ptr<CBitMap> AssembleStrip(const CFrames& frames) {
  StripBuilder builder(frames.Count());
  for (std::int32_t k = 0; k < frames.Count(); ++k) {
    if (const CBitMap* frame = frames.Find(k + 1)) builder.Put(k, *frame);
  }
  return builder.Take();
}

}  // namespace kesmar
