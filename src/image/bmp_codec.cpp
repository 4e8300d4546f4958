// Reader and writer of uncompressed 24-bit Windows bitmaps (BITMAPFILEHEADER + BITMAPINFOHEADER).
#include "image/bmp_codec.h"

#include <cstring>
#include <memory>
#include <optional>


namespace kesmar {
namespace {

void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Little-endian field at `offset`, or nothing when the file ends before it.
std::optional<std::uint32_t> Take32(std::span<const std::uint8_t> b, std::size_t offset) {
  if (b.size() < offset + 4) return std::nullopt;
  return b[offset] | (b[offset + 1] << 8) | (b[offset + 2] << 16) |
         (static_cast<std::uint32_t>(b[offset + 3]) << 24);
}

std::optional<std::uint16_t> Take16(std::span<const std::uint8_t> b, std::size_t offset) {
  if (b.size() < offset + 2) return std::nullopt;
  return static_cast<std::uint16_t>(b[offset] | (b[offset + 1] << 8));
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const CBitMap& image) {
  if (!image.HasPixels()) return {};
  const std::size_t s = image.PixelBytes();
  std::vector<std::uint8_t> file(kBmpHeaderSize + s);
  std::uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<std::uint32_t>(kBmpHeaderSize + s));
  Put32(h + 6, 0);
  Put32(h + 10, kBmpHeaderSize);
  Put32(h + 14, 40);
  Put32(h + 18, static_cast<std::uint32_t>(image.Width()));
  Put32(h + 22, static_cast<std::uint32_t>(image.Height()));
  Put16(h + 26, 1);
  Put16(h + 28, 24);
  Put32(h + 30, 0);
  Put32(h + 34, static_cast<std::uint32_t>(s));
  Put32(h + 38, kBmpPixelsPerMetre);
  Put32(h + 42, kBmpPixelsPerMetre);
  Put32(h + 46, 0);
  Put32(h + 50, 0);
  if (s > 0) std::memcpy(h + kBmpHeaderSize, image.Pixels(), s);
  return file;
}

std::string CBitMap::Decode(std::span<const std::uint8_t> b, const std::string& fileName) {
  if (b.size() < 2 || b[0] != 'B' || b[1] != 'M') {
    return std::string(kMsgNotBmpFirst) + fileName + kMsgNotBmpSecond;
  }
  // Fields are taken in order; a file that ends before one keeps those taken so far.
  const auto offset = Take32(b, 10);
  if (!offset) return {};
  const auto width = Take32(b, 18);
  if (!width) return {};
  width_ = static_cast<std::int32_t>(*width);
  rowPadding_ = width_ % 4;
  const auto height = Take32(b, 22);
  if (!height) return {};
  height_ = static_cast<std::int32_t>(*height);
  const auto bitCount = Take16(b, 28);
  if (!bitCount) return {};
  bitCount_ = *bitCount;
  if (bitCount_ != 24) {
    return std::string(kMsgNot24First) + fileName + kMsgNot24Second;
  }
  const auto compression = Take32(b, 30);
  if (!compression) return {};
  if (*compression != 0) {
    return kMsgCompressed;
  }
  const auto imageSize = Take32(b, 34);
  if (!imageSize) return {};
  if (width_ < 0 || height_ < 0) return {};  // top-down bitmaps are not read

  // The pixel block must lie wholly inside the file; check before allocating anything.
  if (*offset > b.size()) return {};
  const std::uint64_t available = b.size() - *offset;
  const std::uint64_t stride = 3 * static_cast<std::uint64_t>(width_) + rowPadding_;
  const std::uint64_t rows = static_cast<std::uint64_t>(height_);
  if (stride != 0 && rows > available / stride) return {};
  const std::uint64_t s = stride * rows;

  pixelBytes_ = static_cast<std::size_t>(s);
  pixels_ = std::make_unique_for_overwrite<std::uint8_t[]>(pixelBytes_);  // filled just below
  if (s > 0) std::memcpy(pixels_.get(), b.data() + *offset, pixelBytes_);
  imageSize_ = *imageSize;
  hasPixels_ = true;
  return {};
}

ReadOutcome DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  ReadOutcome outcome{std::make_unique<CBitMap>(), {}};
  outcome.Reason = outcome.Image->Decode(bytes, fileName);
  return outcome;
}



}  // namespace kesmar
