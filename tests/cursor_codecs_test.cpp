#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cursor_bytes.h"
#include "image/ani_codec.h"
#include "image/cursor_image.h"
#include "image/ico_codec.h"
#include "image/xcursor_codec.h"

namespace kesmar {
namespace {

using test::AniFile;
using test::CursorBytes;
using test::DibEntry;
using test::IconEntry;
using test::IconFile;
using test::XcursorFile;
using test::XcursorImage;

// The picture's R, G, B at (x, top).
PixelColor At(const CursorPicture& p, int x, int top) {
  const std::uint8_t* c = p.Rgb.data() + 3 * (static_cast<std::size_t>(top) * p.Width + x);
  return {c[0], c[1], c[2]};
}

PixelColor FrameAt(const CBitMap& frame, int x, int top) { return frame.GetPixel(x, frame.Height() - 1 - top); }

// A 32 x 32 game frame whose every pixel differs from its neighbours.
std::unique_ptr<CBitMap> Pattern(int seed) {
  auto f = std::make_unique<CBitMap>(32, 32, PixelColor{});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      f->SetPixel(x, y,
                  PixelColor{static_cast<std::uint8_t>(x * 8 + seed), static_cast<std::uint8_t>(y * 8),
                             static_cast<std::uint8_t>(seed * 40 + x + y)});
  f->SetPixel(0, 31, PixelColor{});  // black at the top-left: left out by the default transparency
  return f;
}

struct DepthCase {
  const char* name;
  std::uint16_t bits;
  std::vector<std::uint32_t> palette;
  std::function<std::uint32_t(int, int)> value;
  std::function<bool(int, int)> masked;
  std::function<PixelColor(int, int)> expected;
  friend void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }
};

const auto kNone = [](int, int) { return false; };

std::vector<DepthCase> DepthCases() {
  // Palette entries as stored: B, G, R, 0.
  const std::vector<std::uint32_t> two{0x000000, 0xFFFFFF};
  std::vector<std::uint32_t> sixteen, many;
  for (std::uint32_t i = 0; i < 16; ++i) sixteen.push_back(i * 0x0F0F0F);
  for (std::uint32_t i = 0; i < 256; ++i) many.push_back(i << 16 | (255 - i));
  return {
      {"1 bit: the mask leaves black transparent and white inverted, both as drawn on black", 1, two,
       [](int x, int) { return static_cast<std::uint32_t>(x % 2); }, [](int x, int) { return x < 4; },
       [](int x, int) {
         return x % 2 ? PixelColor{255, 255, 255} : PixelColor{};
       }},
      {"4 bits", 4, sixteen, [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 16); }, kNone,
       [](int x, int y) {
         const auto v = static_cast<std::uint8_t>((x + y) % 16 * 15);
         return PixelColor{v, v, v};
       }},
      {"8 bits", 8, many, [](int x, int y) { return static_cast<std::uint32_t>(x * 7 + y) % 256; }, kNone,
       [](int x, int y) {
         const auto i = static_cast<std::uint8_t>((x * 7 + y) % 256);
         return PixelColor{i, 0, static_cast<std::uint8_t>(255 - i)};
       }},
      {"24 bits",
       24,
       {},
       [](int x, int y) { return static_cast<std::uint32_t>(x << 16 | y << 8 | (x + y)); },
       [](int x, int y) { return x == y; },
       [](int x, int y) {
         return PixelColor{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                           static_cast<std::uint8_t>(x + y)};
       }},
      {"32 bits: straight alpha laid on black, the fraction dropped",
       32,
       {},
       [](int x, int) { return static_cast<std::uint32_t>(x * 8) << 24 | 0xFF8001; },
       kNone,
       [](int x, int) {
         const int a = x * 8;
         return PixelColor{static_cast<std::uint8_t>(255 * a / 255), static_cast<std::uint8_t>(128 * a / 255),
                           static_cast<std::uint8_t>(1 * a / 255)};
       }},
      {"32 bits with no alpha anywhere: drawn as 24 bits",
       32,
       {},
       [](int, int) { return 0x00123456u; },
       [](int x, int) { return x == 0; },
       [](int, int) {
         return PixelColor{0x12, 0x34, 0x56};
       }},
  };
}

class IcoDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(IcoDepth, ReadsThePictureAsDrawnOnBlack) {
  const DepthCase& c = GetParam();
  const CursorBytes file = IconFile({{DibEntry(32, 32, c.bits, c.palette, c.value, c.masked), 32, 32}}, 1);
  const CursorReadOutcome read = DecodeDesktopCursor(file, "a.ico");
  ASSERT_TRUE(read.Cursor) << read.Reason;
  ASSERT_EQ(read.Cursor->Frames.size(), 1u);
  const CursorPicture& p = read.Cursor->Frames[0][0];
  ASSERT_EQ(p.Width, 32);
  ASSERT_EQ(p.Height, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(At(p, x, y), c.expected(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Depths, IcoDepth, testing::ValuesIn(DepthCases()));

TEST(IcoCodec, HoldsEverySizeWithTheCursorsHotSpotsAndPngEntriesForTheLayerAbove) {
  const auto grey = [](int, int) { return 0x404040u; };
  CursorBytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,  0, 0, 13, 'I', 'H', 'D',
                  'R',  0,   0,   0,   64,   0,    0,    0,    64, 8, 6, 0,  0,   0};
  const CursorBytes file = IconFile({{DibEntry(16, 16, 24, {}, grey, kNone), 16, 16, 3, 4},
                                     {DibEntry(48, 48, 24, {}, grey, kNone), 48, 48, 40, 47},
                                     {png, 64, 64, 63, 0}},
                                    2);
  const CursorReadOutcome read = DecodeDesktopCursor(file, "a.cur");
  ASSERT_TRUE(read.Cursor) << read.Reason;
  EXPECT_EQ(read.Cursor->Kind, CursorKind::Cur);
  EXPECT_EQ(CursorSizes(*read.Cursor), (std::vector<std::int32_t>{16, 48, 64}));
  const auto& f = read.Cursor->Frames[0];
  EXPECT_EQ(f[0].HotX, 3);
  EXPECT_EQ(f[0].HotY, 4);
  EXPECT_EQ(f[1].HotX, 40);
  EXPECT_EQ(f[1].HotY, 47);
  EXPECT_TRUE(f[2].Rgb.empty());
  EXPECT_EQ(f[2].Png, png);
  EXPECT_EQ(f[2].Width, 64);
  // The import takes 48 (nearest above 32) and scales the hot spot with it.
  CursorReadOutcome again = DecodeDesktopCursor(file, "a.cur");
  const ImportedCursor imported = CursorToFrames(*again.Cursor, {}, "a.cur");
  ASSERT_EQ(imported.Frames.size(), 1u) << imported.Reason;
  EXPECT_EQ(imported.HotX, 26);
  EXPECT_EQ(imported.HotY, 31);
  EXPECT_EQ(FrameAt(*imported.Frames[0], 5, 5), (PixelColor{0x40, 0x40, 0x40}));
}

TEST(IcoCodec, OfTwoPicturesOfOneSizeTheDeeperIsTaken) {
  const std::vector<std::uint32_t> two{0x000000, 0xFFFFFF};
  const CursorBytes file = IconFile({{DibEntry(
                                          32, 32, 1, two, [](int, int) { return 1u; }, kNone),
                                      32, 32},
                                     {DibEntry(
                                          32, 32, 32, {}, [](int, int) { return 0xFF102030u; }, kNone),
                                      32, 32},
                                     {DibEntry(
                                          32, 32, 4, two, [](int, int) { return 0u; }, kNone),
                                      32, 32}},
                                    1);
  const CursorReadOutcome read = DecodeDesktopCursor(file, "a.ico");
  ASSERT_TRUE(read.Cursor) << read.Reason;
  const ImportedCursor imported = CursorToFrames(*read.Cursor, {}, "a.ico");
  ASSERT_EQ(imported.Frames.size(), 1u) << imported.Reason;
  EXPECT_EQ(FrameAt(*imported.Frames[0], 0, 0), (PixelColor{0x10, 0x20, 0x30}));
}

struct Refusal {
  const char* name;
  CursorBytes file;
  const char* says;
  friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

CursorBytes Edited(CursorBytes b, std::size_t at, std::vector<std::uint8_t> bytes) {
  if (b.size() < at + bytes.size()) b.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}

CursorBytes Cut(CursorBytes b, std::size_t size) {
  b.resize(size);
  return b;
}

std::vector<Refusal> Refusals() {
  const auto grey = [](int, int) { return 0x404040u; };
  const CursorBytes ico = IconFile({{DibEntry(32, 32, 24, {}, grey, kNone), 32, 32}}, 1);
  const auto frame = Pattern(1);
  const CursorBytes ani = EncodeAni({frame.get(), frame.get()}, {});
  const CursorBytes xcur = EncodeXcursor({frame.get()}, {}, false);
  return {
      {"not a cursor", {'B', 'M', 0, 0}, "это не курсор"},
      {"directory longer than the file", Edited(ico, 4, {0x10, 0x27}), "каталог на 10000 рисунков длиннее файла"},
      {"entry past the end", Edited(ico, 14, {0xFF, 0xFF, 0, 0}), "рисунок 1: его данные за концом файла"},
      {"offset past the end", Edited(ico, 18, {0xFF, 0xFF, 0xFF, 0xFF}), "за концом файла"},
      {"16 bits per pixel", Edited(ico, 22 + 14, {16, 0}), "неподдерживаемая глубина цвета: 16 бит"},
      {"compressed", Edited(ico, 22 + 16, {1}), "сжатый рисунок"},
      {"odd doubled height", Edited(ico, 22 + 8, {63}), "неверный размер рисунка"},
      {"more pixels than the entry holds", Edited(ico, 22 + 4, {0x40, 0, 0, 0, 0x80, 0, 0, 0}),
       "данные рисунка обрезаны"},
      {"mask cut off",
       Edited(Cut(ico, ico.size() - 1), 14,
              {static_cast<std::uint8_t>(ico.size() - 23), static_cast<std::uint8_t>((ico.size() - 23) >> 8)}),
       "рисунок 1: данные рисунка обрезаны"},
      {"too many pixels", Edited(ico, 22 + 4, {0, 0x40, 0, 0, 0, 0x80, 0, 0}), "слишком большой рисунок"},
      {"ani without anih", Edited(ani, 12, {'x'}), "нет блока «anih»"},
      {"ani chunk longer than the file", Edited(ani, 16, {0xFF, 0xFF, 0xFF, 0x7F}), "блок «anih» длиннее файла"},
      {"ani frame broken", Edited(ani, 12 + 44 + 12 + 8 + 2, {7}), "кадр 1: нет заголовка значка или курсора"},
      {"ani raw frames", Edited(ani, 12 + 8 + 32, {0}), "флаг AF_ICON снят"},
      {"ani seq beyond the frames", AniFile({ico}, {0, 1}, {}, 6), "шаг 2 ссылается на кадр 2, а кадров 1"},
      {"ani empty seq", Edited(AniFile({ico, ico}, {0, 0}, {}, 6), 12 + 44 + 4, {0, 0, 0, 0}), "ноль шагов"},
      {"ani with no frames", AniFile({}, {}, {}, 6), "нет ни одного кадра"},
      {"xcursor toc longer than the file", Edited(xcur, 12, {0xFF, 0xFF, 0, 0}), "оглавление на 65535 записей"},
      {"xcursor image past the end", Edited(xcur, 24, {0xFF, 0xFF, 0, 0}), "рисунок 1: заголовок за концом файла"},
      {"xcursor chunk not as the toc says", Edited(xcur, 28 + 8, {31}), "не совпадает с оглавлением"},
      {"xcursor pixels cut off", Cut(xcur, xcur.size() - 1), "пиксели обрезаны"},
      {"xcursor too wide", Edited(xcur, 28 + 16, {0, 0x80}), "недопустимый размер"},
      {"xcursor hot spot outside", Edited(xcur, 28 + 24, {33}), "горячая точка вне рисунка"},
      {"xcursor without images", Edited(xcur, 16, {1}), "нет ни одного рисунка"},
  };
}

class CursorRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(CursorRefusals, NameTheFileAndTheFault) {
  const Refusal& c = GetParam();
  const CursorReadOutcome read = DecodeDesktopCursor(c.file, "bad.cur");
  EXPECT_FALSE(read.Cursor);
  EXPECT_TRUE(read.Reason.starts_with(std::string(kMsgBadCursor) + "bad.cur\n")) << read.Reason;
  EXPECT_NE(read.Reason.find(c.says), std::string::npos) << read.Reason;
}

INSTANTIATE_TEST_SUITE_P(Faults, CursorRefusals, testing::ValuesIn(Refusals()));

TEST(CurCodec, WritesOneFrameWithItsMaskAndHotSpot) {
  const auto frame = Pattern(2);
  CursorExportOptions options;
  options.HotX = 7;
  options.HotY = 30;
  const CursorBytes file = EncodeCur(*frame, options);
  const CursorReadOutcome read = DecodeDesktopCursor(file, "a.cur");
  ASSERT_TRUE(read.Cursor) << read.Reason;
  EXPECT_EQ(read.Cursor->Kind, CursorKind::Cur);
  const CursorPicture& p = read.Cursor->Frames[0][0];
  EXPECT_EQ(p.HotX, 7);
  EXPECT_EQ(p.HotY, 30);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(At(p, x, y), FrameAt(*frame, x, y));
  // The black pixel is left out: alpha 0 and the mask's first bit (stored rows bottom first).
  const std::size_t colour = 6 + 16 + 40, mask = colour + 4096;
  EXPECT_EQ(file[colour + 4 * (31 * 32) + 3], 0);
  EXPECT_EQ(file[colour + 4 * (31 * 32 + 1) + 3], 255);
  EXPECT_EQ(file[mask + 4 * 31], 0x80);
  EXPECT_EQ(file[mask], 0);
}

TEST(AniCodec, PlaysInTheOrderOfSeqWithRepeatsAndRates) {
  const auto colour = [](std::uint32_t c) {
    return IconFile({{DibEntry(
                          32, 32, 24, {}, [c](int, int) { return c; }, kNone),
                      32, 32, 5, 6}},
                    2);
  };
  const CursorBytes file = AniFile({colour(0xFF0000), colour(0x00FF00), colour(0x0000FF)}, {2, 0, 2, 1}, {12, 6, 3}, 9);
  const CursorReadOutcome read = DecodeDesktopCursor(file, "a.ani");
  ASSERT_TRUE(read.Cursor) << read.Reason;
  const DesktopCursor& c = *read.Cursor;
  ASSERT_EQ(c.Steps.size(), 4u);
  const std::vector<std::size_t> order{2, 0, 2, 1};
  const std::vector<double> seconds{0.2, 0.1, 0.05, 0.15};  // the last rate missing: the default
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(c.Steps[i].Frame, order[i]);
    EXPECT_DOUBLE_EQ(c.Steps[i].Seconds, seconds[i]);
  }
  const ImportedCursor plain = CursorToFrames(c, {}, "a.ani");
  ASSERT_EQ(plain.Frames.size(), 4u) << plain.Reason;
  EXPECT_EQ(FrameAt(*plain.Frames[0], 0, 0), (PixelColor{0, 0, 255}));
  EXPECT_EQ(FrameAt(*plain.Frames[1], 0, 0), (PixelColor{255, 0, 0}));
  EXPECT_EQ(FrameAt(*plain.Frames[3], 0, 0), (PixelColor{0, 255, 0}));
  EXPECT_EQ(plain.HotX, 5);
  EXPECT_EQ(plain.HotY, 6);
  // 12 jiffies at 10 frames a second are 2 frames; 3 jiffies still one.
  CursorImportOptions keep;
  keep.KeepDurations = true;
  const ImportedCursor timed = CursorToFrames(c, keep, "a.ani");
  ASSERT_EQ(timed.Frames.size(), 2u + 1u + 1u + 2u) << timed.Reason;
  EXPECT_EQ(FrameAt(*timed.Frames[1], 0, 0), (PixelColor{0, 0, 255}));
  EXPECT_EQ(FrameAt(*timed.Frames[2], 0, 0), (PixelColor{255, 0, 0}));
}

TEST(AniCodec, WritesEveryFrameAtTheSpeedsRateAndReadsThemBack) {
  const auto a = Pattern(1), b = Pattern(2);
  CursorExportOptions options;
  options.HotX = 31;
  options.HotY = 3;
  options.FramesPerSecond = 12;
  const CursorBytes file = EncodeAni({a.get(), b.get(), a.get()}, options);
  EXPECT_EQ(file.size() - 8, static_cast<std::size_t>(file[4] | file[5] << 8 | file[6] << 16));
  const CursorReadOutcome read = DecodeDesktopCursor(file, "a.ani");
  ASSERT_TRUE(read.Cursor) << read.Reason;
  ASSERT_EQ(read.Cursor->Steps.size(), 3u);
  EXPECT_DOUBLE_EQ(read.Cursor->Steps[1].Seconds, 5 / 60.0);
  const ImportedCursor back = CursorToFrames(*read.Cursor, {}, "a.ani");
  ASSERT_EQ(back.Frames.size(), 3u);
  EXPECT_EQ(back.HotX, 31);
  EXPECT_EQ(back.HotY, 3);
  const CBitMap* want[] = {a.get(), b.get(), a.get()};
  for (int i = 0; i < 3; ++i)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(FrameAt(*back.Frames[i], x, y), FrameAt(*want[i], x, y));
  EXPECT_EQ(AniJiffiesOf(10), 6u);
  EXPECT_EQ(AniJiffiesOf(1000), 1u);
}

TEST(XcursorCodec, WritesSize32AndTheDoubledSizeReadBackAsTheyWere) {
  const auto a = Pattern(3), b = Pattern(4);
  CursorExportOptions options;
  options.HotX = 10;
  options.HotY = 20;
  options.FramesPerSecond = 8;
  options.Transparent = std::nullopt;
  const CursorBytes file = EncodeXcursor({a.get(), b.get()}, options, true);
  const CursorReadOutcome read = DecodeDesktopCursor(file, "arrow");
  ASSERT_TRUE(read.Cursor) << read.Reason;
  EXPECT_EQ(CursorSizes(*read.Cursor), (std::vector<std::int32_t>{32, 64}));
  ASSERT_EQ(read.Cursor->Steps.size(), 2u);
  EXPECT_DOUBLE_EQ(read.Cursor->Steps[0].Seconds, 0.125);
  const CursorPicture& big = read.Cursor->Frames[1][1];
  EXPECT_EQ(big.Nominal, 64);
  EXPECT_EQ(big.HotX, 20);
  EXPECT_EQ(big.HotY, 40);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(At(big, x, y), FrameAt(*b, x / 2, y / 2));
  const ImportedCursor back = CursorToFrames(*read.Cursor, {}, "arrow");
  ASSERT_EQ(back.Frames.size(), 2u);
  EXPECT_EQ(back.HotX, 10);
  EXPECT_EQ(back.HotY, 20);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(FrameAt(*back.Frames[0], x, y), FrameAt(*a, x, y));
}

TEST(XcursorCodec, StoredChannelsAreThePictureOnBlack) {
  // Premultiplied half-transparent red is stored as 0x80800000: taken as (128, 0, 0).
  const CursorBytes file = XcursorFile({{.Nominal = 32, .Argb = [](int, int) { return 0x80800000u; }}});
  const CursorReadOutcome read = DecodeDesktopCursor(file, "x");
  ASSERT_TRUE(read.Cursor) << read.Reason;
  EXPECT_EQ(At(read.Cursor->Frames[0][0], 3, 3), (PixelColor{128, 0, 0}));
}

TEST(CursorSizeRule, TakesThirtyTwoElseTheNearestAboveElseTheLargest) {
  struct Case {
    std::vector<std::int32_t> sizes;
    std::int32_t picked;
  };
  for (const Case& c :
       std::vector<Case>{{{16, 32, 48}, 32}, {{16, 24, 48, 64}, 48}, {{128, 64, 256}, 64}, {{16, 24}, 24}, {{}, 0}})
    EXPECT_EQ(PickCursorSize(c.sizes), c.picked);
}

TEST(CursorSizeRule, ScalesByNearestOrByAreaAveraging) {
  // A 64 x 64 checkerboard of single pixels: nearest keeps one of each 2 x 2 block, the average
  // is the mean of the block.
  CursorPicture p;
  p.Width = p.Height = p.Nominal = 64;
  p.Rgb.resize(64 * 64 * 3);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int i = 0; i < 3; ++i) p.Rgb[3 * (y * 64 + x) + i] = (x + y) % 2 ? 200 : 0;
  const auto nearest = CursorFrameOf(p, CursorScale::Nearest);
  const auto smooth = CursorFrameOf(p, CursorScale::Smooth);
  EXPECT_EQ(FrameAt(*nearest, 4, 9), (PixelColor{0, 0, 0}));  // source (9, 19): odd sum
  EXPECT_EQ(FrameAt(*smooth, 4, 9), (PixelColor{100, 100, 100}));
  // 48 -> 32: each destination pixel covers 1.5 source pixels a side.
  CursorPicture q;
  q.Width = q.Height = q.Nominal = 48;
  q.Rgb.assign(48 * 48 * 3, 0);
  for (int y = 0; y < 48; ++y) q.Rgb[3 * (y * 48 + 0)] = 255;  // column 0 red
  const auto third = CursorFrameOf(q, CursorScale::Smooth);
  EXPECT_EQ(FrameAt(*third, 0, 7).R, 170);  // covers column 0 and half of column 1: 2/3 red
  EXPECT_EQ(FrameAt(*third, 1, 7).R, 0);
  EXPECT_EQ(FrameAt(*CursorFrameOf(q, CursorScale::Nearest), 0, 7).R, 255);
}

}  // namespace
}  // namespace kesmar
