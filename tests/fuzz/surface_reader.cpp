// Any bytes handed to the surface reader: no crash, and whatever it accepts survives the trip
// to the game's container and back with the same top-level pixels.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mmp_convert.h"
#include "surface_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesmar;
  const std::span<const std::uint8_t> bytes(data, size);
  dds::Image image;
  std::string reason;
  const bool decoded = dds::DecodeTopLevel(bytes, image, reason);
  if (!decoded && reason.empty()) __builtin_trap();
  if (decoded && image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    __builtin_trap();
  }
  std::vector<std::uint8_t> container, surface;
  if (mmp::SurfaceToContainer(bytes, container, reason)) {
    if (!decoded) __builtin_trap();
    if (!mmp::ContainerToSurface(container, surface, reason)) __builtin_trap();
    dds::Image again;
    if (!dds::DecodeTopLevel(surface, again, reason) || again.bgra != image.bgra) __builtin_trap();
  }
  return 0;
}
