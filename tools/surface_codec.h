// The DirectDraw Surface codec of d3dref9.dll: reads the header of a surface held in memory,
// decodes its top level into 32-bit pixels and writes surfaces. Works on bytes only; the
// programs read and write the files. Reasons for a refusal are Russian, for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "surface_api.h"

namespace kesmar::dds {

inline constexpr std::uint32_t kMaxSide = 16384;
inline constexpr std::size_t kHeaderBytes = 128;     // "DDS " and the 124-byte header
inline constexpr std::size_t kDx10HeaderBytes = 20;  // follows when the FourCC is "DX10"

enum class Compression : std::uint8_t { None, Dxt1, Dxt2, Dxt3, Dxt4, Dxt5 };

// How the pixels of one level are stored. Uncompressed pixels are little-endian words of
// bitCount bits whose channels are picked by the masks; with `luminance` rMask picks the
// grey value. A zero aMask means opaque.
struct SurfaceFormat {
  Compression compression = Compression::None;
  std::uint32_t bitCount = 0;
  std::uint32_t rMask = 0;
  std::uint32_t gMask = 0;
  std::uint32_t bMask = 0;
  std::uint32_t aMask = 0;
  bool luminance = false;
  bool srgb = false;
  friend bool operator==(const SurfaceFormat&, const SurfaceFormat&) = default;
};

// The surface a header describes; its levels start at dataOffset.
struct SurfaceInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t levels = 1;
  SurfaceFormat format;
  std::size_t dataOffset = kHeaderBytes;
};

// 32-bit pixels B, G, R, A; rows from the top, packed.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
};

// The A8R8G8B8 layout (B, G, R, A in memory).
inline SurfaceFormat Argb8888() {
  return {Compression::None, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, false, false};
}

// Bytes of one level of `format` at width x height (4 x 4 blocks when compressed).
KESMAR_SURFACE_API std::size_t LevelBytes(const SurfaceFormat& format, std::uint32_t width, std::uint32_t height);

// Bytes of `levels` levels from width x height down, each half the one before (at least 1).
KESMAR_SURFACE_API std::size_t ChainBytes(const SurfaceFormat& format, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t levels);

// Number of levels from width x height down to 1 x 1.
KESMAR_SURFACE_API std::uint32_t FullChainLevels(std::uint32_t width, std::uint32_t height);

// Checks the header of a surface file and describes it; false with the reason when the
// file is refused. The level data itself is not checked.
KESMAR_SURFACE_API bool ReadSurfaceHeader(std::span<const std::uint8_t> file, SurfaceInfo& info, std::string& reason);

// Decodes the top level of the first surface of `file`; false with the reason.
KESMAR_SURFACE_API bool DecodeTopLevel(std::span<const std::uint8_t> file, Image& image, std::string& reason);

// Decodes one level of `format`; `data` holds at least LevelBytes(format, width, height).
KESMAR_SURFACE_API void DecodeLevel(const SurfaceFormat& format, std::uint32_t width, std::uint32_t height,
                                    std::span<const std::uint8_t> data, Image& image);

// A surface file with a plain (not "DX10") header for `format` and `levels` levels;
// `levelData` is copied as given and must be ChainBytes long.
KESMAR_SURFACE_API std::vector<std::uint8_t> EncodeSurface(const SurfaceFormat& format, std::uint32_t width,
                                                           std::uint32_t height, std::uint32_t levels,
                                                           std::span<const std::uint8_t> levelData);

// A one-level A8R8G8B8 surface holding the pixels of `image` as they are.
KESMAR_SURFACE_API std::vector<std::uint8_t> EncodeArgbSurface(const Image& image);

}  // namespace kesmar::dds
