// Feeds arbitrary bytes to the bitmap reader. Whatever it accepts must hold exactly
// RowStride x Height pixel bytes and survive a write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "common/message_sink.h"
#include "image/bitmap.h"
#include "image/bmp_codec.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (kesmar::SetMessageSink([](const std::string&) {}), true);
  (void)quiet;

  const kesmar::CBitMap image(std::span<const std::uint8_t>(data, size), "fuzz.bmp");
  if (!image.HasPixels()) {
    Check(image.Pixels() == nullptr && image.PixelBytes() == 0);
    Check(image.GetPixelColorRef(0, 0) == 0);
    return 0;
  }

  Check(image.Width() >= 0 && image.Height() >= 0 && image.BitCount() == 24);
  Check(image.RowPadding() == image.Width() % 4);
  Check(static_cast<std::uint64_t>(image.RowStride()) * image.Height() == image.PixelBytes());
  Check(image.PixelBytes() <= size);
  // Corners inside, and the first places outside, on each side.
  const std::int32_t w = image.Width(), h = image.Height();
  for (std::int32_t x : {-1, 0, w - 1, w}) {
    for (std::int32_t y : {-1, 0, h - 1, h}) {
      const bool inside = x >= 0 && x < w && y >= 0 && y < h;
      if (!inside) Check(image.GetPixelColorRef(x, y) == 0);
    }
  }

  const std::vector<std::uint8_t> file = kesmar::EncodeBmp(image);
  Check(file.size() == kesmar::kBmpHeaderSize + image.PixelBytes());
  const kesmar::CBitMap again(file, "again.bmp");
  Check(again.HasPixels() && again.Width() == w && again.Height() == h);
  Check(again.PixelBytes() == image.PixelBytes());
  Check(image.PixelBytes() == 0 || std::memcmp(again.Pixels(), image.Pixels(), image.PixelBytes()) == 0);
  return 0;
}
