#include "image/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kesmar {
namespace {

std::vector<std::uint8_t> Bytes(const CBitMap& image) { return {image.Pixels(), image.Pixels() + image.PixelBytes()}; }

// An image without pixels, as a failed load leaves it: 8-bit header of 4 x 4.
std::unique_ptr<CBitMap> ImageWithoutPixels() {
  std::vector<std::uint8_t> file(54 + 64, 0);
  file[0] = 'B';
  file[1] = 'M';
  file[10] = 54;
  file[18] = 4;
  file[22] = 4;
  file[28] = 8;
  return std::make_unique<CBitMap>(file, "8bit.bmp");
}

TEST(FilledBitMap, SizesPaddingAndEveryPixelTriple) {
  struct Case {
    std::int32_t width, height, padding;
    std::size_t bytes;
  };
  const Case cases[] = {
      {1, 2, 1, 8}, {2, 1, 2, 8}, {3, 3, 3, 36}, {4, 2, 0, 24}, {5, 1, 1, 16}, {32, 32, 0, 3072}, {32, 96, 0, 9216},
  };
  // A grey (black included) takes a faster path than other colours.
  for (const PixelColor fill : {PixelColor{10, 20, 30}, PixelColor{7, 7, 7}, PixelColor{}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " fill " << int{fill.R});
      const CBitMap image(c.width, c.height, fill);
      EXPECT_TRUE(image.HasPixels());
      EXPECT_EQ(image.Width(), c.width);
      EXPECT_EQ(image.Height(), c.height);
      EXPECT_EQ(image.RowPadding(), c.padding);
      EXPECT_EQ(image.RowStride(), 3 * c.width + c.padding);
      ASSERT_EQ(image.PixelBytes(), c.bytes);
      for (std::int32_t y = 0; y < c.height; ++y) {
        const std::uint8_t* row = image.Pixels() + y * image.RowStride();
        for (std::int32_t x = 0; x < c.width; ++x) {
          EXPECT_EQ(row[3 * x], fill.B);  // B, G, R in the buffer
          EXPECT_EQ(row[3 * x + 1], fill.G);
          EXPECT_EQ(row[3 * x + 2], fill.R);
          EXPECT_EQ(image.GetPixel(x, y), fill);
        }
      }
    }
  }
}

TEST(FilledBitMap, HeightZeroOwnsAnEmptyBuffer) {
  for (std::int32_t width : {0, 1, 32}) {
    const CBitMap image(width, 0, PixelColor{1, 2, 3});
    EXPECT_TRUE(image.HasPixels());
    EXPECT_NE(image.Pixels(), nullptr);
    EXPECT_EQ(image.PixelBytes(), 0u);
    EXPECT_EQ(image.GetPixel(0, 0), PixelColor{});
  }
}

TEST(BitMapPixels, StoredAsBgrAndReadBackAsRgb) {
  CBitMap image(5, 3, PixelColor{});
  const PixelColor c{1, 2, 3};
  image.SetPixel(4, 2, c);
  const std::uint8_t* p = image.Pixels() + 2 * image.RowStride() + 3 * 4;
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 1);
  EXPECT_EQ(image.GetPixel(4, 2), c);
  EXPECT_EQ(image.GetPixelColorRef(4, 2), 1u + 2u * 256u + 3u * 65536u);
  EXPECT_EQ(image.GetPixelColorRef(0, 0), 0u);
  // Only those three bytes changed.
  std::size_t changed = 0;
  for (std::uint8_t b : Bytes(image)) changed += b != 0;
  EXPECT_EQ(changed, 3u);
}

TEST(BitMapPixels, ColorRefPacksAllBitsOfEachChannel) {
  CBitMap image(1, 1, PixelColor{0xFF, 0x80, 0x01});
  EXPECT_EQ(image.GetPixelColorRef(0, 0), 0x0180FFu);
}

TEST(BitMapPixels, OutsideReadsBlackAndWritesNothing) {
  const std::int32_t w = 5, h = 3;
  CBitMap image(w, h, PixelColor{9, 8, 7});
  const std::vector<std::uint8_t> before = Bytes(image);
  const std::pair<std::int32_t, std::int32_t> outside[] = {
      {-1, 0}, {w, 0}, {0, -1}, {0, h}, {-1, -1}, {w, h}, {INT32_MIN, 0}, {0, INT32_MAX},
  };
  for (auto [x, y] : outside) {
    EXPECT_EQ(image.GetPixel(x, y), PixelColor{}) << x << "," << y;
    EXPECT_EQ(image.GetPixelColorRef(x, y), 0u) << x << "," << y;
    image.SetPixel(x, y, PixelColor{1, 1, 1});
  }
  EXPECT_EQ(Bytes(image), before);
}

TEST(BitMapPixels, WithoutPixelsEverythingIsBlack) {
  auto image = ImageWithoutPixels();
  ASSERT_FALSE(image->HasPixels());
  ASSERT_EQ(image->Width(), 4);
  ASSERT_EQ(image->Height(), 4);
  EXPECT_EQ(image->Pixels(), nullptr);
  for (std::int32_t y = -1; y <= 4; ++y) {
    for (std::int32_t x = -1; x <= 4; ++x) {
      image->SetPixel(x, y, PixelColor{5, 5, 5});
      EXPECT_EQ(image->GetPixel(x, y), PixelColor{});
      EXPECT_EQ(image->GetPixelColorRef(x, y), 0u);
    }
  }
}

}  // namespace
}  // namespace kesmar
