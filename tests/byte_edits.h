// Small edits of a file's bytes, for building broken inputs from a good one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kesmar::test {

// `b` cut (or grown with zeros) to `size` bytes.
inline std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> b, std::size_t size) {
  b.resize(size);
  return b;
}

// `b` with byte `at` set to `v`.
inline std::vector<std::uint8_t> WithByte(std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
  b[at] = v;
  return b;
}

}  // namespace kesmar::test
