// Reader and writer of uncompressed 24-bit Windows bitmaps (BITMAPFILEHEADER + BITMAPINFOHEADER).
#include "image/bmp_codec.h"

#include "common/bytes.h"

#include <cstring>
#include <memory>
#include <optional>

namespace kesmar {
namespace {

// Little-endian field at `offset`, or nothing when the file ends before it.
std::optional<std::uint32_t> Take32(std::span<const std::uint8_t> b, std::size_t offset) {
  if (b.size() < offset + 4) return std::nullopt;
  return LoadLe32(b.data() + offset);
}

std::optional<std::uint16_t> Take16(std::span<const std::uint8_t> b, std::size_t offset) {
  if (b.size() < offset + 2) return std::nullopt;
  return LoadLe16(b.data() + offset);
}

}  // namespace

std::array<std::uint8_t, kBmpHeaderSize> EncodeBmpHeader(const CBitMap& image) {
  return EncodeBmpHeader(image.Width(), image.Height());
}

std::array<std::uint8_t, kBmpHeaderSize> EncodeBmpHeader(std::int32_t width, std::int32_t height) {
  std::array<std::uint8_t, kBmpHeaderSize> header{};
  const std::uint64_t s = width <= 0 || height <= 0 ? 0
                                                    : (3 * static_cast<std::uint64_t>(width) + width % 4) *
                                                          static_cast<std::uint64_t>(height);
  std::uint8_t* h = header.data();
  h[0] = 'B';
  h[1] = 'M';
  StoreLe32(h + kBmpFileSizeAt, static_cast<std::uint32_t>(kBmpHeaderSize + s));
  StoreLe32(h + 6, 0);  // reserved
  StoreLe32(h + kBmpPixelOffsetAt, kBmpHeaderSize);
  StoreLe32(h + kBmpInfoSizeAt, kBmpInfoHeaderSize);
  StoreLe32(h + kBmpWidthAt, static_cast<std::uint32_t>(width));
  StoreLe32(h + kBmpHeightAt, static_cast<std::uint32_t>(height));
  StoreLe16(h + kBmpPlanesAt, 1);
  StoreLe16(h + kBmpBitCountAt, 24);
  StoreLe32(h + kBmpCompressionAt, 0);
  StoreLe32(h + kBmpImageSizeAt, static_cast<std::uint32_t>(s));
  StoreLe32(h + kBmpXPelsAt, kBmpPixelsPerMetre);
  StoreLe32(h + kBmpYPelsAt, kBmpPixelsPerMetre);
  StoreLe32(h + 46, 0);  // colours used
  StoreLe32(h + 50, 0);  // colours important
  return header;
}

std::vector<std::uint8_t> EncodeBmp(const CBitMap& image) {
  if (!image.HasPixels()) return {};
  const auto header = EncodeBmpHeader(image);
  std::vector<std::uint8_t> file(kBmpHeaderSize + image.PixelBytes());
  std::memcpy(file.data(), header.data(), kBmpHeaderSize);
  if (image.PixelBytes() > 0) std::memcpy(file.data() + kBmpHeaderSize, image.Pixels(), image.PixelBytes());
  return file;
}

BmpLayout ReadBmpLayout(std::span<const std::uint8_t> b, std::uint64_t fileSize, const std::string& fileName) {
  BmpLayout layout;
  if (b.size() < 2 || b[0] != 'B' || b[1] != 'M') {
    layout.Reason = std::string(kMsgNotBmpFirst) + fileName + kMsgNotBmpSecond;
    return layout;
  }
  // Fields are taken in order; a file that ends before one keeps those taken so far.
  const auto truncated = [&layout]() -> BmpLayout {
    layout.Detail = "заголовок файла обрезан";
    return layout;
  };
  const auto offset = Take32(b, kBmpPixelOffsetAt);
  if (!offset) return truncated();
  const auto width = Take32(b, kBmpWidthAt);
  if (!width) return truncated();
  layout.Width = static_cast<std::int32_t>(*width);
  const auto height = Take32(b, kBmpHeightAt);
  if (!height) return truncated();
  layout.Height = static_cast<std::int32_t>(*height);
  const auto bitCount = Take16(b, kBmpBitCountAt);
  if (!bitCount) return truncated();
  layout.BitCount = *bitCount;
  if (layout.BitCount != 24) {
    layout.Reason = std::string(kMsgNot24First) + fileName + kMsgNot24Second;
    return layout;
  }
  const auto compression = Take32(b, kBmpCompressionAt);
  if (!compression) return truncated();
  if (*compression != 0) {
    layout.Reason = kMsgCompressed;
    return layout;
  }
  // The image-size field is the last the reader needs to find in the file; its value is not used.
  if (!Take32(b, kBmpImageSizeAt)) return truncated();
  if (layout.Width < 0 || layout.Height < 0) {  // top-down bitmaps are not read
    layout.Detail = "отрицательная ширина или высота (рисунок сверху вниз не читается)";
    return layout;
  }

  // The pixel block must lie wholly inside the file; checked before anything is allocated.
  const std::uint64_t stride = 3 * static_cast<std::uint64_t>(layout.Width) + layout.Width % 4;
  const std::uint64_t rows = static_cast<std::uint64_t>(layout.Height);
  if (*offset > fileSize || (stride != 0 && rows > (fileSize - *offset) / stride)) {
    layout.Detail = "заголовок обещает " + std::to_string(layout.Width) + " x " + std::to_string(layout.Height) +
                    " пикселей, а в файле (" + std::to_string(fileSize) + " байт) их нет";
    return layout;
  }
  layout.PixelOffset = *offset;
  layout.Stride = stride;
  layout.PixelBytes = stride * rows;
  layout.Readable = true;
  return layout;
}

BmpLayout CBitMap::Decode(std::span<const std::uint8_t> b, const std::string& fileName) {
  const BmpLayout layout = ReadBmpLayout(b, b.size(), fileName);
  width_ = layout.Width;
  rowPadding_ = width_ % 4;
  height_ = layout.Height;
  bitCount_ = layout.BitCount;
  if (!layout.Readable) return layout;
  pixelBytes_ = static_cast<std::size_t>(layout.PixelBytes);
  pixels_ = std::make_unique_for_overwrite<std::uint8_t[]>(pixelBytes_);  // filled just below
  if (pixelBytes_ > 0) std::memcpy(pixels_.get(), b.data() + layout.PixelOffset, pixelBytes_);
  hasPixels_ = true;
  return layout;
}

ReadOutcome DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  ReadOutcome outcome{std::make_unique<CBitMap>(), {}, {}};
  BmpLayout layout = outcome.Image->Decode(bytes, fileName);
  outcome.Reason = std::move(layout.Reason);
  outcome.Detail = std::move(layout.Detail);
  return outcome;
}

}  // namespace kesmar
