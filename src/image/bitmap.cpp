#include "image/bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "image/bmp_codec.h"

namespace kesmar {

std::unique_ptr<CBitMap> CBitMap::Unfilled(std::int32_t width, std::int32_t height) {
  auto image = std::make_unique<CBitMap>();
  image->Allocate(width, height);
  return image;
}

void CBitMap::Allocate(std::int32_t width, std::int32_t height) {
  width_ = width;
  height_ = height;
  rowPadding_ = width % 4;
  hasPixels_ = true;
  // Sizes past the address space fail like any other allocation, instead of wrapping.
  const std::uint64_t stride = static_cast<std::uint64_t>(std::max<std::int64_t>(0, RowStride()));
  const std::uint64_t rows = static_cast<std::uint64_t>(std::max(0, height));
  if (stride != 0 && rows > std::numeric_limits<std::size_t>::max() / stride) throw std::bad_alloc();
  pixelBytes_ = static_cast<std::size_t>(stride * rows);
  pixels_ = std::make_unique_for_overwrite<std::uint8_t[]>(pixelBytes_);
}

CBitMap::CBitMap(std::int32_t width, std::int32_t height, PixelColor fill) {
  Allocate(width, height);
  if (width <= 0 || height <= 0) return;
  const std::uint64_t stride = static_cast<std::uint64_t>(RowStride());
  const std::uint64_t rows = static_cast<std::uint64_t>(height);
  std::uint8_t* const row = pixels_.get();
  // Grey fills (black above all) are one byte repeated; the filler bytes then take it too.
  if (fill.R == fill.G && fill.G == fill.B) {
    std::memset(row, fill.R, pixelBytes_);
    return;
  }
  // Build one row, then copy it: the filler bytes are zero.
  std::memset(row, 0, stride);
  std::uint8_t* const rowEnd = row + 3 * static_cast<std::uint64_t>(width);
  for (std::uint8_t* p = row; p != rowEnd; p += 3) {
    p[0] = fill.B;
    p[1] = fill.G;
    p[2] = fill.R;
  }
  for (std::uint64_t y = 1; y < rows; ++y) std::memcpy(row + y * stride, row, stride);
}

CBitMap::CBitMap(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  (void)Decode(bytes, fileName);  // the reasons are DecodeBmp's business
}

CBitMap::~CBitMap() = default;

bool CBitMap::Inside(std::int32_t x, std::int32_t y) const {
  return hasPixels_ && x >= 0 && x < width_ && y >= 0 && y < height_;
}

PixelColor CBitMap::GetPixel(std::int32_t x, std::int32_t y) const {
  if (!Inside(x, y)) return {};
  const std::uint8_t* p = pixels_.get() + y * RowStride() + 3 * static_cast<std::int64_t>(x);
  return PixelColor{p[2], p[1], p[0]};
}

void CBitMap::SetPixel(std::int32_t x, std::int32_t y, PixelColor c) {
  if (!Inside(x, y)) return;
  std::uint8_t* p = pixels_.get() + y * RowStride() + 3 * static_cast<std::int64_t>(x);
  p[0] = c.B;
  p[1] = c.G;
  p[2] = c.R;
}

std::uint32_t CBitMap::GetPixelColorRef(std::int32_t x, std::int32_t y) const {
  const PixelColor c = GetPixel(x, y);
  return c.R + 256u * c.G + 65536u * c.B;
}

std::unique_ptr<CBitMap> LaidOnBlack(std::int32_t width, std::int32_t height, const std::uint32_t* top,
                                     std::ptrdiff_t wordsPerRow) {
  auto image = std::make_unique<CBitMap>(width, height, PixelColor{});
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint32_t* in = top + y * wordsPerRow;
    std::uint8_t* out = image->Pixels() + std::int64_t{height - 1 - y} * image->RowStride();
    for (std::int32_t x = 0; x < width; ++x) {
      const PixelColor c = OnBlack(in[x]);
      out[3 * x] = c.B;
      out[3 * x + 1] = c.G;
      out[3 * x + 2] = c.R;
    }
  }
  return image;
}

}  // namespace kesmar
