// The game's container: its header, its checks, and the trips between it and the surface
// format that must keep every level byte.
#include "mmp_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "mmp_convert.h"
#include "surface_bytes.h"
#include "surface_codec.h"

namespace kesmar::mmp {
namespace {

using Bytes = std::vector<std::uint8_t>;
using dds::Compression;
using dds::SurfaceFormat;

std::uint32_t At(const Bytes& b, std::size_t o) {
  return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (static_cast<std::uint32_t>(b[o + 3]) << 24);
}

Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return b;
}

struct FormatCase {
  const char* tag;
  SurfaceFormat surface;
};

const FormatCase kFormats[] = {
    {"ARGB", dds::Argb8888()},
    {"XRGB", {Compression::None, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0}},
    {"RGB ", {Compression::None, 24, 0xff0000, 0x00ff00, 0x0000ff, 0}},
    {"R565", {Compression::None, 16, 0xf800, 0x07e0, 0x001f, 0}},
    {"A555", {Compression::None, 16, 0x7c00, 0x03e0, 0x001f, 0x8000}},
    {"A444", {Compression::None, 16, 0x0f00, 0x00f0, 0x000f, 0xf000}},
    {"DXT1", {Compression::Dxt1}},
    {"DXT3", {Compression::Dxt3}},
    {"DXT5", {Compression::Dxt5}},
};

struct Size {
  std::uint32_t width, height;
};

// Every format at odd and cursor sizes, with one level and with the full chain: the container
// has the documented header, and the surface made from it again carries the same levels.
TEST(SurfaceContainerTrip, KeepsEveryLevelByteForEachFormatAndSize) {
  for (const FormatCase& f : kFormats) {
    for (const Size s : {Size{1, 1}, Size{3, 5}, Size{32, 96}}) {
      for (const std::uint32_t levels : {1u, dds::FullChainLevels(s.width, s.height)}) {
        SCOPED_TRACE(std::string(f.tag) + " " + std::to_string(s.width) + "x" + std::to_string(s.height) + " levels " +
                     std::to_string(levels));
        const Bytes data = Pattern(dds::ChainBytes(f.surface, s.width, s.height, levels));
        const Bytes surface = dds::EncodeSurface(f.surface, s.width, s.height, levels, data);
        Bytes container, back;
        std::string reason;
        ASSERT_TRUE(SurfaceToContainer(surface, container, reason)) << reason;
        ASSERT_EQ(container.size(), 36 + data.size());
        EXPECT_EQ(std::string(container.begin(), container.begin() + 4), std::string("MMP\0", 4));
        EXPECT_EQ(At(container, 4), 36u);
        EXPECT_EQ(At(container, 8), s.width);
        EXPECT_EQ(At(container, 12), s.height);
        EXPECT_EQ(At(container, 16), levels);
        EXPECT_EQ(std::string(container.begin() + 20, container.begin() + 24), f.tag);
        EXPECT_EQ(At(container, 24), data.size());
        EXPECT_EQ(At(container, 28) | At(container, 32), 0u);
        EXPECT_EQ(Bytes(container.begin() + 36, container.end()), data);

        ASSERT_TRUE(ContainerToSurface(container, back, reason)) << reason;
        EXPECT_EQ(back, surface);
      }
    }
  }
}

// Surfaces read through the DX10 header or numeric codes land on the equivalent tag.
TEST(SurfaceToContainer, EquivalentSurfaceFormatsShareATag) {
  using testing::Dx10;
  struct Case {
    testing::SurfaceHeader header;
    const char* tag;
  };
  testing::SurfaceHeader x8 = testing::FourCc(4, 4, "\0\0\0\0");
  x8.fourCc[0] = 22;  // D3DFMT_X8R8G8B8
  const Case cases[] = {{Dx10(4, 4, 87), "ARGB"}, {Dx10(4, 4, 88), "XRGB"}, {Dx10(4, 4, 71), "DXT1"},
                        {Dx10(4, 4, 74), "DXT3"}, {Dx10(4, 4, 77), "DXT5"}, {x8, "XRGB"}};
  for (const Case& c : cases) {
    dds::SurfaceInfo info;
    std::string reason;
    Bytes file = testing::SurfaceFile(c.header, {});
    ASSERT_TRUE(dds::ReadSurfaceHeader(file, info, reason)) << reason;
    const Bytes data = Pattern(dds::LevelBytes(info.format, 4, 4));
    file.insert(file.end(), data.begin(), data.end());
    Bytes container;
    ASSERT_TRUE(SurfaceToContainer(file, container, reason)) << c.tag << ": " << reason;
    EXPECT_EQ(std::string(container.begin() + 20, container.begin() + 24), c.tag);
    EXPECT_EQ(Bytes(container.begin() + 36, container.end()), data);
  }
}

TEST(SurfaceToContainer, RefusesFormatsWithoutATagAndIncompleteChains) {
  using testing::Dx10;
  using testing::FourCc;
  using testing::Rgb;
  struct Case {
    const char* name;
    testing::SurfaceHeader header;
    const char* reason;
  };
  testing::SurfaceHeader luminance = Rgb(4, 4, 8, 0xff, 0, 0, 0);
  luminance.pfFlags = 0x20000;
  testing::SurfaceHeader chain = Rgb(4, 4, 32, 0xff0000, 0xff00, 0xff, 0xff000000);
  chain.mipMaps = 3;
  const Case cases[] = {
      {"X1R5G5B5", Rgb(4, 4, 16, 0x7c00, 0x03e0, 0x001f, 0), "не помещается"},
      {"A8B8G8R8", Rgb(4, 4, 32, 0xff, 0xff00, 0xff0000, 0xff000000), "не помещается"},
      {"L8", luminance, "не помещается"},
      {"DXT2", FourCc(4, 4, "DXT2"), "не помещается"},
      {"DXT4", FourCc(4, 4, "DXT4"), "не помещается"},
      {"BC1_UNORM_SRGB", Dx10(4, 4, 72), "не помещается"},
      {"B8G8R8A8_UNORM_SRGB", Dx10(4, 4, 91), "не помещается"},
      {"MissingLowestLevel", chain, "обрезан"},
  };
  for (const Case& c : cases) {
    dds::SurfaceInfo info;
    std::string reason;
    Bytes file = testing::SurfaceFile(c.header, {});
    ASSERT_TRUE(dds::ReadSurfaceHeader(file, info, reason)) << c.name << ": " << reason;
    // Enough for the top level; the chain case lacks only its 1 x 1 level.
    const std::size_t top = dds::LevelBytes(info.format, 4, 4);
    file.resize(file.size() + (std::string(c.name) == "MissingLowestLevel" ? top + top / 4 : top));
    Bytes container;
    EXPECT_FALSE(SurfaceToContainer(file, container, reason)) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
  }
}

// A valid 3 x 5 A444 texture with two levels, changed by each case.
Bytes Container(std::function<void(Bytes&)> change = {}) {
  Texture t;
  t.width = 3;
  t.height = 5;
  t.levels = 2;
  t.format = Format::A444;
  const Bytes data = Pattern(ChainBytes(t.format, 3, 5, 2));
  t.data = data;
  Bytes file = EncodeTexture(t);
  if (change) change(file);
  return file;
}

void Set32(Bytes& b, std::size_t at, std::uint32_t v) { testing::Put32(b, at, v); }

TEST(ReadTexture, AcceptsTheValidFileAndDescribesIt) {
  const Bytes file = Container();
  Texture t;
  std::string reason;
  ASSERT_TRUE(ReadTexture(file, t, reason)) << reason;
  EXPECT_EQ(t.width, 3u);
  EXPECT_EQ(t.height, 5u);
  EXPECT_EQ(t.levels, 2u);
  EXPECT_EQ(t.format, Format::A444);
  EXPECT_EQ(t.data.size(), 3u * 5 * 2 + 1 * 2 * 2);
}

struct BadContainer {
  const char* name;
  std::function<void(Bytes&)> change;
  const char* reason;
  friend void PrintTo(const BadContainer& c, std::ostream* os) { *os << c.name; }
};

class ContainerRefusals : public ::testing::TestWithParam<BadContainer> {};

TEST_P(ContainerRefusals, NameTheReason) {
  const BadContainer& c = GetParam();
  Texture t;
  std::string reason;
  EXPECT_FALSE(ReadTexture(Container(c.change), t, reason));
  EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  Bytes surface;
  EXPECT_FALSE(ContainerToSurface(Container(c.change), surface, reason));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ContainerRefusals,
    ::testing::Values(BadContainer{"Empty", [](Bytes& b) { b.clear(); }, "подписи"},
                      BadContainer{"Signature", [](Bytes& b) { b[2] = 'Q'; }, "подписи"},
                      BadContainer{"SignatureWithoutZero", [](Bytes& b) { b[3] = ' '; }, "подписи"},
                      BadContainer{"TruncatedHeader", [](Bytes& b) { b.resize(30); }, "обрезан"},
                      BadContainer{"HeaderSize", [](Bytes& b) { Set32(b, 4, 40); }, "размер заголовка"},
                      BadContainer{"ZeroWidth", [](Bytes& b) { Set32(b, 8, 0); }, "вне допустимого"},
                      BadContainer{"WidthAbove16384", [](Bytes& b) { Set32(b, 8, 16385); }, "вне допустимого"},
                      BadContainer{"HeightAbove16384", [](Bytes& b) { Set32(b, 12, 16385); }, "вне допустимого"},
                      BadContainer{"NoLevels", [](Bytes& b) { Set32(b, 16, 0); }, "число уровней"},
                      BadContainer{"LevelsPastOneByOne", [](Bytes& b) { Set32(b, 16, 4); }, "число уровней"},
                      BadContainer{"UnknownTag", [](Bytes& b) { b[20] = 'Z'; }, "неизвестный формат"},
                      BadContainer{"LowerCaseTag", [](Bytes& b) { b[20] = 'a'; }, "неизвестный формат"},
                      BadContainer{"SizeField", [](Bytes& b) { Set32(b, 24, At(b, 24) + 2); }, "не согласуется"},
                      BadContainer{"TruncatedData", [](Bytes& b) { b.pop_back(); }, "обрезан"},
                      BadContainer{"TrailingBytes", [](Bytes& b) { b.push_back(0); }, "лишние"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kesmar::mmp
