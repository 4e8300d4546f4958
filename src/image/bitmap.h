// CBitMap: an uncompressed 24-bit image held as the pixel block of a bitmap file:
// stored row 0 is the bottom row, pixels are B, G, R, each row followed by Width mod 4 filler bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kesmar {

// A colour of three bytes in the order red, green, blue; black is all zero.
struct PixelColor {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  friend bool operator==(const PixelColor&, const PixelColor&) = default;
};

struct ReadOutcome;
struct BmpLayout;

class CBitMap {
 public:
  // An image of `width` x `height` with pixels, every pixel `fill`.
  CBitMap(std::int32_t width, std::int32_t height, PixelColor fill);

  // An image with no size and no pixels.
  CBitMap() = default;

  // An image of `width` x `height` whose pixel block is not set: the caller writes every byte
  // of it (filler bytes included) before anything reads it.
  static std::unique_ptr<CBitMap> Unfilled(std::int32_t width, std::int32_t height);

  // Decodes a bitmap file held in memory, silently; DecodeBmp gives the reason.
  CBitMap(std::span<const std::uint8_t> bytes, const std::string& fileName);

  CBitMap(const CBitMap&) = delete;
  CBitMap& operator=(const CBitMap&) = delete;
  ~CBitMap();

  // Width in pixels: as filled, or the header's value, kept by a failed load (0 if not read).
  std::int32_t Width() const { return width_; }
  // Number of stored rows: as filled, or the header's value, kept likewise (0 if not read).
  std::int32_t Height() const { return height_; }
  // Filler bytes after each stored row: Width mod 4, with the sign of Width.
  std::int32_t RowPadding() const { return rowPadding_; }
  // True exactly when the image owns a pixel buffer; never changes after construction.
  bool HasPixels() const { return hasPixels_; }
  // The header's bits per pixel, kept even when the load failed on it; 0 in a filled image.
  std::uint16_t BitCount() const { return bitCount_; }

  // Bytes of one stored row: 3 x Width + RowPadding.
  std::int64_t RowStride() const { return 3 * static_cast<std::int64_t>(width_) + rowPadding_; }
  // Size of the pixel block in bytes (0 without pixels).
  std::size_t PixelBytes() const { return pixelBytes_; }
  // The pixel block, or null without pixels.
  const std::uint8_t* Pixels() const { return pixels_.get(); }
  std::uint8_t* Pixels() { return pixels_.get(); }

  // Colour at column x, stored row y; black outside the image or without pixels.
  PixelColor GetPixel(std::int32_t x, std::int32_t y) const;
  // Stores `c` at (x, y) when inside the image and it has pixels; otherwise nothing.
  void SetPixel(std::int32_t x, std::int32_t y, PixelColor c);
  // GetPixel packed as R + 256 G + 65536 B.
  std::uint32_t GetPixelColorRef(std::int32_t x, std::int32_t y) const;

 private:
  // Fills the image from `bytes`; the layout read, with the reasons of a refusal. `fileName`
  // only goes into the message.
  BmpLayout Decode(std::span<const std::uint8_t> bytes, const std::string& fileName);
  bool Inside(std::int32_t x, std::int32_t y) const;
  void Allocate(std::int32_t width, std::int32_t height);  // a pixel block not yet written

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t rowPadding_ = 0;
  bool hasPixels_ = false;
  std::uint16_t bitCount_ = 0;
  std::unique_ptr<std::uint8_t[]> pixels_;
  std::size_t pixelBytes_ = 0;

  friend std::vector<std::uint8_t> EncodeBmp(const CBitMap& image);
  friend ReadOutcome DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& fileName);
};

// A pixel of straight alpha (0xAARRGGBB) laid on black: each channel times its opacity, the
// fraction dropped (as ImageMagick does).
inline PixelColor OnBlack(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  return PixelColor{static_cast<std::uint8_t>((argb >> 16 & 0xFF) * a / 255),
                    static_cast<std::uint8_t>((argb >> 8 & 0xFF) * a / 255),
                    static_cast<std::uint8_t>((argb & 0xFF) * a / 255)};
}

// A decoded picture's rows (from the top, `wordsPerRow` apart, 0xAARRGGBB) as a 24-bit image,
// each pixel laid on black.
std::unique_ptr<CBitMap> LaidOnBlack(std::int32_t width, std::int32_t height, const std::uint32_t* top,
                                     std::ptrdiff_t wordsPerRow);

}  // namespace kesmar
