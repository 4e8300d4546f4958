// Feeds arbitrary bytes to the ani reader; see cursor_reader.h for what must hold.
#include <cstdint>
#include <span>

#include "cursor_reader.h"
#include "image/ani_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kesmar::fuzz::CheckCursorReader(kesmar::DecodeAni(std::span<const std::uint8_t>(data, size), "fuzz"));
  return 0;
}
