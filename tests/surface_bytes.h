// Builds DirectDraw Surface files byte by byte for the codec and converter tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace kesmar::testing {

struct Dx10Header {
  std::uint32_t dxgi = 0;
  std::uint32_t dimension = 3;  // a 2-D texture
  std::uint32_t misc = 0;
  std::uint32_t arraySize = 1;
};

struct SurfaceHeader {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t flags = 0x100F;
  std::uint32_t depth = 0;
  std::uint32_t mipMaps = 1;
  std::uint32_t pfFlags = 0;
  char fourCc[4] = {0, 0, 0, 0};
  std::uint32_t bits = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // R, G, B, A
  std::uint32_t caps2 = 0;
  std::optional<Dx10Header> dx10;
  std::uint32_t headerSize = 124;
  std::uint32_t pfSize = 32;
};

inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline SurfaceHeader Rgb(std::uint32_t w, std::uint32_t h, std::uint32_t bits, std::uint32_t r, std::uint32_t g,
                         std::uint32_t b, std::uint32_t a) {
  SurfaceHeader s;
  s.width = w;
  s.height = h;
  s.pfFlags = a ? 0x41 : 0x40;
  s.bits = bits;
  s.masks[0] = r;
  s.masks[1] = g;
  s.masks[2] = b;
  s.masks[3] = a;
  return s;
}

inline SurfaceHeader FourCc(std::uint32_t w, std::uint32_t h, const char* code) {
  SurfaceHeader s;
  s.width = w;
  s.height = h;
  s.pfFlags = 0x4;
  std::memcpy(s.fourCc, code, 4);
  return s;
}

inline SurfaceHeader Dx10(std::uint32_t w, std::uint32_t h, std::uint32_t dxgi) {
  SurfaceHeader s = FourCc(w, h, "DX10");
  s.dx10 = Dx10Header{dxgi};
  return s;
}

// The header followed by `data`.
inline std::vector<std::uint8_t> SurfaceFile(const SurfaceHeader& s, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b(128 + (s.dx10 ? 20 : 0));
  std::memcpy(b.data(), "DDS ", 4);
  Put32(b, 4, s.headerSize);
  Put32(b, 8, s.flags);
  Put32(b, 12, s.height);
  Put32(b, 16, s.width);
  Put32(b, 24, s.depth);
  Put32(b, 28, s.mipMaps);
  Put32(b, 76, s.pfSize);
  Put32(b, 80, s.pfFlags);
  std::memcpy(b.data() + 84, s.fourCc, 4);
  Put32(b, 88, s.bits);
  for (int i = 0; i < 4; ++i) Put32(b, 92 + 4 * i, s.masks[i]);
  Put32(b, 108, 0x1000);
  Put32(b, 112, s.caps2);
  if (s.dx10) {
    Put32(b, 128, s.dx10->dxgi);
    Put32(b, 132, s.dx10->dimension);
    Put32(b, 136, s.dx10->misc);
    Put32(b, 140, s.dx10->arraySize);
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace kesmar::testing
