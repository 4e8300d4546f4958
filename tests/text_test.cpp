#include "common/text.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

namespace kesmar {
namespace {

// The table made by tests/fixtures/cp1251_lower.py from python3's cp1251 codec.
std::array<int, 256> ReferenceLowerTable() {
  std::array<int, 256> table;
  table.fill(-1);
  std::ifstream in(KESMAR_FIXTURES "/cp1251_lower.txt");
  EXPECT_TRUE(in) << "missing fixture cp1251_lower.txt";
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int byte = 0, lower = 0;
    fields >> std::hex >> byte >> lower;
    table.at(byte) = lower;
  }
  return table;
}

TEST(LowerCp1251, EveryByteMatchesTheCodePage) {
  const std::array<int, 256> reference = ReferenceLowerTable();
  for (int b = 0; b < 256; ++b) {
    ASSERT_NE(reference[b], -1) << "fixture lacks byte " << b;
    EXPECT_EQ(LowerCp1251(static_cast<unsigned char>(b)), reference[b]) << "byte 0x" << std::hex << b;
  }
}

TEST(LowerCp1251, TextIsLowerCasedByteForByte) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"TEXTURE.BMP", "texture.bmp"},
      {"Mixed.DdS", "mixed.dds"},
      {"BM", "bm"},
      {"digits 0-9 _.~", "digits 0-9 _.~"},
      // А Я Ё Ђ Ї in Windows-1251, then their small letters.
      {"\xC0\xDF\xA8\x80\xAF", "\xE0\xFF\xB8\x90\xBF"},
      {std::string("A\0B", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerCp1251(c.in), c.out) << c.in;
}

TEST(ReplaceAll, ReplacesEveryOccurrenceOnceAndLeavesTheRest) {
  struct Case {
    const char *text, *from, *to, *want;
  };
  const Case cases[] = {
      {"/tmp/k/texture.dds: bad; /tmp/k/texture.dds", "/tmp/k/texture.dds", "кадр.dds", "кадр.dds: bad; кадр.dds"},
      {"aaa", "a", "aa", "aaaaaa"},  // what was put in is not looked at again
      {"abc", "", "x", "abc"},
      {"abc", "abcd", "x", "abc"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.want) << c.text << " / " << c.from;
}

TEST(ZeroPad, PadsToTheWidthAndNeverCuts) {
  struct Case {
    std::int64_t number;
    int width;
    const char* text;
  };
  const Case cases[] = {
      {0, 3, "000"},     {7, 3, "007"}, {42, 3, "042"}, {123, 3, "123"},
      {1234, 3, "1234"}, {5, 0, "5"},   {5, -2, "5"},   {12, 6, "000012"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZeroPad(c.number, c.width), c.text) << c.number << "/" << c.width;
}

}  // namespace
}  // namespace kesmar
