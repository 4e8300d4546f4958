#include "surface_codec.h"

#include "common/bytes.h"

#include <squish.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#if defined(KESMAR_SQUISH_LOADED)
#include <dlfcn.h>
#endif

namespace kesmar::dds {
namespace {

// Header flags, pixel-format flags and caps of the surface format.
constexpr std::uint32_t kFlagCaps = 0x1;
constexpr std::uint32_t kFlagHeight = 0x2;
constexpr std::uint32_t kFlagWidth = 0x4;
constexpr std::uint32_t kFlagPitch = 0x8;
constexpr std::uint32_t kFlagPixelFormat = 0x1000;
constexpr std::uint32_t kFlagMipMapCount = 0x20000;
constexpr std::uint32_t kFlagLinearSize = 0x80000;
constexpr std::uint32_t kFlagDepth = 0x800000;

constexpr std::uint32_t kPfAlphaPixels = 0x1;
constexpr std::uint32_t kPfFourCc = 0x4;
constexpr std::uint32_t kPfRgb = 0x40;
constexpr std::uint32_t kPfLuminance = 0x20000;

constexpr std::uint32_t kCapsComplex = 0x8;
constexpr std::uint32_t kCapsTexture = 0x1000;
constexpr std::uint32_t kCapsMipMap = 0x400000;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;

constexpr std::uint32_t kDx10Texture1D = 2;
constexpr std::uint32_t kDx10Texture2D = 3;
constexpr std::uint32_t kDx10Texture3D = 4;
constexpr std::uint32_t kDx10MiscCube = 0x4;

constexpr std::uint32_t FourCc(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

// Callers check the length first; the field is little-endian.
std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) { return LoadLe32(b.data() + at); }

void Put32(std::uint8_t* at, std::uint32_t v) { StoreLe32(at, v); }

// Offsets of the fields of "DDS " and DDS_HEADER (124 bytes), then DDS_HEADER_DXT10 (20 bytes).
constexpr std::size_t kMagicAt = 0;
constexpr std::size_t kSizeAt = 4;
constexpr std::size_t kFlagsAt = 8;
constexpr std::size_t kHeightAt = 12;
constexpr std::size_t kWidthAt = 16;
constexpr std::size_t kPitchAt = 20;
constexpr std::size_t kDepthAt = 24;
constexpr std::size_t kMipMapCountAt = 28;
constexpr std::size_t kPfSizeAt = 76;  // DDS_PIXELFORMAT, 32 bytes
constexpr std::size_t kPfFlagsAt = 80;
constexpr std::size_t kFourCcAt = 84;
constexpr std::size_t kBitCountAt = 88;
constexpr std::size_t kRMaskAt = 92;
constexpr std::size_t kGMaskAt = 96;
constexpr std::size_t kBMaskAt = 100;
constexpr std::size_t kAMaskAt = 104;
constexpr std::size_t kCapsAt = 108;
constexpr std::size_t kCaps2At = 112;
constexpr std::size_t kDxgiAt = 128;
constexpr std::size_t kDimensionAt = 132;
constexpr std::size_t kMiscAt = 136;
constexpr std::size_t kArraySizeAt = 140;
static_assert(kPfSizeAt + 32 == kCapsAt, "DDS_PIXELFORMAT is 32 bytes");
static_assert(kCaps2At + 4 + 12 == kHeaderBytes, "caps2, caps3, caps4, reserved2 end the 128 bytes");
static_assert(kArraySizeAt + 8 == kHeaderBytes + kDx10HeaderBytes, "DDS_HEADER_DXT10 is 20 bytes");

SurfaceFormat Masked(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a,
                     bool srgb = false) {
  return {Compression::None, bits, r, g, b, a, false, srgb};
}

SurfaceFormat Compressed(Compression c, bool srgb = false) {
  SurfaceFormat f;
  f.compression = c;
  f.srgb = srgb;
  return f;
}

// Formats named in a DX10 header that we read, by their DXGI number.
bool FromDxgi(std::uint32_t dxgi, SurfaceFormat& f) {
  switch (dxgi) {
    case 28: f = Masked(32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000); return true;
    case 29: f = Masked(32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000, true); return true;
    case 87: f = Masked(32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000); return true;
    case 91: f = Masked(32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, true); return true;
    case 88: f = Masked(32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0); return true;
    case 93: f = Masked(32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0, true); return true;
    case 71: f = Compressed(Compression::Dxt1); return true;
    case 72: f = Compressed(Compression::Dxt1, true); return true;
    case 74: f = Compressed(Compression::Dxt3); return true;
    case 75: f = Compressed(Compression::Dxt3, true); return true;
    case 77: f = Compressed(Compression::Dxt5); return true;
    case 78: f = Compressed(Compression::Dxt5, true); return true;
    default: return false;
  }
}

// Legacy FourCCs: the DXT names, and the numeric Direct3D format codes some writers put there.
bool FromFourCc(std::uint32_t code, SurfaceFormat& f) {
  switch (code) {
    case FourCc("DXT1"): f = Compressed(Compression::Dxt1); return true;
    case FourCc("DXT2"): f = Compressed(Compression::Dxt2); return true;
    case FourCc("DXT3"): f = Compressed(Compression::Dxt3); return true;
    case FourCc("DXT4"): f = Compressed(Compression::Dxt4); return true;
    case FourCc("DXT5"): f = Compressed(Compression::Dxt5); return true;
    case 20: f = Masked(24, 0xff0000, 0x00ff00, 0x0000ff, 0); return true;
    case 21: f = Masked(32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000); return true;
    case 22: f = Masked(32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0); return true;
    case 23: f = Masked(16, 0xf800, 0x07e0, 0x001f, 0); return true;
    case 24: f = Masked(16, 0x7c00, 0x03e0, 0x001f, 0); return true;
    case 25: f = Masked(16, 0x7c00, 0x03e0, 0x001f, 0x8000); return true;
    case 26: f = Masked(16, 0x0f00, 0x00f0, 0x000f, 0xf000); return true;
    case 32: f = Masked(32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000); return true;
    case 50:
      f = Masked(8, 0xff, 0, 0, 0);
      f.luminance = true;
      return true;
    default: return false;
  }
}

std::string FourCcText(std::uint32_t code) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(code >> (8 * i));
    s += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return s;
}

bool FitsBits(std::uint32_t mask, std::uint32_t bits) { return bits >= 32 || (mask >> bits) == 0; }

// The masked pixel formats: RGB of 16, 24 or 32 bits, luminance of 8 or 16.
bool FromMasks(std::span<const std::uint8_t> h, SurfaceFormat& f, std::string& reason) {
  const std::uint32_t flags = Get32(h, kPfFlagsAt);
  const std::uint32_t bits = Get32(h, kBitCountAt);
  const bool luminance = (flags & kPfLuminance) != 0;
  f = Masked(bits, Get32(h, kRMaskAt), luminance ? 0 : Get32(h, kGMaskAt), luminance ? 0 : Get32(h, kBMaskAt),
             (flags & kPfAlphaPixels) ? Get32(h, kAMaskAt) : 0);
  f.luminance = luminance;
  const bool sizeOk = luminance ? (bits == 8 || bits == 16) : (bits == 16 || bits == 24 || bits == 32);
  if (!sizeOk) {
    reason = "неподдерживаемая глубина цвета: " + std::to_string(bits) + " бит на пиксель";
    return false;
  }
  if ((f.rMask | f.gMask | f.bMask) == 0 || !FitsBits(f.rMask | f.gMask | f.bMask | f.aMask, bits)) {
    reason = "маски каналов не согласуются с глубиной цвета";
    return false;
  }
  return true;
}

struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;  // the mask's largest value after the shift
};

Channel MakeChannel(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  c.shift = std::countr_zero(mask);
  c.max = mask >> c.shift;
  return c;
}

// The channel's value widened or narrowed to 8 bits, rounded; `missing` without a mask.
std::uint8_t Scale(const Channel& c, std::uint32_t pixel, std::uint8_t missing) {
  if (c.mask == 0) return missing;
  const std::uint64_t v = (pixel & c.mask) >> c.shift;
  return static_cast<std::uint8_t>((v * 255 + c.max / 2) / c.max);
}

void DecodeMasked(const SurfaceFormat& f, std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> data,
                  std::uint8_t* out) {
  const std::size_t bytes = f.bitCount / 8;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  const std::uint8_t* in = data.data();
  // The common layout of 8 bits per channel in B, G, R, A order needs only a copy.
  if (!f.luminance && bytes == 4 && f.rMask == 0x00ff0000 && f.gMask == 0x0000ff00 && f.bMask == 0x000000ff &&
      (f.aMask == 0xff000000 || f.aMask == 0)) {
    std::memcpy(out, in, n * 4);
    if (f.aMask == 0) {
      for (std::size_t i = 0; i < n; ++i) out[4 * i + 3] = 255;
    }
    return;
  }
  if (!f.luminance && bytes == 3 && f.rMask == 0xff0000 && f.gMask == 0x00ff00 && f.bMask == 0x0000ff && f.aMask == 0) {
    for (std::size_t i = 0; i < n; ++i) {
      out[4 * i] = in[3 * i];
      out[4 * i + 1] = in[3 * i + 1];
      out[4 * i + 2] = in[3 * i + 2];
      out[4 * i + 3] = 255;
    }
    return;
  }
  const Channel r = MakeChannel(f.rMask), g = MakeChannel(f.gMask), b = MakeChannel(f.bMask), a = MakeChannel(f.aMask);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t p = 0;
    for (std::size_t k = 0; k < bytes; ++k) p |= static_cast<std::uint32_t>(in[i * bytes + k]) << (8 * k);
    std::uint8_t* o = out + 4 * i;
    if (f.luminance) {
      o[0] = o[1] = o[2] = Scale(r, p, 0);
    } else {
      o[0] = Scale(b, p, 0);
      o[1] = Scale(g, p, 0);
      o[2] = Scale(r, p, 0);
    }
    o[3] = Scale(a, p, 255);
  }
}

#if defined(KESMAR_SQUISH_LOADED)
// d3dref9.dll loads libsquish at the first compressed surface, not with the program: libsquish
// needs the shared C++ runtime (and OpenMP's), whose loading was a third of every converter's
// start, and most conversions never meet a compressed surface. Null when it cannot be loaded.
using SquishDecompress = void (*)(squish::u8*, const void*, int);
SquishDecompress Decompressor(std::string* reason = nullptr) {
  static std::string failure;
  static const SquishDecompress decompress = [] {
    void* library = dlopen("libsquish.so.0", RTLD_NOW | RTLD_LOCAL);
    // squish::Decompress(u8*, void const*, int), as the library's ABI (its soname) fixes it.
    void* entry = library != nullptr ? dlsym(library, "_ZN6squish10DecompressEPhPKvi") : nullptr;
    if (entry == nullptr) failure = dlerror();
    return reinterpret_cast<SquishDecompress>(entry);
  }();
  if (decompress == nullptr && reason != nullptr) *reason = "не загружена библиотека libsquish.so.0: " + failure;
  return decompress;
}
#else
using SquishDecompress = void (*)(squish::u8*, const void*, int);
SquishDecompress Decompressor(std::string* = nullptr) { return &squish::Decompress; }
#endif

void DecodeBlocks(const SurfaceFormat& f, std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> data,
                  std::uint8_t* out) {
  const SquishDecompress decompress = Decompressor();
  if (decompress == nullptr) {  // refused before by DecodeTopLevel; transparent black otherwise
    std::memset(out, 0, static_cast<std::size_t>(w) * h * 4);
    return;
  }
  int flags = squish::kDxt1;
  if (f.compression == Compression::Dxt2 || f.compression == Compression::Dxt3) flags = squish::kDxt3;
  if (f.compression == Compression::Dxt4 || f.compression == Compression::Dxt5) flags = squish::kDxt5;
  // Block by block: squish's whole-image call starts an OpenMP team, which costs more than
  // the decoding of a cursor-sized image.
  const std::size_t blockBytes = (flags == squish::kDxt1) ? 8 : 16;
  const std::uint8_t* block = data.data();
  std::uint8_t rgba[16 * 4];
  for (std::uint32_t by = 0; by < h; by += 4) {
    for (std::uint32_t bx = 0; bx < w; bx += 4, block += blockBytes) {
      decompress(rgba, block, flags);
      for (std::uint32_t y = 0; y < 4 && by + y < h; ++y) {
        const std::uint32_t n = std::min<std::uint32_t>(4, w - bx);
        std::memcpy(out + (static_cast<std::size_t>(by + y) * w + bx) * 4, rgba + y * 16, n * 4);
      }
    }
  }
  const bool premultiplied = f.compression == Compression::Dxt2 || f.compression == Compression::Dxt4;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* p = out + 4 * i;
    std::swap(p[0], p[2]);  // squish gives R, G, B, A
    if (premultiplied && p[3] != 0) {
      for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<std::uint8_t>(std::min<unsigned>(255, (p[k] * 255u + p[3] / 2) / p[3]));
      }
    }
  }
}

}  // namespace

std::size_t LevelBytes(const SurfaceFormat& format, std::uint32_t width, std::uint32_t height) {
  const std::size_t w = std::max<std::uint32_t>(1, width), h = std::max<std::uint32_t>(1, height);
  switch (format.compression) {
    case Compression::None: return w * h * (format.bitCount / 8);
    case Compression::Dxt1: return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    default: return ((w + 3) / 4) * ((h + 3) / 4) * 16;
  }
}

std::size_t ChainBytes(const SurfaceFormat& format, std::uint32_t width, std::uint32_t height, std::uint32_t levels) {
  std::size_t total = 0;
  for (std::uint32_t i = 0; i < levels; ++i) {
    total += LevelBytes(format, width, height);
    width = std::max<std::uint32_t>(1, width / 2);
    height = std::max<std::uint32_t>(1, height / 2);
  }
  return total;
}

std::uint32_t FullChainLevels(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t side = std::max<std::uint32_t>(1, std::max(width, height));
  return static_cast<std::uint32_t>(std::bit_width(side));
}

bool ReadSurfaceHeader(std::span<const std::uint8_t> file, SurfaceInfo& info, std::string& reason) {
  if (file.size() < 4 || Get32(file, kMagicAt) != FourCc("DDS ")) {
    reason = "не поверхность DirectDraw: нет подписи \"DDS \"";
    return false;
  }
  if (file.size() < kHeaderBytes) {
    reason = "файл обрезан: заголовок неполон";
    return false;
  }
  if (Get32(file, kSizeAt) != 124) {
    reason = "неверный размер заголовка: " + std::to_string(Get32(file, kSizeAt)) + " вместо 124";
    return false;
  }
  if (Get32(file, kPfSizeAt) != 32) {
    reason = "неверный размер описания пикселей: " + std::to_string(Get32(file, kPfSizeAt)) + " вместо 32";
    return false;
  }
  const std::uint32_t flags = Get32(file, kFlagsAt);
  info.height = Get32(file, kHeightAt);
  info.width = Get32(file, kWidthAt);
  if (info.width == 0 || info.height == 0) {
    reason = "нулевая ширина или высота";
    return false;
  }
  if (info.width > kMaxSide || info.height > kMaxSide) {
    reason = "размер " + std::to_string(info.width) + " x " + std::to_string(info.height) +
             " больше допустимого 16384 x 16384";
    return false;
  }
  const std::uint32_t caps2 = Get32(file, kCaps2At);
  if (caps2 & kCaps2CubeMap) {
    reason = "кубические карты не поддерживаются";
    return false;
  }
  if ((caps2 & kCaps2Volume) || ((flags & kFlagDepth) && Get32(file, kDepthAt) > 1)) {
    reason = "объёмные текстуры не поддерживаются";
    return false;
  }

  const std::uint32_t pfFlags = Get32(file, kPfFlagsAt);
  const std::uint32_t fourCc = Get32(file, kFourCcAt);
  info.dataOffset = kHeaderBytes;
  if ((pfFlags & kPfFourCc) && fourCc == FourCc("DX10")) {
    if (file.size() < kHeaderBytes + kDx10HeaderBytes) {
      reason = "файл обрезан: заголовок DX10 неполон";
      return false;
    }
    info.dataOffset = kHeaderBytes + kDx10HeaderBytes;
    const std::uint32_t dxgi = Get32(file, kDxgiAt);
    const std::uint32_t dimension = Get32(file, kDimensionAt);
    const std::uint32_t arraySize = Get32(file, kArraySizeAt);
    if (dimension == kDx10Texture3D) {
      reason = "объёмные текстуры не поддерживаются";
      return false;
    }
    if (dimension != kDx10Texture2D && dimension != kDx10Texture1D) {
      reason = "неизвестный вид ресурса DX10: " + std::to_string(dimension);
      return false;
    }
    if (Get32(file, kMiscAt) & kDx10MiscCube) {
      reason = "кубические карты не поддерживаются";
      return false;
    }
    if (arraySize != 1) {
      reason = arraySize == 0 ? "неверное число поверхностей в массиве: 0" : "массивы текстур не поддерживаются";
      return false;
    }
    if (!FromDxgi(dxgi, info.format)) {
      reason = "неподдерживаемый формат DXGI " + std::to_string(dxgi);
      return false;
    }
  } else if (pfFlags & kPfFourCc) {
    if (!FromFourCc(fourCc, info.format)) {
      reason = "неподдерживаемый формат \"" + FourCcText(fourCc) + "\"";
      return false;
    }
  } else if (pfFlags & (kPfRgb | kPfLuminance)) {
    if (!FromMasks(file, info.format, reason)) return false;
  } else {
    reason = "неподдерживаемый формат пикселей (флаги 0x" + [&] {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%x", pfFlags);
      return std::string(hex);
    }() + ")";
    return false;
  }

  const std::uint32_t mipMaps = Get32(file, kMipMapCountAt);
  info.levels = mipMaps == 0 ? 1 : mipMaps;
  if (info.levels > FullChainLevels(info.width, info.height)) {
    reason = "число уровней " + std::to_string(info.levels) + " больше возможного для " + std::to_string(info.width) +
             " x " + std::to_string(info.height);
    return false;
  }
  return true;
}

void DecodeLevel(const SurfaceFormat& format, std::uint32_t width, std::uint32_t height,
                 std::span<const std::uint8_t> data, Image& image) {
  image.width = width;
  image.height = height;
  image.bgra.resize(static_cast<std::size_t>(width) * height * 4);
  if (format.compression == Compression::None) {
    DecodeMasked(format, width, height, data, image.bgra.data());
  } else {
    DecodeBlocks(format, width, height, data, image.bgra.data());
  }
}

bool DecodeTopLevel(std::span<const std::uint8_t> file, Image& image, std::string& reason) {
  SurfaceInfo info;
  if (!ReadSurfaceHeader(file, info, reason)) return false;
  const std::size_t need = LevelBytes(info.format, info.width, info.height);
  const std::size_t have = file.size() - info.dataOffset;
  if (have < need) {
    reason = "файл обрезан: нужно " + std::to_string(need) + " байт данных, есть " + std::to_string(have);
    return false;
  }
  if (info.format.compression != Compression::None && Decompressor(&reason) == nullptr) return false;
  DecodeLevel(info.format, info.width, info.height, file.subspan(info.dataOffset, need), image);
  return true;
}

std::vector<std::uint8_t> EncodeSurface(const SurfaceFormat& format, std::uint32_t width, std::uint32_t height,
                                        std::uint32_t levels, std::span<const std::uint8_t> levelData) {
  std::vector<std::uint8_t> file(kHeaderBytes + levelData.size());
  std::uint8_t* h = file.data();
  const bool compressed = format.compression != Compression::None;
  std::uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
  flags |= compressed ? kFlagLinearSize : kFlagPitch;
  std::uint32_t caps = kCapsTexture;
  if (levels > 1) {
    flags |= kFlagMipMapCount;
    caps |= kCapsComplex | kCapsMipMap;
  }
  Put32(h + kMagicAt, FourCc("DDS "));
  Put32(h + kSizeAt, 124);
  Put32(h + kFlagsAt, flags);
  Put32(h + kHeightAt, height);
  Put32(h + kWidthAt, width);
  Put32(h + kPitchAt,
        compressed ? static_cast<std::uint32_t>(LevelBytes(format, width, height)) : width * (format.bitCount / 8));
  Put32(h + kMipMapCountAt, levels);
  Put32(h + kPfSizeAt, 32);
  if (compressed) {
    static constexpr const char* kNames[] = {"", "DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
    const char* name = kNames[static_cast<int>(format.compression)];
    Put32(h + kPfFlagsAt, kPfFourCc);
    std::memcpy(h + kFourCcAt, name, 4);
  } else {
    std::uint32_t pf = format.luminance ? kPfLuminance : kPfRgb;
    if (format.aMask != 0) pf |= kPfAlphaPixels;
    Put32(h + kPfFlagsAt, pf);
    Put32(h + kBitCountAt, format.bitCount);
    Put32(h + kRMaskAt, format.rMask);
    Put32(h + kGMaskAt, format.gMask);
    Put32(h + kBMaskAt, format.bMask);
    Put32(h + kAMaskAt, format.aMask);
  }
  Put32(h + kCapsAt, caps);
  if (!levelData.empty()) std::memcpy(h + kHeaderBytes, levelData.data(), levelData.size());
  return file;
}

std::vector<std::uint8_t> EncodeArgbSurface(const Image& image) {
  return EncodeSurface(Argb8888(), image.width, image.height, 1, image.bgra);
}

}  // namespace kesmar::dds
