// A hand-made bitmap file for the reader's tests: the header fields it looks at, set one by one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/bmp_codec.h"

namespace kesmar::test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A hand-made bitmap file: the header fields the reader looks at, a gap of `offset` - 54
// bytes (0xEE), then `pixelBytes` bytes of a pattern.
struct Fixture {
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t offset = 54;
  std::uint32_t infoSize = 40;
  std::int64_t pixelBytes = -1;  // -1: exactly the S of width and height
  std::size_t trailing = 0;      // bytes after the pixel block

  // Wraps past 64 bits, as the huge cases give their pixel bytes themselves.
  std::uint64_t S() const {
    return static_cast<std::uint64_t>(3 * static_cast<std::int64_t>(width) + width % 4) *
           static_cast<std::uint64_t>(static_cast<std::int64_t>(height));
  }
  Bytes Make() const {
    const std::size_t pixels = pixelBytes >= 0             ? static_cast<std::size_t>(pixelBytes)
                               : width >= 0 && height >= 0 ? static_cast<std::size_t>(S())
                                                           : 0;
    Bytes b(std::max<std::size_t>(54, offset) + pixels + trailing, 0xEE);
    std::fill(b.begin(), b.begin() + 54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, offset);
    Put32(b, 14, infoSize);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, bitCount);
    Put32(b, 30, compression);
    Put32(b, 34, static_cast<std::uint32_t>(S()));
    for (std::size_t i = 0; i < pixels; ++i) b[offset + i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
  }
};

// The reader's three texts, as the user must see them.
inline const std::string kSignatureFirst = "Файл не является точечным рисунком:\n";
inline const std::string kSignatureSecond =
    "\nПервые 2 байта должны быть равны \"BM\", а остальное я не проверял и не думаю проверять...";
inline const std::string k24BitFirst = "Файл не является 24-битным точечным рисунком:\n";
inline const std::string k24BitSecond = "\nКласс поддерживает только 24-битные точечные рисунки!";
inline const std::string kCompressed = "Обнаружено сжатие. Сжатие не поддерживается!";

// Reads as a front end does, showing the reader's reason: the image and what the user saw.
struct Shown {
  std::unique_ptr<CBitMap> image;
  std::vector<std::string> messages;
};
inline Shown Told(ReadOutcome outcome) {
  Shown shown{std::move(outcome.Image), {}};
  if (!outcome.Reason.empty()) shown.messages.push_back(outcome.Reason);
  return shown;
}

}  // namespace kesmar::test
