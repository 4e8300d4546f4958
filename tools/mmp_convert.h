// Conversions between the game's container and DirectDraw Surface; the level data is carried
// over byte for byte, so a surface taken to the container and back keeps its pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kesmar::mmp {

// The container file for the surface file `dds`; false with the reason when the surface is
// refused, is incomplete, or has a pixel format the container cannot hold.
bool SurfaceToContainer(std::span<const std::uint8_t> dds, std::vector<std::uint8_t>& out, std::string& reason);

// The surface file for the container file `mmp`; false with the reason when it is refused.
bool ContainerToSurface(std::span<const std::uint8_t> mmp, std::vector<std::uint8_t>& out, std::string& reason);

}  // namespace kesmar::mmp
