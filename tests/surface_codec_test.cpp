// The surface codec of d3dref9.dll on bytes: every pixel layout it reads, the block formats,
// the header checks and the surface it writes.
#include "surface_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "surface_bytes.h"

namespace kesmar::dds {
namespace {

using testing::Dx10;
using testing::FourCc;
using testing::Rgb;
using testing::SurfaceFile;
using testing::SurfaceHeader;
using Bytes = std::vector<std::uint8_t>;

Image Decode(const Bytes& file) {
  Image image;
  std::string reason;
  EXPECT_TRUE(DecodeTopLevel(file, image, reason)) << reason;
  return image;
}

struct PixelCase {
  const char* name;
  SurfaceHeader header;  // two pixels wide, one high
  Bytes data;
  Bytes bgra;  // the two decoded pixels
  friend void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }
};

SurfaceHeader WithFlags(SurfaceHeader h, std::uint32_t pfFlags) {
  h.pfFlags = pfFlags;
  return h;
}

SurfaceHeader Luminance(std::uint32_t bits, std::uint32_t l, std::uint32_t a) {
  SurfaceHeader h = Rgb(2, 1, bits, l, 0, 0, a);
  h.pfFlags = a ? 0x20001 : 0x20000;
  return h;
}

SurfaceHeader NumericFourCc(std::uint8_t code) {
  SurfaceHeader h = FourCc(2, 1, "\0\0\0\0");
  h.fourCc[0] = static_cast<char>(code);
  return h;
}

class UncompressedPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(UncompressedPixels, DecodeToBgra) {
  const PixelCase& c = GetParam();
  const Image image = Decode(SurfaceFile(c.header, c.data));
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_EQ(image.bgra, c.bgra);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UncompressedPixels,
                         ::testing::Values(PixelCase{"A8R8G8B8",
                                                     Rgb(2, 1, 32, 0xff0000, 0xff00, 0xff, 0xff000000),
                                                     {0x10, 0x20, 0x30, 0x40, 0xff, 0x00, 0x80, 0x01},
                                                     {0x10, 0x20, 0x30, 0x40, 0xff, 0x00, 0x80, 0x01}},
                                           // An alpha mask without the alpha flag does not count.
                                           PixelCase{"X8R8G8B8",
                                                     WithFlags(Rgb(2, 1, 32, 0xff0000, 0xff00, 0xff, 0xff000000), 0x40),
                                                     {0x10, 0x20, 0x30, 0x40, 0xff, 0x00, 0x80, 0x01},
                                                     {0x10, 0x20, 0x30, 0xff, 0xff, 0x00, 0x80, 0xff}},
                                           PixelCase{"A8B8G8R8",
                                                     Rgb(2, 1, 32, 0xff, 0xff00, 0xff0000, 0xff000000),
                                                     {0x10, 0x20, 0x30, 0x40, 0x01, 0x02, 0x03, 0x04},
                                                     {0x30, 0x20, 0x10, 0x40, 0x03, 0x02, 0x01, 0x04}},
                                           PixelCase{"AlphaInTheLowByte",
                                                     Rgb(2, 1, 32, 0xff000000, 0x00ff0000, 0x0000ff00, 0x000000ff),
                                                     {0x40, 0x30, 0x20, 0x10, 0x00, 0x00, 0x00, 0xff},
                                                     {0x30, 0x20, 0x10, 0x40, 0x00, 0x00, 0xff, 0x00}},
                                           PixelCase{"R8G8B8",
                                                     Rgb(2, 1, 24, 0xff0000, 0xff00, 0xff, 0),
                                                     {0x10, 0x20, 0x30, 0x01, 0x02, 0x03},
                                                     {0x10, 0x20, 0x30, 0xff, 0x01, 0x02, 0x03, 0xff}},
                                           PixelCase{"B8G8R8",
                                                     Rgb(2, 1, 24, 0xff, 0xff00, 0xff0000, 0),
                                                     {0x10, 0x20, 0x30, 0x01, 0x02, 0x03},
                                                     {0x30, 0x20, 0x10, 0xff, 0x03, 0x02, 0x01, 0xff}},
                                           // Narrow channels widen with rounding: 1 of 31 is 8, 1 of 63 is 4.
                                           PixelCase{"R5G6B5",
                                                     Rgb(2, 1, 16, 0xf800, 0x07e0, 0x001f, 0),
                                                     {0x00, 0xf8, 0x21, 0x08},
                                                     {0x00, 0x00, 0xff, 0xff, 0x08, 0x04, 0x08, 0xff}},
                                           PixelCase{"A1R5G5B5",
                                                     Rgb(2, 1, 16, 0x7c00, 0x03e0, 0x001f, 0x8000),
                                                     {0x00, 0xfc, 0x1f, 0x00},
                                                     {0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00}},
                                           PixelCase{"X1R5G5B5",
                                                     Rgb(2, 1, 16, 0x7c00, 0x03e0, 0x001f, 0),
                                                     {0x1f, 0x80, 0xe0, 0x03},
                                                     {0xff, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff}},
                                           PixelCase{"A4R4G4B4",
                                                     Rgb(2, 1, 16, 0x0f00, 0x00f0, 0x000f, 0xf000),
                                                     {0x21, 0x84, 0xff, 0x0f},
                                                     {0x11, 0x22, 0x44, 0x88, 0xff, 0xff, 0xff, 0x00}},
                                           PixelCase{"A2R10G10B10",
                                                     Rgb(2, 1, 32, 0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000),
                                                     {0x00, 0x02, 0xf0, 0xff, 0xff, 0xff, 0xff, 0x3f},
                                                     {0x80, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00}},
                                           PixelCase{"L8",
                                                     Luminance(8, 0xff, 0),
                                                     {0x00, 0x7f},
                                                     {0x00, 0x00, 0x00, 0xff, 0x7f, 0x7f, 0x7f, 0xff}},
                                           PixelCase{"A8L8",
                                                     Luminance(16, 0x00ff, 0xff00),
                                                     {0x40, 0x80, 0xff, 0x00},
                                                     {0x40, 0x40, 0x40, 0x80, 0xff, 0xff, 0xff, 0x00}},
                                           PixelCase{"D3DFMT_A8R8G8B8",
                                                     NumericFourCc(21),
                                                     {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4},
                                                     {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4}},
                                           PixelCase{"D3DFMT_R5G6B5",
                                                     NumericFourCc(23),
                                                     {0x00, 0xf8, 0xe0, 0x07},
                                                     {0x00, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0xff}},
                                           PixelCase{"DXGI_R8G8B8A8_UNORM",
                                                     Dx10(2, 1, 28),
                                                     {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4},
                                                     {0x30, 0x20, 0x10, 0x40, 3, 2, 1, 4}},
                                           PixelCase{"DXGI_R8G8B8A8_UNORM_SRGB",
                                                     Dx10(2, 1, 29),
                                                     {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4},
                                                     {0x30, 0x20, 0x10, 0x40, 3, 2, 1, 4}},
                                           PixelCase{"DXGI_B8G8R8A8_UNORM",
                                                     Dx10(2, 1, 87),
                                                     {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4},
                                                     {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4}},
                                           PixelCase{"DXGI_B8G8R8A8_UNORM_SRGB",
                                                     Dx10(2, 1, 91),
                                                     {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4},
                                                     {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4}},
                                           PixelCase{"DXGI_B8G8R8X8_UNORM",
                                                     Dx10(2, 1, 88),
                                                     {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4},
                                                     {0x10, 0x20, 0x30, 0xff, 1, 2, 3, 0xff}},
                                           PixelCase{"DXGI_B8G8R8X8_UNORM_SRGB",
                                                     Dx10(2, 1, 93),
                                                     {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4},
                                                     {0x10, 0x20, 0x30, 0xff, 1, 2, 3, 0xff}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks whose first row uses indices 0, 1, 2, 3 (DXT1 and the colour part of the others)
// and whose colours are red and blue in 5:6:5.
const Bytes kColourRowIndices = {0x00, 0xf8, 0x1f, 0x00, 0xe4, 0x00, 0x00, 0x00};
const Bytes kColourThreeMode = {0x1f, 0x00, 0x00, 0xf8, 0xe4, 0x00, 0x00, 0x00};
const Bytes kColourAllFirst = {0x00, 0xf8, 0x1f, 0x00, 0x00, 0x00, 0x00, 0x00};
// Explicit 4-bit alpha 0, 5, 10, 15 in the first row.
const Bytes kAlphaExplicit = {0x50, 0xfa, 0, 0, 0, 0, 0, 0};
// Interpolated alpha 255 and 0 (eight-value mode), first row indices 0, 1, 2, 7.
const Bytes kAlphaInterpolated = {0xff, 0x00, 0x88, 0x0e, 0, 0, 0, 0};
// Explicit alpha 8 (136) everywhere, with a dark red of 66 premultiplied by it.
const Bytes kAlphaHalf = {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88};
const Bytes kColourDarkRed = {0x00, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00};

Bytes Join(const Bytes& a, const Bytes& b) {
  Bytes r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

struct BlockCase {
  const char* name;
  SurfaceHeader header;  // 4 x 4, one block
  Bytes block;
  Bytes firstRow;  // B, G, R, A of the four pixels of the top row
  friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
};

class BlockPixels : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockPixels, DecodeTheTopRow) {
  const BlockCase& c = GetParam();
  const Image image = Decode(SurfaceFile(c.header, c.block));
  ASSERT_EQ(image.bgra.size(), 64u);
  EXPECT_EQ(Bytes(image.bgra.begin(), image.bgra.begin() + 16), c.firstRow);
}

const Bytes kFourColours = {0, 0, 255, 255, 255, 0, 0, 255, 85, 0, 170, 255, 170, 0, 85, 255};

INSTANTIATE_TEST_SUITE_P(
    Formats, BlockPixels,
    ::testing::Values(BlockCase{"DXT1", FourCc(4, 4, "DXT1"), kColourRowIndices, kFourColours},
                      // With colour 0 not above colour 1, index 2 is the midpoint and index 3 transparent black.
                      BlockCase{"DXT1ThreeColours",
                                FourCc(4, 4, "DXT1"),
                                kColourThreeMode,
                                {255, 0, 0, 255, 0, 0, 255, 255, 127, 0, 127, 255, 0, 0, 0, 0}},
                      BlockCase{"DXT3",
                                FourCc(4, 4, "DXT3"),
                                Join(kAlphaExplicit, kColourAllFirst),
                                {0, 0, 255, 0, 0, 0, 255, 85, 0, 0, 255, 170, 0, 0, 255, 255}},
                      BlockCase{"DXT5",
                                FourCc(4, 4, "DXT5"),
                                Join(kAlphaInterpolated, kColourAllFirst),
                                {0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 255, 218, 0, 0, 255, 36}},
                      BlockCase{"DXT3NotPremultiplied",
                                FourCc(4, 4, "DXT3"),
                                Join(kAlphaHalf, kColourDarkRed),
                                {0, 0, 66, 136, 0, 0, 66, 136, 0, 0, 66, 136, 0, 0, 66, 136}},
                      // The same block as premultiplied alpha: the colour is divided by it again.
                      BlockCase{"DXT2",
                                FourCc(4, 4, "DXT2"),
                                Join(kAlphaHalf, kColourDarkRed),
                                {0, 0, 124, 136, 0, 0, 124, 136, 0, 0, 124, 136, 0, 0, 124, 136}},
                      // Divided by alpha 255, 0 (left alone), 218 and 36 (capped at 255).
                      BlockCase{"DXT4",
                                FourCc(4, 4, "DXT4"),
                                Join(kAlphaInterpolated, kColourDarkRed),
                                {0, 0, 66, 255, 0, 0, 66, 0, 0, 0, 77, 218, 0, 0, 255, 36}},
                      BlockCase{"DXGI_BC1_UNORM", Dx10(4, 4, 71), kColourRowIndices, kFourColours},
                      BlockCase{"DXGI_BC1_UNORM_SRGB", Dx10(4, 4, 72), kColourRowIndices, kFourColours},
                      BlockCase{"DXGI_BC2_UNORM",
                                Dx10(4, 4, 74),
                                Join(kAlphaExplicit, kColourAllFirst),
                                {0, 0, 255, 0, 0, 0, 255, 85, 0, 0, 255, 170, 0, 0, 255, 255}},
                      BlockCase{"DXGI_BC3_UNORM_SRGB",
                                Dx10(4, 4, 78),
                                Join(kAlphaInterpolated, kColourAllFirst),
                                {0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 255, 218, 0, 0, 255, 36}}),
    [](const auto& info) { return std::string(info.param.name); });

// A 5 x 3 surface needs two blocks side by side; the fifth column comes from the second.
TEST(BlockLayout, PartialBlocksAtTheRightAndBottomEdges) {
  const Bytes red = kColourAllFirst;
  const Bytes blue = {0x1f, 0x00, 0x00, 0xf8, 0x00, 0x00, 0x00, 0x00};
  const Image image = Decode(SurfaceFile(FourCc(5, 3, "DXT1"), Join(red, blue)));
  ASSERT_EQ(image.width, 5u);
  ASSERT_EQ(image.height, 3u);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) {
      const std::uint8_t* p = image.bgra.data() + (y * 5 + x) * 4;
      EXPECT_EQ(p[0], x == 4 ? 255 : 0) << x << "," << y;
      EXPECT_EQ(p[2], x == 4 ? 0 : 255) << x << "," << y;
    }
  }
}

struct LevelCase {
  std::uint32_t width, height, mipMaps;
  std::uint32_t levels;  // 0: refused
};

TEST(SurfaceHeaderLevels, CountZeroMeansOneAndTheChainBoundsTheCount) {
  const LevelCase cases[] = {{4, 4, 0, 1}, {4, 4, 1, 1}, {4, 4, 3, 3},   {4, 4, 4, 0},
                             {1, 1, 1, 1}, {1, 1, 2, 0}, {32, 96, 7, 7}, {32, 96, 8, 0}};
  for (const LevelCase& c : cases) {
    SurfaceHeader h = Rgb(c.width, c.height, 32, 0xff0000, 0xff00, 0xff, 0xff000000);
    h.mipMaps = c.mipMaps;
    SurfaceInfo info;
    std::string reason;
    const bool read = ReadSurfaceHeader(SurfaceFile(h, {}), info, reason);
    EXPECT_EQ(read, c.levels != 0) << c.width << "x" << c.height << " count " << c.mipMaps;
    if (read) {
      EXPECT_EQ(info.levels, c.levels);
    }
  }
}

TEST(SurfaceHeaderLevels, LowerLevelsAreNotNeededForTheTopLevel) {
  SurfaceHeader h = Rgb(2, 2, 32, 0xff0000, 0xff00, 0xff, 0xff000000);
  h.mipMaps = 2;
  const Image image = Decode(SurfaceFile(h, Bytes(16, 7)));  // the 1 x 1 level is missing
  EXPECT_EQ(image.bgra, Bytes(16, 7));
}

struct RefusalCase {
  const char* name;
  std::function<Bytes()> file;
  const char* reason;  // a part of the reason given
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

Bytes Argb2x2() { return SurfaceFile(Rgb(2, 2, 32, 0xff0000, 0xff00, 0xff, 0xff000000), Bytes(16)); }

Bytes With(std::function<void(SurfaceHeader&)> change, std::size_t dataBytes = 16) {
  SurfaceHeader h = Rgb(2, 2, 32, 0xff0000, 0xff00, 0xff, 0xff000000);
  change(h);
  return SurfaceFile(h, Bytes(dataBytes));
}

Bytes Dx10With(std::function<void(testing::Dx10Header&)> change) {
  SurfaceHeader h = Dx10(2, 2, 87);
  change(*h.dx10);
  return SurfaceFile(h, Bytes(16));
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, NameTheReason) {
  const RefusalCase& c = GetParam();
  Image image;
  std::string reason;
  EXPECT_FALSE(DecodeTopLevel(c.file(), image, reason));
  EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  EXPECT_TRUE(image.bgra.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, Refusals,
    ::testing::Values(
        RefusalCase{"Empty", [] { return Bytes{}; }, "нет подписи"},
        RefusalCase{"BadSignature",
                    [] {
                      Bytes b = Argb2x2();
                      b[3] = 'X';
                      return b;
                    },
                    "нет подписи"},
        RefusalCase{"Bitmap", [] { return Bytes{'B', 'M', 0, 0, 0, 0}; }, "нет подписи"},
        RefusalCase{"TruncatedHeader",
                    [] {
                      Bytes b = Argb2x2();
                      b.resize(100);
                      return b;
                    },
                    "обрезан"},
        RefusalCase{"TruncatedData",
                    [] {
                      Bytes b = Argb2x2();
                      b.pop_back();
                      return b;
                    },
                    "обрезан"},
        RefusalCase{"TruncatedDx10Header",
                    [] {
                      Bytes b = Dx10With([](auto&) {});
                      b.resize(140);
                      return b;
                    },
                    "обрезан"},
        RefusalCase{"HeaderSize", [] { return With([](auto& h) { h.headerSize = 123; }); }, "размер заголовка"},
        RefusalCase{"PixelFormatSize", [] { return With([](auto& h) { h.pfSize = 0; }); }, "описания пикселей"},
        RefusalCase{"ZeroWidth", [] { return With([](auto& h) { h.width = 0; }); }, "нулевая"},
        RefusalCase{"WidthAbove16384", [] { return With([](auto& h) { h.width = 16385; }); }, "16384"},
        RefusalCase{"HeightAbove16384", [] { return With([](auto& h) { h.height = 16385; }); }, "16384"},
        RefusalCase{"CubeMap", [] { return With([](auto& h) { h.caps2 = 0xfe00; }); }, "кубические"},
        RefusalCase{"VolumeCaps", [] { return With([](auto& h) { h.caps2 = 0x200000; }); }, "объёмные"},
        RefusalCase{"VolumeDepth",
                    [] {
                      return With([](auto& h) {
                        h.flags |= 0x800000;
                        h.depth = 2;
                      });
                    },
                    "объёмные"},
        RefusalCase{"Dx10Volume", [] { return Dx10With([](auto& x) { x.dimension = 4; }); }, "объёмные"},
        RefusalCase{"Dx10Cube", [] { return Dx10With([](auto& x) { x.misc = 4; }); }, "кубические"},
        RefusalCase{"Dx10Array", [] { return Dx10With([](auto& x) { x.arraySize = 6; }); }, "массивы"},
        RefusalCase{"Dx10NoSurface", [] { return Dx10With([](auto& x) { x.arraySize = 0; }); }, "массиве"},
        RefusalCase{"Dx10Buffer", [] { return Dx10With([](auto& x) { x.dimension = 1; }); }, "вид ресурса"},
        RefusalCase{"Dx10Float", [] { return Dx10With([](auto& x) { x.dxgi = 2; }); }, "DXGI 2"},
        RefusalCase{"OtherFourCc", [] { return SurfaceFile(FourCc(4, 4, "ATI2"), Bytes(16)); }, "\"ATI2\""},
        RefusalCase{"EightBitRgb", [] { return With([](auto& h) { h.bits = 8; }); }, "8 бит"},
        RefusalCase{"MaskBeyondBits", [] { return With([](auto& h) { h.bits = 16; }); }, "маски"},
        RefusalCase{"NoColourMasks", [] { return With([](auto& h) { h.masks[0] = h.masks[1] = h.masks[2] = 0; }); },
                    "маски"},
        RefusalCase{"Yuv", [] { return With([](auto& h) { h.pfFlags = 0x200; }); }, "0x200"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SurfaceHeaderSize, The16384LimitItselfIsAccepted) {
  SurfaceInfo info;
  std::string reason;
  const auto file = SurfaceFile(FourCc(16384, 16384, "DXT1"), {});
  EXPECT_TRUE(ReadSurfaceHeader(file, info, reason)) << reason;
  EXPECT_EQ(info.width, 16384u);
}

TEST(ArgbSurface, HasTheFixedHeaderAndKeepsEveryPixel) {
  Image image;
  image.width = 3;
  image.height = 2;
  for (int i = 0; i < 24; ++i) image.bgra.push_back(static_cast<std::uint8_t>(i * 11));
  const Bytes file = EncodeArgbSurface(image);
  ASSERT_EQ(file.size(), 128u + 24u);
  auto at = [&](std::size_t o) {
    return file[o] | (file[o + 1] << 8) | (file[o + 2] << 16) | (static_cast<std::uint32_t>(file[o + 3]) << 24);
  };
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "DDS ");
  const std::pair<std::size_t, std::uint32_t> fields[] = {
      {4, 124}, {8, 0x100F},      {12, 2},          {16, 3},           {20, 12},          {76, 32},      {80, 0x41},
      {88, 32}, {92, 0x00ff0000}, {96, 0x0000ff00}, {100, 0x000000ff}, {104, 0xff000000}, {108, 0x1000}, {112, 0}};
  for (const auto& [offset, value] : fields) EXPECT_EQ(at(offset), value) << "offset " << offset;
  EXPECT_EQ(Decode(file).bgra, image.bgra);
}

TEST(EncodedSurface, ReadsBackWithItsLevels) {
  const SurfaceFormat formats[] = {
      Argb8888(), {Compression::None, 16, 0xf800, 0x07e0, 0x001f, 0}, {Compression::Dxt1}, {Compression::Dxt5}};
  for (const SurfaceFormat& format : formats) {
    const std::size_t bytes = ChainBytes(format, 32, 96, 7);
    const Bytes file = EncodeSurface(format, 32, 96, 7, Bytes(bytes, 0x5a));
    SurfaceInfo info;
    std::string reason;
    ASSERT_TRUE(ReadSurfaceHeader(file, info, reason)) << reason;
    EXPECT_EQ(info.format, format);
    EXPECT_EQ(info.levels, 7u);
    EXPECT_EQ(file.size(), 128 + bytes);
  }
}

}  // namespace
}  // namespace kesmar::dds
