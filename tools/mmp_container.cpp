#include "mmp_container.h"

#include "common/bytes.h"
#include "pixel_formats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kesmar::mmp {
namespace {

std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) { return LoadLe32(b.data() + at); }

void Put32(std::uint8_t* at, std::uint32_t v) { StoreLe32(at, v); }

std::string Printable(std::span<const std::uint8_t> tag) {
  std::string s;
  for (std::uint8_t c : tag) s += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  return s;
}

}  // namespace

std::string_view FormatTag(Format format) { return FormatInfoOf(format).Tag; }

std::size_t LevelBytes(Format format, std::uint32_t width, std::uint32_t height) {
  const PixelFormatInfo& f = FormatInfoOf(format);
  const std::size_t w = std::max<std::uint32_t>(1, width), h = std::max<std::uint32_t>(1, height);
  if (f.BytesPerPixel != 0) return w * h * f.BytesPerPixel;
  return ((w + 3) / 4) * ((h + 3) / 4) * f.BytesPerBlock;
}

std::size_t ChainBytes(Format format, std::uint32_t width, std::uint32_t height, std::uint32_t levels) {
  std::size_t total = 0;
  for (std::uint32_t i = 0; i < levels; ++i) {
    total += LevelBytes(format, width, height);
    width = std::max<std::uint32_t>(1, width / 2);
    height = std::max<std::uint32_t>(1, height / 2);
  }
  return total;
}

bool HasSignature(std::span<const std::uint8_t> file) {
  return file.size() >= 4 && file[0] == 'M' && file[1] == 'M' && file[2] == 'P' && file[3] == 0;
}

bool ReadHeader(std::span<const std::uint8_t> file, Texture& texture, std::size_t& dataBytes, std::string& reason) {
  if (!HasSignature(file)) {
    reason = "не текстура игры: нет подписи \"MMP\"";
    return false;
  }
  if (file.size() < kHeaderBytes) {
    reason = "файл обрезан: заголовок неполон";
    return false;
  }
  if (Get32(file, kHeaderSizeOffset) != kHeaderBytes) {
    reason = "неверный размер заголовка: " + std::to_string(Get32(file, kHeaderSizeOffset)) + " вместо 36";
    return false;
  }
  texture.width = Get32(file, kWidthOffset);
  texture.height = Get32(file, kHeightOffset);
  if (texture.width == 0 || texture.height == 0 || texture.width > kMaxSide || texture.height > kMaxSide) {
    reason = "размер " + std::to_string(texture.width) + " x " + std::to_string(texture.height) +
             " вне допустимого от 1 x 1 до 16384 x 16384";
    return false;
  }
  texture.levels = Get32(file, kLevelsOffset);
  const std::uint32_t fullChain = static_cast<std::uint32_t>(std::bit_width(std::max(texture.width, texture.height)));
  if (texture.levels == 0 || texture.levels > fullChain) {
    reason = "число уровней " + std::to_string(texture.levels) + " не подходит к размеру " +
             std::to_string(texture.width) + " x " + std::to_string(texture.height);
    return false;
  }
  const auto tag = file.subspan(kFormatOffset, 4);
  const auto known = std::find_if(kPixelFormats.begin(), kPixelFormats.end(),
                                  [&](const PixelFormatInfo& f) { return std::memcmp(f.Tag, tag.data(), 4) == 0; });
  if (known == kPixelFormats.end()) {
    reason = "неизвестный формат пикселей \"" + Printable(tag) + "\"";
    return false;
  }
  texture.format = known->Container;
  const std::size_t expected = ChainBytes(texture.format, texture.width, texture.height, texture.levels);
  const std::uint32_t declared = Get32(file, kDataSizeOffset);
  if (declared != expected) {
    reason = "размер данных " + std::to_string(declared) + " не согласуется с заголовком (нужно " +
             std::to_string(expected) + ")";
    return false;
  }
  dataBytes = expected;
  return true;
}

bool ReadTexture(std::span<const std::uint8_t> file, Texture& texture, std::string& reason) {
  std::size_t expected = 0;
  if (!ReadHeader(file, texture, expected, reason)) return false;
  const std::size_t have = file.size() - kHeaderBytes;
  if (have < expected) {
    reason = "файл обрезан: нужно " + std::to_string(expected) + " байт данных, есть " + std::to_string(have);
    return false;
  }
  if (have > expected) {
    reason = "после данных уровней лишние " + std::to_string(have - expected) + " байт";
    return false;
  }
  texture.data = file.subspan(kHeaderBytes, expected);
  return true;
}

std::vector<std::uint8_t> EncodeTexture(const Texture& texture) {
  std::vector<std::uint8_t> file(kHeaderBytes + texture.data.size());
  std::uint8_t* h = file.data();
  std::memcpy(h, "MMP", 4);  // with its terminating zero: the signature is four bytes
  Put32(h + kHeaderSizeOffset, kHeaderBytes);
  Put32(h + kWidthOffset, texture.width);
  Put32(h + kHeightOffset, texture.height);
  Put32(h + kLevelsOffset, texture.levels);
  std::memcpy(h + kFormatOffset, FormatTag(texture.format).data(), 4);
  Put32(h + kDataSizeOffset, static_cast<std::uint32_t>(texture.data.size()));
  if (!texture.data.empty()) std::memcpy(h + kHeaderBytes, texture.data.data(), texture.data.size());
  return file;
}

}  // namespace kesmar::mmp
