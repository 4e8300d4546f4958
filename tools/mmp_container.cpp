#include "mmp_container.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kesmar::mmp {
namespace {

struct FormatInfo {
  Format format;
  const char* tag;
  std::size_t bytesPerPixel;  // 0 for the block formats
  std::size_t bytesPerBlock;
};

constexpr std::array<FormatInfo, 9> kFormats{{
    {Format::Argb, "ARGB", 4, 0},
    {Format::Xrgb, "XRGB", 4, 0},
    {Format::Rgb, "RGB ", 3, 0},
    {Format::R565, "R565", 2, 0},
    {Format::A555, "A555", 2, 0},
    {Format::A444, "A444", 2, 0},
    {Format::Dxt1, "DXT1", 0, 8},
    {Format::Dxt3, "DXT3", 0, 16},
    {Format::Dxt5, "DXT5", 0, 16},
}};

const FormatInfo& Info(Format f) { return kFormats[static_cast<std::size_t>(f)]; }

std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string Printable(std::span<const std::uint8_t> tag) {
  std::string s;
  for (std::uint8_t c : tag) s += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  return s;
}

}  // namespace

std::string_view FormatTag(Format format) { return Info(format).tag; }

std::size_t LevelBytes(Format format, std::uint32_t width, std::uint32_t height) {
  const FormatInfo& f = Info(format);
  const std::size_t w = std::max<std::uint32_t>(1, width), h = std::max<std::uint32_t>(1, height);
  if (f.bytesPerPixel != 0) return w * h * f.bytesPerPixel;
  return ((w + 3) / 4) * ((h + 3) / 4) * f.bytesPerBlock;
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

bool ReadTexture(std::span<const std::uint8_t> file, Texture& texture, std::string& reason) {
  if (!HasSignature(file)) {
    reason = "не текстура игры: нет подписи \"MMP\"";
    return false;
  }
  if (file.size() < kHeaderBytes) {
    reason = "файл обрезан: заголовок неполон";
    return false;
  }
  if (Get32(file, 4) != kHeaderBytes) {
    reason = "неверный размер заголовка: " + std::to_string(Get32(file, 4)) + " вместо 36";
    return false;
  }
  texture.width = Get32(file, 8);
  texture.height = Get32(file, 12);
  if (texture.width == 0 || texture.height == 0 || texture.width > kMaxSide || texture.height > kMaxSide) {
    reason = "размер " + std::to_string(texture.width) + " x " + std::to_string(texture.height) +
             " вне допустимого от 1 x 1 до 16384 x 16384";
    return false;
  }
  texture.levels = Get32(file, 16);
  const std::uint32_t fullChain =
      static_cast<std::uint32_t>(std::bit_width(std::max(texture.width, texture.height)));
  if (texture.levels == 0 || texture.levels > fullChain) {
    reason = "число уровней " + std::to_string(texture.levels) + " не подходит к размеру " +
             std::to_string(texture.width) + " x " + std::to_string(texture.height);
    return false;
  }
  const auto tag = file.subspan(20, 4);
  const auto known = std::find_if(kFormats.begin(), kFormats.end(), [&](const FormatInfo& f) {
    return std::memcmp(f.tag, tag.data(), 4) == 0;
  });
  if (known == kFormats.end()) {
    reason = "неизвестный формат пикселей \"" + Printable(tag) + "\"";
    return false;
  }
  texture.format = known->format;
  const std::size_t expected = ChainBytes(texture.format, texture.width, texture.height, texture.levels);
  const std::uint32_t declared = Get32(file, 24);
  if (declared != expected) {
    reason = "размер данных " + std::to_string(declared) + " не согласуется с заголовком (нужно " +
             std::to_string(expected) + ")";
    return false;
  }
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
  Put32(h + 4, kHeaderBytes);
  Put32(h + 8, texture.width);
  Put32(h + 12, texture.height);
  Put32(h + 16, texture.levels);
  std::memcpy(h + 20, FormatTag(texture.format).data(), 4);
  Put32(h + 24, static_cast<std::uint32_t>(texture.data.size()));
  if (!texture.data.empty()) std::memcpy(h + kHeaderBytes, texture.data.data(), texture.data.size());
  return file;
}

}  // namespace kesmar::mmp
