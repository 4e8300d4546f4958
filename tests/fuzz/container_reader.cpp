// Any bytes handed to the game-container reader: no crash, and whatever it accepts becomes a
// surface that reads back and returns to the same container bytes.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "mmp_container.h"
#include "mmp_convert.h"
#include "surface_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesmar;
  const std::span<const std::uint8_t> bytes(data, size);
  mmp::Texture texture;
  std::string reason;
  if (!mmp::ReadTexture(bytes, texture, reason)) {
    if (reason.empty()) __builtin_trap();
    return 0;
  }
  if (texture.data.size() != mmp::ChainBytes(texture.format, texture.width, texture.height, texture.levels)) {
    __builtin_trap();
  }
  // Written again, only the reserved bytes may differ from what was read.
  const std::vector<std::uint8_t> rewritten = mmp::EncodeTexture(texture);
  if (rewritten.size() != size || std::memcmp(rewritten.data(), data, 28) != 0 ||
      std::memcmp(rewritten.data() + 36, data + 36, size - 36) != 0) {
    __builtin_trap();
  }
  std::vector<std::uint8_t> surface, back;
  if (!mmp::ContainerToSurface(bytes, surface, reason)) __builtin_trap();
  dds::Image image;
  if (!dds::DecodeTopLevel(surface, image, reason)) __builtin_trap();
  if (!mmp::SurfaceToContainer(surface, back, reason) || back != rewritten) __builtin_trap();
  return 0;
}
