// The game's texture container (docs/formats/mmp.md): a 36-byte header and the levels,
// largest first, packed. Works on bytes only; reasons for a refusal are Russian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesmar::mmp {

inline constexpr std::size_t kHeaderBytes = 36;
// Offsets of the header's fields: "MMP\0", header size, width, height, levels, format tag, data size.
inline constexpr std::size_t kHeaderSizeOffset = 4;
inline constexpr std::size_t kWidthOffset = 8;
inline constexpr std::size_t kHeightOffset = 12;
inline constexpr std::size_t kLevelsOffset = 16;
inline constexpr std::size_t kFormatOffset = 20;
inline constexpr std::size_t kDataSizeOffset = 24;
static_assert(kDataSizeOffset + 4 + 8 == kHeaderBytes, "the header ends with 8 reserved bytes");
inline constexpr std::uint32_t kMaxSide = 16384;

// The pixel formats; each stands for its four-letter tag in the header.
enum class Format : std::uint8_t { Argb, Xrgb, Rgb, R565, A555, A444, Dxt1, Dxt3, Dxt5 };

// A texture; `data` holds all levels and points into the bytes it was read from.
struct Texture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t levels = 1;
  Format format = Format::Argb;
  std::span<const std::uint8_t> data;
};

// The four ASCII letters of `format` as they stand in the header.
std::string_view FormatTag(Format format);

// Bytes of one level at width x height (4 x 4 blocks for the DXT formats).
std::size_t LevelBytes(Format format, std::uint32_t width, std::uint32_t height);

// Bytes of `levels` levels from width x height down, each half the one before (at least 1).
std::size_t ChainBytes(Format format, std::uint32_t width, std::uint32_t height, std::uint32_t levels);

// True when `file` begins with the container's signature "MMP" and a zero byte.
bool HasSignature(std::span<const std::uint8_t> file);

// Checks the header at the start `head` of a container file and describes it (without data);
// `dataBytes` is what its levels take after the header. False with the reason when refused.
bool ReadHeader(std::span<const std::uint8_t> head, Texture& texture, std::size_t& dataBytes, std::string& reason);

// Checks a whole container file and describes it; false with the reason when refused.
bool ReadTexture(std::span<const std::uint8_t> file, Texture& texture, std::string& reason);

// The container file for `texture`; its data must be ChainBytes long.
std::vector<std::uint8_t> EncodeTexture(const Texture& texture);

}  // namespace kesmar::mmp
