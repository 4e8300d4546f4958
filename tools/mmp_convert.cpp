#include "mmp_convert.h"

#include <algorithm>
#include <array>

#include "mmp_container.h"
#include "pixel_formats.h"
#include "surface_codec.h"

namespace kesmar::mmp {

bool SurfaceToContainer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& out, std::string& reason) {
  dds::SurfaceInfo info;
  if (!dds::ReadSurfaceHeader(file, info, reason)) return false;
  const auto match = std::find_if(kPixelFormats.begin(), kPixelFormats.end(),
                                  [&](const PixelFormatInfo& p) { return p.Surface == info.format; });
  if (match == kPixelFormats.end()) {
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
  texture.format = match->Container;
  texture.data = file.subspan(info.dataOffset, need);
  out = EncodeTexture(texture);
  return true;
}

bool ContainerToSurface(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& out, std::string& reason) {
  Texture texture;
  if (!ReadTexture(file, texture, reason)) return false;
  out = dds::EncodeSurface(FormatInfoOf(texture.format).Surface, texture.width, texture.height, texture.levels,
                           texture.data);
  return true;
}

}  // namespace kesmar::mmp
