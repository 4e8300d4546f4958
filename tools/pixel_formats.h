// The one table of pixel formats the converters know: the game container's tag, the surface's
// layout, the sizes, and the names texconv.exe takes after -f. MMPS.exe maps container and
// surface through it; texconv.exe reads its -f names from it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "mmp_container.h"
#include "surface_codec.h"

namespace kesmar {

struct PixelFormatInfo {
  mmp::Format Container;
  const char* Tag;  // four ASCII letters in the container's header
  dds::SurfaceFormat Surface;
  std::size_t BytesPerPixel;                     // 0 for the block formats
  std::size_t BytesPerBlock;                     // of a 4 x 4 block; 0 for the others
  std::array<std::string_view, 3> TexconvNames;  // lower case; "" where there is none
};

// In the order of mmp::Format.
inline constexpr std::array<PixelFormatInfo, 9> kPixelFormats{{
    {mmp::Format::Argb,
     "ARGB",
     {dds::Compression::None, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000},
     4,
     0,
     {"a8r8g8b8", "bgra", "b8g8r8a8_unorm"}},
    {mmp::Format::Xrgb, "XRGB", {dds::Compression::None, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0}, 4, 0, {}},
    {mmp::Format::Rgb,
     "RGB ",
     {dds::Compression::None, 24, 0xff0000, 0x00ff00, 0x0000ff, 0},
     3,
     0,
     {"r8g8b8", "rgb24"}},
    {mmp::Format::R565, "R565", {dds::Compression::None, 16, 0xf800, 0x07e0, 0x001f, 0}, 2, 0, {}},
    {mmp::Format::A555, "A555", {dds::Compression::None, 16, 0x7c00, 0x03e0, 0x001f, 0x8000}, 2, 0, {}},
    {mmp::Format::A444, "A444", {dds::Compression::None, 16, 0x0f00, 0x00f0, 0x000f, 0xf000}, 2, 0, {}},
    {mmp::Format::Dxt1, "DXT1", {dds::Compression::Dxt1}, 0, 8, {}},
    {mmp::Format::Dxt3, "DXT3", {dds::Compression::Dxt3}, 0, 16, {}},
    {mmp::Format::Dxt5, "DXT5", {dds::Compression::Dxt5}, 0, 16, {}},
}};

// The entry of a container format.
inline const PixelFormatInfo& FormatInfoOf(mmp::Format format) {
  return kPixelFormats[static_cast<std::size_t>(format)];
}

// The entry texconv.exe's -f name `lowered` stands for, or null.
inline const PixelFormatInfo* FormatByTexconvName(std::string_view lowered) {
  for (const PixelFormatInfo& f : kPixelFormats)
    for (std::string_view name : f.TexconvNames)
      if (!name.empty() && name == lowered) return &f;
  return nullptr;
}

}  // namespace kesmar
