// The uncompressed 24-bit Windows bitmap format: a 54-byte header and the pixel block.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/bitmap.h"

namespace kesmar {

inline constexpr std::size_t kBmpHeaderSize = 54;
inline constexpr std::uint32_t kBmpPixelsPerMetre = 2834;

// The reader's texts; the two joined messages put the file name between first and second.
inline constexpr const char* kMsgCompressed = "Обнаружено сжатие. Сжатие не поддерживается!";
inline constexpr const char* kMsgNot24First = "Файл не является 24-битным точечным рисунком:\r\n";
inline constexpr const char* kMsgNot24Second =
    "\r\nКласс поддерживает только 24-битные точечные рисунки!";
inline constexpr const char* kMsgNotBmpFirst = "Файл не является точечным рисунком:\r\n";
inline constexpr const char* kMsgNotBmpSecond =
    "\r\nПервые 2 байта должны быть равны \"BM\", а остальное я не проверял и не думаю проверять...";

// What reading a bitmap gave. A refused image keeps the header fields read before the refusal.
struct ReadOutcome {
  std::unique_ptr<CBitMap> Image;  // never null
  std::string Reason;              // the reader's message to show; "" when read or refused without one
};

// Decodes a bitmap file held in memory; `fileName` only goes into the reason.
ReadOutcome DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& fileName);

// The whole file for `image` (header + pixel block); empty when it has no pixels.
std::vector<std::uint8_t> EncodeBmp(const CBitMap& image);

}  // namespace kesmar
