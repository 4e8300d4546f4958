// Reader and writer of Windows icon and cursor files (ICONDIR, ICONDIRENTRY, DIB or PNG entries).
#include "image/ico_codec.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"

namespace kesmar {
namespace {

constexpr std::size_t kDirSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoSize = 40;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t LoadBe32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

// Bytes of one stored row of `width` pixels at `bits` per pixel (rows end on 4 bytes).
std::uint64_t DibStride(std::uint64_t width, std::uint64_t bits) { return (width * bits + 31) / 32 * 4; }

// Decodes entry `e` (its bytes `data`) into `picture`; a fault's description, or "" when read.
std::string DecodeEntry(std::span<const std::uint8_t> data, CursorPicture& picture) {
  if (data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0) {
    // The PNG's own header gives the size; its pixels are for a layer with a PNG decoder.
    if (data.size() < 24 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return "заголовок PNG обрезан";
    const std::uint32_t w = LoadBe32(data.data() + 16), h = LoadBe32(data.data() + 20);
    if (w == 0 || h == 0 || static_cast<std::uint64_t>(w) * h > kMaxCursorPixels)
      return "недопустимый размер рисунка PNG " + std::to_string(w) + "x" + std::to_string(h);
    picture.Width = static_cast<std::int32_t>(w);
    picture.Height = static_cast<std::int32_t>(h);
    picture.Png.assign(data.begin(), data.end());
    return {};
  }
  if (data.size() < kInfoSize) return "заголовок рисунка обрезан";
  const std::uint32_t infoSize = LoadLe32(data.data());
  const auto width = static_cast<std::int32_t>(LoadLe32(data.data() + 4));
  const auto doubled = static_cast<std::int32_t>(LoadLe32(data.data() + 8));
  const std::uint16_t bits = LoadLe16(data.data() + 14);
  const std::uint32_t compression = LoadLe32(data.data() + 16);
  const std::uint32_t used = LoadLe32(data.data() + 32);
  if (infoSize < kInfoSize || infoSize > data.size()) return "неверная длина заголовка рисунка";
  if (compression != 0) return "сжатый рисунок (поддерживается только без сжатия)";
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return "неподдерживаемая глубина цвета: " + std::to_string(bits) + " бит";
  // The height counts the colour rows and the AND mask's rows.
  if (width <= 0 || doubled <= 0 || doubled % 2 != 0) return "неверный размер рисунка";
  const std::int32_t height = doubled / 2;
  if (static_cast<std::int64_t>(width) * height > kMaxCursorPixels)
    return "слишком большой рисунок " + std::to_string(width) + "x" + std::to_string(height);
  std::uint64_t paletteSize = 0;
  if (bits <= 8) {
    paletteSize = used == 0 ? (1u << bits) : used;
    if (paletteSize > (1u << bits)) return "палитра длиннее, чем нужно для " + std::to_string(bits) + " бит";
  }
  const std::uint64_t paletteAt = infoSize;
  const std::uint64_t colourAt = paletteAt + 4 * paletteSize;
  const std::uint64_t colourStride = DibStride(static_cast<std::uint64_t>(width), bits);
  const std::uint64_t maskStride = DibStride(static_cast<std::uint64_t>(width), 1);
  const std::uint64_t maskAt = colourAt + colourStride * height;
  // The AND mask is checked to be there: it decides nothing on black (a masked pixel shows its
  // colour, black when transparent, white when inverted), but every reader expects it.
  if (maskAt + maskStride * height > data.size()) return "данные рисунка обрезаны";

  const std::uint8_t* const palette = data.data() + paletteAt;
  const std::uint8_t* const colour = data.data() + colourAt;
  // A 32-bit image whose alpha is zero throughout is drawn as 24 bits with its mask.
  bool alpha = false;
  if (bits == 32) {
    for (std::int32_t y = 0; y < height && !alpha; ++y)
      for (std::int32_t x = 0; x < width && !alpha; ++x) alpha = colour[y * colourStride + 4 * x + 3] != 0;
  }
  picture.Width = width;
  picture.Height = height;
  picture.Depth = bits;
  picture.Rgb.resize(3 * static_cast<std::size_t>(width) * height);
  for (std::int32_t top = 0; top < height; ++top) {
    const std::uint8_t* row = colour + static_cast<std::uint64_t>(height - 1 - top) * colourStride;
    std::uint8_t* out = picture.Rgb.data() + 3 * static_cast<std::size_t>(top) * width;
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
      std::uint8_t b = 0, g = 0, r = 0;
      if (bits >= 24) {
        const std::uint8_t* p = row + x * (bits / 8);
        b = p[0];
        g = p[1];
        r = p[2];
        if (alpha) {
          b = static_cast<std::uint8_t>(b * p[3] / 255);
          g = static_cast<std::uint8_t>(g * p[3] / 255);
          r = static_cast<std::uint8_t>(r * p[3] / 255);
        }
      } else {
        const std::uint32_t bit = static_cast<std::uint32_t>(x) * bits;
        const std::uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (index < paletteSize) {
          b = palette[4 * index];
          g = palette[4 * index + 1];
          r = palette[4 * index + 2];
        }
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
    }
  }
  return {};
}

}  // namespace

IcoPictures DecodeIcoPictures(std::span<const std::uint8_t> b) {
  IcoPictures result;
  const CursorKind kind = SniffCursorKind(b);
  if (kind != CursorKind::Ico && kind != CursorKind::Cur) {
    result.Fault = "нет заголовка значка или курсора";
    return result;
  }
  const std::uint16_t count = LoadLe16(b.data() + 4);
  if (kDirSize + kEntrySize * count > b.size()) {
    result.Fault = "каталог на " + std::to_string(count) + " рисунков длиннее файла";
    return result;
  }
  std::vector<CursorPicture> pictures(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint8_t* e = b.data() + kDirSize + kEntrySize * i;
    const std::uint32_t size = LoadLe32(e + 8), offset = LoadLe32(e + 12);
    const std::string which = "рисунок " + std::to_string(i + 1) + ": ";
    if (offset > b.size() || size > b.size() - offset) {
      result.Fault = which + "его данные за концом файла";
      return result;
    }
    CursorPicture& p = pictures[i];
    if (const std::string fault = DecodeEntry(b.subspan(offset, size), p); !fault.empty()) {
      result.Fault = which + fault;
      return result;
    }
    p.Nominal = p.Width;
    if (kind == CursorKind::Cur) {
      p.HotX = std::min<std::int32_t>(LoadLe16(e + 4), p.Width - 1);
      p.HotY = std::min<std::int32_t>(LoadLe16(e + 6), p.Height - 1);
    }
  }
  result.Kind = kind;
  result.Pictures = std::move(pictures);
  return result;
}

CursorReadOutcome DecodeIco(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  IcoPictures read = DecodeIcoPictures(bytes);
  if (!read.Fault.empty()) return {nullptr, CursorRefusal(fileName, read.Fault)};
  auto cursor = std::make_unique<DesktopCursor>();
  cursor->Kind = read.Kind;
  cursor->Frames.push_back(std::move(read.Pictures));
  cursor->Steps.push_back({0, 0});
  return {std::move(cursor), {}};
}

std::vector<std::uint8_t> EncodeCur(const CBitMap& frame, const CursorExportOptions& options) {
  constexpr std::uint32_t kSide = 32;
  constexpr std::uint32_t kColourBytes = kSide * kSide * 4;
  constexpr std::uint32_t kMaskBytes = kSide * 4;  // 32 bits a row
  constexpr std::uint32_t kImageBytes = kInfoSize + kColourBytes + kMaskBytes;
  std::vector<std::uint8_t> file(kDirSize + kEntrySize + kImageBytes, 0);
  std::uint8_t* d = file.data();
  StoreLe16(d + 2, 2);  // a cursor
  StoreLe16(d + 4, 1);
  std::uint8_t* e = d + kDirSize;
  e[0] = kSide;
  e[1] = kSide;
  StoreLe16(e + 4, static_cast<std::uint16_t>(std::clamp<std::int32_t>(options.HotX, 0, kSide - 1)));
  StoreLe16(e + 6, static_cast<std::uint16_t>(std::clamp<std::int32_t>(options.HotY, 0, kSide - 1)));
  StoreLe32(e + 8, kImageBytes);
  StoreLe32(e + 12, kDirSize + kEntrySize);
  std::uint8_t* h = e + kEntrySize;
  StoreLe32(h, kInfoSize);
  StoreLe32(h + 4, kSide);
  StoreLe32(h + 8, 2 * kSide);
  StoreLe16(h + 12, 1);
  StoreLe16(h + 14, 32);
  StoreLe32(h + 20, kColourBytes + kMaskBytes);
  std::uint8_t* colour = h + kInfoSize;
  std::uint8_t* mask = colour + kColourBytes;
  for (std::uint32_t y = 0; y < kSide; ++y) {  // stored rows, the bottom first
    const auto top = static_cast<std::int32_t>(kSide - 1 - y);
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const auto px = CursorPixelOf(frame, static_cast<std::int32_t>(x), top, options.Transparent);
      std::memcpy(colour + 4 * (y * kSide + x), px.data(), 4);
      if (px[3] == 0) mask[4 * y + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return file;
}

}  // namespace kesmar
