#include "image/bmp_codec.h"

#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "byte_edits.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "common/message_sink.h"
#include "common/paths.h"
#include "image/bitmap.h"

namespace kesmar {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::Cut;
using test::Fixture;
using test::Get32;
using test::k24BitFirst;
using test::k24BitSecond;
using test::kCompressed;
using test::kSignatureFirst;
using test::kSignatureSecond;
using test::Put16;
using test::Put32;
using test::Shown;
using test::Told;
using test::WithByte;

enum class Message { Nothing, Signature, Not24Bit, Compressed };

struct ReadCase {
  const char* name;
  Bytes file;
  bool loaded;
  std::int32_t width, height, rowPadding;
  std::uint16_t bitCount;
  Message shown;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<ReadCase> ReadCases() {
  const Bytes good = Fixture{}.Make();  // 2 x 2: S = 16, file 70 bytes
  return {
      {"loads 2x2", good, true, 2, 2, 2, 24, Message::Nothing},
      {"loads 1x2 with one filler byte a row", Fixture{.width = 1}.Make(), true, 1, 2, 1, 24, Message::Nothing},
      {"loads 32x96", Fixture{.width = 32, .height = 96}.Make(), true, 32, 96, 0, 24, Message::Nothing},
      {"loads 0x0", Fixture{.width = 0, .height = 0}.Make(), true, 0, 0, 0, 24, Message::Nothing},
      {"bytes after the pixel block are ignored", Fixture{.trailing = 9}.Make(), true, 2, 2, 2, 24, Message::Nothing},
      {"gap before the pixel block", Fixture{.offset = 70}.Make(), true, 2, 2, 2, 24, Message::Nothing},
      {"longer info header", Fixture{.offset = 138, .infoSize = 124}.Make(), true, 2, 2, 2, 24, Message::Nothing},
      {"fields the reader ignores", WithByte(WithByte(WithByte(good, 2, 0xFF), 26, 7), 46, 9), true, 2, 2, 2, 24,
       Message::Nothing},
      {"image-size field not used",
       [&] {
         Bytes b = good;
         Put32(b, 34, 12345);
         return b;
       }(),
       true, 2, 2, 2, 24, Message::Nothing},

      {"empty file", {}, false, 0, 0, 0, 0, Message::Signature},
      {"one byte", {'B'}, false, 0, 0, 0, 0, Message::Signature},
      {"signature bm", WithByte(WithByte(good, 0, 'b'), 1, 'm'), false, 0, 0, 0, 0, Message::Signature},
      {"signature Bm", WithByte(good, 1, 'm'), false, 0, 0, 0, 0, Message::Signature},
      {"signature MB", WithByte(WithByte(good, 0, 'M'), 1, 'B'), false, 0, 0, 0, 0, Message::Signature},
      {"8 bits, width 32", Fixture{.width = 32, .bitCount = 8}.Make(), false, 32, 2, 0, 8, Message::Not24Bit},
      {"32 bits", Fixture{.bitCount = 32}.Make(), false, 2, 2, 2, 32, Message::Not24Bit},
      {"8 bits and compressed: the bit test comes first", Fixture{.bitCount = 8, .compression = 1}.Make(), false, 2, 2,
       2, 8, Message::Not24Bit},
      {"compression 3", Fixture{.width = 3, .height = 5, .compression = 3}.Make(), false, 3, 5, 3, 24,
       Message::Compressed},
      {"compression 1", Fixture{.compression = 1}.Make(), false, 2, 2, 2, 24, Message::Compressed},

      // Truncated headers keep the fields taken before the end.
      {"header ends in the offset", Cut(good, 12), false, 0, 0, 0, 0, Message::Nothing},
      {"header ends in the width", Cut(good, 20), false, 0, 0, 0, 0, Message::Nothing},
      {"header ends in the height", Cut(good, 24), false, 2, 0, 2, 0, Message::Nothing},
      {"header ends in the bit count", Cut(good, 29), false, 2, 2, 2, 0, Message::Nothing},
      {"header ends in the compression", Cut(good, 32), false, 2, 2, 2, 24, Message::Nothing},
      {"header ends in the image size", Cut(good, 36), false, 2, 2, 2, 24, Message::Nothing},
      {"8 bits, header ends after the bit count", Cut(Fixture{.bitCount = 8}.Make(), 30), false, 2, 2, 2, 8,
       Message::Not24Bit},
      {"header only", Cut(good, 54), false, 2, 2, 2, 24, Message::Nothing},
      {"pixel block one byte short", Cut(good, good.size() - 1), false, 2, 2, 2, 24, Message::Nothing},
      {"offset past the end of the file",
       [&] {
         Bytes b = good;
         Put32(b, 10, 71);
         return b;
       }(),
       false, 2, 2, 2, 24, Message::Nothing},
      {"offset near 4 GiB",
       [&] {
         Bytes b = good;
         Put32(b, 10, 0xFFFFFFF0u);
         return b;
       }(),
       false, 2, 2, 2, 24, Message::Nothing},
      {"offset inside the header",
       [&] {
         Bytes b = good;
         Put32(b, 10, 0);
         return b;
       }(),
       true, 2, 2, 2, 24, Message::Nothing},

      {"negative height (top-down)", Fixture{.height = -2}.Make(), false, 2, -2, 2, 24, Message::Nothing},
      {"negative width", Fixture{.width = -5}.Make(), false, -5, 2, -1, 24, Message::Nothing},
      {"negative height, 8 bits", Fixture{.height = -2, .bitCount = 8}.Make(), false, 2, -2, 2, 8, Message::Not24Bit},
      {"width x height past the file size", Fixture{.width = 1000, .height = 1000, .pixelBytes = 100}.Make(), false,
       1000, 1000, 0, 24, Message::Nothing},
      // 3 x 65536 x 65536 = 3 x 2^32: a 32-bit size would wrap to 0 and "load".
      {"pixel block of 3 x 2^32 bytes", Fixture{.width = 65536, .height = 65536, .pixelBytes = 0}.Make(), false, 65536,
       65536, 0, 24, Message::Nothing},
      {"largest width and height", Fixture{.width = INT32_MAX, .height = INT32_MAX, .pixelBytes = 0}.Make(), false,
       INT32_MAX, INT32_MAX, 3, 24, Message::Nothing},
  };
}

class ReaderCase : public testing::TestWithParam<ReadCase> {};

TEST_P(ReaderCase, StateAndMessageAfterReading) {
  const ReadCase& c = GetParam();
  const std::string name = "Курсоры/стрелка 1.bmp";
  const Shown read = Told(DecodeBmp(c.file, name));
  const CBitMap& image = *read.image;

  EXPECT_EQ(image.HasPixels(), c.loaded);
  EXPECT_EQ(image.Width(), c.width);
  EXPECT_EQ(image.Height(), c.height);
  EXPECT_EQ(image.RowPadding(), c.rowPadding);
  EXPECT_EQ(image.BitCount(), c.bitCount);

  std::vector<std::string> expected;
  if (c.shown == Message::Signature) expected = {kSignatureFirst + name + kSignatureSecond};
  if (c.shown == Message::Not24Bit) expected = {k24BitFirst + name + k24BitSecond};
  if (c.shown == Message::Compressed) expected = {kCompressed};
  EXPECT_EQ(read.messages, expected);

  if (c.loaded) {
    // The pixel block is the S bytes from the offset at byte 10, whatever lies around it.
    const std::size_t s = static_cast<std::size_t>(image.RowStride()) * image.Height();
    ASSERT_EQ(image.PixelBytes(), s);
    const std::size_t offset = Get32(c.file, 10);
    EXPECT_TRUE(std::equal(image.Pixels(), image.Pixels() + s, c.file.begin() + offset));
  } else {
    EXPECT_EQ(image.Pixels(), nullptr);
    EXPECT_EQ(image.PixelBytes(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, ReaderCase, testing::ValuesIn(ReadCases()),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                           std::string id;
                           for (char ch : std::string(info.param.name))
                             id += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return id;
                         });

TEST(Encode, HeaderOfA32x32Image) {
  CBitMap image(32, 32, PixelColor{});
  image.SetPixel(0, 0, PixelColor{1, 2, 3});
  const Bytes file = EncodeBmp(image);
  ASSERT_EQ(file.size(), 3126u);
  const std::uint8_t expected[54] = {
      'B',  'M',  0x36, 0x0C, 0,    0,                                                  // 3126
      0,    0,    0,    0,    54,   0,    0, 0, 40, 0, 0, 0, 32, 0, 0, 0, 32, 0, 0, 0,  // width, height
      1,    0,    24,   0,    0,    0,    0, 0,                                         // planes, bits, compression
      0x00, 0x0C, 0,    0,                                                              // 3072
      0x12, 0x0B, 0,    0,    0x12, 0x0B, 0, 0,                                         // 2834 pixels per metre
      0,    0,    0,    0,    0,    0,    0, 0,
  };
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + 54, expected));
  EXPECT_TRUE(std::equal(file.begin() + 54, file.end(), image.Pixels()));
  EXPECT_EQ(file[54], 3);  // stored row 0 first, B G R
}

TEST(Encode, OneByTwoHasOneFillerByteARow) {
  CBitMap image(1, 2, PixelColor{});
  image.SetPixel(0, 0, PixelColor{1, 2, 3});
  image.SetPixel(0, 1, PixelColor{4, 5, 6});
  const Bytes file = EncodeBmp(image);
  ASSERT_EQ(file.size(), 62u);
  EXPECT_EQ(Get32(file, 2), 62u);
  EXPECT_EQ(Get32(file, 34), 8u);
  EXPECT_EQ(file[54], 3);
  EXPECT_EQ(file[55], 2);
  EXPECT_EQ(file[56], 1);
  EXPECT_EQ(file[58], 6);  // row 1 starts after one filler byte
  EXPECT_EQ(file[60], 4);
}

TEST(Encode, WithoutPixelsGivesNothing) {
  const CBitMap image(Cut(Fixture{}.Make(), 40), "short.bmp");
  EXPECT_TRUE(EncodeBmp(image).empty());
}

}  // namespace
}  // namespace kesmar
