#include "mmp_convert.h"

#include <algorithm>
#include <array>

#include "mmp_container.h"
#include "surface_codec.h"

namespace kesmar::mmp {
namespace {

using dds::Compression;
using dds::SurfaceFormat;

struct Pair {
  Format format;
  SurfaceFormat surface;
};

const std::array<Pair, 9>& Pairs() {
  static const std::array<Pair, 9> pairs{{
      {Format::Argb, {Compression::None, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}},
      {Format::Xrgb, {Compression::None, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0}},
      {Format::Rgb, {Compression::None, 24, 0xff0000, 0x00ff00, 0x0000ff, 0}},
      {Format::R565, {Compression::None, 16, 0xf800, 0x07e0, 0x001f, 0}},
      {Format::A555, {Compression::None, 16, 0x7c00, 0x03e0, 0x001f, 0x8000}},
      {Format::A444, {Compression::None, 16, 0x0f00, 0x00f0, 0x000f, 0xf000}},
      {Format::Dxt1, {Compression::Dxt1}},
      {Format::Dxt3, {Compression::Dxt3}},
      {Format::Dxt5, {Compression::Dxt5}},
  }};
  return pairs;
}

}  // namespace

bool SurfaceToContainer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& out,
                        std::string& reason) {
  dds::SurfaceInfo info;
  if (!dds::ReadSurfaceHeader(file, info, reason)) return false;
  const auto& pairs = Pairs();
  const auto match = std::find_if(pairs.begin(), pairs.end(),
                                  [&](const Pair& p) { return p.surface == info.format; });
  if (match == pairs.end()) {
    reason = "формат пикселей этой поверхности не помещается в текстуру игры";
    return false;
  }
  const std::size_t need = dds::ChainBytes(info.format, info.width, info.height, info.levels);
  const std::size_t have = file.size() - info.dataOffset;
  if (have < need) {
    reason = "файл обрезан: нужно " + std::to_string(need) + " байт данных, есть " + std::to_string(have);
    return false;
  }
  Texture texture;
  texture.width = info.width;
  texture.height = info.height;
  texture.levels = info.levels;
  texture.format = match->format;
  texture.data = file.subspan(info.dataOffset, need);
  out = EncodeTexture(texture);
  return true;
}

bool ContainerToSurface(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& out,
                        std::string& reason) {
  Texture texture;
  if (!ReadTexture(file, texture, reason)) return false;
  const auto& pairs = Pairs();
  const auto match = std::find_if(pairs.begin(), pairs.end(),
                                  [&](const Pair& p) { return p.format == texture.format; });
  out = dds::EncodeSurface(match->surface, texture.width, texture.height, texture.levels, texture.data);
  return true;
}

}  // namespace kesmar::mmp
