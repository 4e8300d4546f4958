// Text helpers shared by every layer. Program texts are UTF-8; file names too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kesmar {

// Lower-cases one byte as Windows-1251 does: A-Z and every Cyrillic capital of the code page.
unsigned char LowerCp1251(unsigned char c);

// Lower-cases every byte of `text` with LowerCp1251 (used on signatures and extensions).
std::string LowerCp1251(std::string_view text);

// Decimal text of `number`, with "0" put in front until it is `width` long; never cuts.
std::string ZeroPad(std::int64_t number, int width);

// `text` with every occurrence of `from` (not empty) replaced by `to`, left to right, never
// rescanning what was put in.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

}  // namespace kesmar
