// The uncompressed 24-bit Windows bitmap format: a 54-byte header and the pixel block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/bitmap.h"

namespace kesmar {

// BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER (40 bytes), by the offsets of their fields.
inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;
inline constexpr std::size_t kBmpHeaderSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;
static_assert(kBmpHeaderSize == 54);
inline constexpr std::size_t kBmpFileSizeAt = 2;
inline constexpr std::size_t kBmpPixelOffsetAt = 10;
inline constexpr std::size_t kBmpInfoSizeAt = 14;
inline constexpr std::size_t kBmpWidthAt = 18;
inline constexpr std::size_t kBmpHeightAt = 22;
inline constexpr std::size_t kBmpPlanesAt = 26;
inline constexpr std::size_t kBmpBitCountAt = 28;
inline constexpr std::size_t kBmpCompressionAt = 30;
inline constexpr std::size_t kBmpImageSizeAt = 34;
inline constexpr std::size_t kBmpXPelsAt = 38;
inline constexpr std::size_t kBmpYPelsAt = 42;
static_assert(kBmpYPelsAt + 4 + 8 == kBmpHeaderSize);
inline constexpr std::uint32_t kBmpPixelsPerMetre = 2834;

// The reader's texts; the two joined messages put the file name between first and second.
inline constexpr const char* kMsgCompressed = "Обнаружено сжатие. Сжатие не поддерживается!";
inline constexpr const char* kMsgNot24First = "Файл не является 24-битным точечным рисунком:\n";
inline constexpr const char* kMsgNot24Second = "\nКласс поддерживает только 24-битные точечные рисунки!";
inline constexpr const char* kMsgNotBmpFirst = "Файл не является точечным рисунком:\n";
inline constexpr const char* kMsgNotBmpSecond =
    "\nПервые 2 байта должны быть равны \"BM\", а остальное я не проверял и не думаю проверять...";

// What reading a bitmap gave. A refused image keeps the header fields read before the refusal.
struct ReadOutcome {
  std::unique_ptr<CBitMap> Image;  // never null
  std::string Reason;              // the reader's message to show; "" when read or refused without one
  std::string Detail;              // why, for a refusal without a message; "" otherwise
};

// Decodes a bitmap file held in memory; `fileName` only goes into the reason.
ReadOutcome DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& fileName);

// What a bitmap file's header says about its pixel block.
struct BmpLayout {
  std::int32_t Width = 0;  // the header's values as far as they were read
  std::int32_t Height = 0;
  std::uint16_t BitCount = 0;
  bool Readable = false;  // a 24-bit uncompressed bottom-up image whose block lies in the file
  std::uint64_t PixelOffset = 0;
  std::int64_t Stride = 0;  // bytes of one stored row
  std::uint64_t PixelBytes = 0;
  std::string Reason;  // the reader's message for a refusal; "" when read or refused without one
  std::string Detail;  // why, for a refusal the reader is quiet about (for the command line)
};

// Reads the header at the start `head` of a bitmap file of `fileSize` bytes; `head` holds at least
// the first kBmpHeaderSize bytes, or the whole file when it is shorter.
BmpLayout ReadBmpLayout(std::span<const std::uint8_t> head, std::uint64_t fileSize, const std::string& fileName);

// The 54-byte header of the bitmap file for `image`; its pixel block follows it unchanged.
std::array<std::uint8_t, kBmpHeaderSize> EncodeBmpHeader(const CBitMap& image);

// The same for a 24-bit image of `width` x `height` (both at least 0).
std::array<std::uint8_t, kBmpHeaderSize> EncodeBmpHeader(std::int32_t width, std::int32_t height);

// The whole file for `image` (header + pixel block); empty when it has no pixels.
std::vector<std::uint8_t> EncodeBmp(const CBitMap& image);

}  // namespace kesmar
