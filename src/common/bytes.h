// Little-endian fields of the on-disk formats, read and written byte by byte, so that no buffer
// is ever cast to a struct and the host's byte order does not matter.
#pragma once

#include <cstdint>

namespace kesmar {

// The 16-bit little-endian value at `at`.
constexpr std::uint16_t LoadLe16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

// The 32-bit little-endian value at `at`.
constexpr std::uint32_t LoadLe32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Stores `v` at `at` as 16-bit little-endian.
constexpr void StoreLe16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

// Stores `v` at `at` as 32-bit little-endian.
constexpr void StoreLe32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace kesmar
