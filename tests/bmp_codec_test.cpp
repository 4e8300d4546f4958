#include "image/bmp_codec.h"

#include <gtest/gtest.h>

#include "byte_edits.h"
#include "read_only_mount.h"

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

// The reader's three texts, as the user must see them.
const std::string kSignatureFirst = "Файл не является точечным рисунком:\r\n";
const std::string kSignatureSecond =
    "\r\nПервые 2 байта должны быть равны \"BM\", а остальное я не проверял и не думаю проверять...";
const std::string k24BitFirst = "Файл не является 24-битным точечным рисунком:\r\n";
const std::string k24BitSecond = "\r\nКласс поддерживает только 24-битные точечные рисунки!";
const std::string kCompressed = "Обнаружено сжатие. Сжатие не поддерживается!";

// Reads as a front end does, showing the reader's reason: the image and what the user saw.
struct Shown {
  std::unique_ptr<CBitMap> image;
  std::vector<std::string> messages;
};
Shown Told(ReadOutcome outcome) {
  Shown shown{std::move(outcome.Image), {}};
  if (!outcome.Reason.empty()) shown.messages.push_back(outcome.Reason);
  return shown;
}

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A hand-made bitmap file: the header fields the reader looks at, a gap of `offset` - 54
// bytes (0xEE), then `pixelBytes` bytes of a pattern.
struct Fixture {
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t offset = 54;
  std::uint32_t infoSize = 40;
  std::int64_t pixelBytes = -1;  // -1: exactly the S of width and height
  std::size_t trailing = 0;       // bytes after the pixel block

  // Wraps past 64 bits, as the huge cases give their pixel bytes themselves.
  std::uint64_t S() const {
    return static_cast<std::uint64_t>(3 * static_cast<std::int64_t>(width) + width % 4) *
           static_cast<std::uint64_t>(static_cast<std::int64_t>(height));
  }
  Bytes Make() const {
    const std::size_t pixels = pixelBytes >= 0                  ? static_cast<std::size_t>(pixelBytes)
                               : width >= 0 && height >= 0 ? static_cast<std::size_t>(S())
                                                           : 0;
    Bytes b(std::max<std::size_t>(54, offset) + pixels + trailing, 0xEE);
    std::fill(b.begin(), b.begin() + 54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, offset);
    Put32(b, 14, infoSize);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, bitCount);
    Put32(b, 30, compression);
    Put32(b, 34, static_cast<std::uint32_t>(S()));
    for (std::size_t i = 0; i < pixels; ++i) b[offset + i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
  }
};

using test::Cut;
using test::WithByte;

enum class Message { Nothing, Signature, Not24Bit, Compressed };

struct ReadCase {
  const char* name;
  Bytes file;
  bool loaded;
  std::int32_t width, height, rowPadding;
  std::uint16_t bitCount;
  std::uint32_t imageSize;
  Message shown;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<ReadCase> ReadCases() {
  const Bytes good = Fixture{}.Make();  // 2 x 2: S = 16, file 70 bytes
  return {
      {"loads 2x2", good, true, 2, 2, 2, 24, 16, Message::Nothing},
      {"loads 1x2 with one filler byte a row", Fixture{.width = 1}.Make(), true, 1, 2, 1, 24, 8, Message::Nothing},
      {"loads 32x96", Fixture{.width = 32, .height = 96}.Make(), true, 32, 96, 0, 24, 9216, Message::Nothing},
      {"loads 0x0", Fixture{.width = 0, .height = 0}.Make(), true, 0, 0, 0, 24, 0, Message::Nothing},
      {"bytes after the pixel block are ignored", Fixture{.trailing = 9}.Make(), true, 2, 2, 2, 24, 16, Message::Nothing},
      {"gap before the pixel block", Fixture{.offset = 70}.Make(), true, 2, 2, 2, 24, 16, Message::Nothing},
      {"longer info header", Fixture{.offset = 138, .infoSize = 124}.Make(), true, 2, 2, 2, 24, 16, Message::Nothing},
      {"fields the reader ignores", WithByte(WithByte(WithByte(good, 2, 0xFF), 26, 7), 46, 9), true, 2, 2, 2, 24, 16, Message::Nothing},
      {"image-size field kept, not used", [&] { Bytes b = good; Put32(b, 34, 12345); return b; }(), true, 2, 2, 2, 24, 12345, Message::Nothing},

      {"empty file", {}, false, 0, 0, 0, 0, 0, Message::Signature},
      {"one byte", {'B'}, false, 0, 0, 0, 0, 0, Message::Signature},
      {"signature bm", WithByte(WithByte(good, 0, 'b'), 1, 'm'), false, 0, 0, 0, 0, 0, Message::Signature},
      {"signature Bm", WithByte(good, 1, 'm'), false, 0, 0, 0, 0, 0, Message::Signature},
      {"signature MB", WithByte(WithByte(good, 0, 'M'), 1, 'B'), false, 0, 0, 0, 0, 0, Message::Signature},
      {"8 bits, width 32", Fixture{.width = 32, .bitCount = 8}.Make(), false, 32, 2, 0, 8, 0, Message::Not24Bit},
      {"32 bits", Fixture{.bitCount = 32}.Make(), false, 2, 2, 2, 32, 0, Message::Not24Bit},
      {"8 bits and compressed: the bit test comes first", Fixture{.bitCount = 8, .compression = 1}.Make(), false, 2, 2, 2, 8, 0, Message::Not24Bit},
      {"compression 3", Fixture{.width = 3, .height = 5, .compression = 3}.Make(), false, 3, 5, 3, 24, 0, Message::Compressed},
      {"compression 1", Fixture{.compression = 1}.Make(), false, 2, 2, 2, 24, 0, Message::Compressed},

      // Truncated headers keep the fields taken before the end.
      {"header ends in the offset", Cut(good, 12), false, 0, 0, 0, 0, 0, Message::Nothing},
      {"header ends in the width", Cut(good, 20), false, 0, 0, 0, 0, 0, Message::Nothing},
      {"header ends in the height", Cut(good, 24), false, 2, 0, 2, 0, 0, Message::Nothing},
      {"header ends in the bit count", Cut(good, 29), false, 2, 2, 2, 0, 0, Message::Nothing},
      {"header ends in the compression", Cut(good, 32), false, 2, 2, 2, 24, 0, Message::Nothing},
      {"header ends in the image size", Cut(good, 36), false, 2, 2, 2, 24, 0, Message::Nothing},
      {"8 bits, header ends after the bit count", Cut(Fixture{.bitCount = 8}.Make(), 30), false, 2, 2, 2, 8, 0, Message::Not24Bit},
      {"header only", Cut(good, 54), false, 2, 2, 2, 24, 0, Message::Nothing},
      {"pixel block one byte short", Cut(good, good.size() - 1), false, 2, 2, 2, 24, 0, Message::Nothing},
      {"offset past the end of the file", [&] { Bytes b = good; Put32(b, 10, 71); return b; }(), false, 2, 2, 2, 24, 0, Message::Nothing},
      {"offset near 4 GiB", [&] { Bytes b = good; Put32(b, 10, 0xFFFFFFF0u); return b; }(), false, 2, 2, 2, 24, 0, Message::Nothing},
      {"offset inside the header", [&] { Bytes b = good; Put32(b, 10, 0); return b; }(), true, 2, 2, 2, 24, 16, Message::Nothing},

      {"negative height (top-down)", Fixture{.height = -2}.Make(), false, 2, -2, 2, 24, 0, Message::Nothing},
      {"negative width", Fixture{.width = -5}.Make(), false, -5, 2, -1, 24, 0, Message::Nothing},
      {"negative height, 8 bits", Fixture{.height = -2, .bitCount = 8}.Make(), false, 2, -2, 2, 8, 0, Message::Not24Bit},
      {"width x height past the file size", Fixture{.width = 1000, .height = 1000, .pixelBytes = 100}.Make(), false, 1000, 1000, 0, 24, 0, Message::Nothing},
      // 3 x 65536 x 65536 = 3 x 2^32: a 32-bit size would wrap to 0 and "load".
      {"pixel block of 3 x 2^32 bytes", Fixture{.width = 65536, .height = 65536, .pixelBytes = 0}.Make(), false, 65536, 65536, 0, 24, 0, Message::Nothing},
      {"largest width and height", Fixture{.width = INT32_MAX, .height = INT32_MAX, .pixelBytes = 0}.Make(), false, INT32_MAX, INT32_MAX, 3, 24, 0, Message::Nothing},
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
  EXPECT_EQ(image.ImageSize(), c.imageSize);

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
      'B', 'M', 0x36, 0x0C, 0, 0,  // 3126
      0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
      32, 0, 0, 0, 32, 0, 0, 0,  // width, height
      1, 0, 24, 0, 0, 0, 0, 0,   // planes, bits, compression
      0x00, 0x0C, 0, 0,           // 3072
      0x12, 0x0B, 0, 0, 0x12, 0x0B, 0, 0,  // 2834 pixels per metre
      0, 0, 0, 0, 0, 0, 0, 0,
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

// A fresh folder for each test, removed afterwards.
class ScratchDir : public testing::Test {
 protected:
  ScratchDir() {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("kesmar-bmp-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  ~ScratchDir() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return Utf8FromPath(dir_ / PathFromUtf8(name)); }
  static Bytes Read(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(PathFromUtf8(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(Utf8FromPath(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

using FileRoundTrip = ScratchDir;

TEST_F(FileRoundTrip, WriteThenReadGivesTheSameImage) {
  const std::pair<std::int32_t, std::int32_t> sizes[] = {
      {1, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 1}, {5, 7}, {32, 32}, {32, 96}, {0, 4}, {6, 0},
  };
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    CBitMap image(w, h, PixelColor{});
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x)
        image.SetPixel(x, y, PixelColor{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 77});
    const std::string path = Path("кадр " + std::to_string(w) + "x" + std::to_string(h) + ".bmp");
    ASSERT_TRUE(image.SaveToFile(path));
    EXPECT_EQ(Read(path).size(), 54 + image.PixelBytes());

    const Shown read = Told(ReadBmpFile(path));
    const CBitMap& back = *read.image;
    ASSERT_TRUE(back.HasPixels());
    EXPECT_EQ(back.Width(), w);
    EXPECT_EQ(back.Height(), h);
    EXPECT_EQ(back.RowPadding(), image.RowPadding());
    EXPECT_EQ(back.BitCount(), 24);
    EXPECT_EQ(back.ImageSize(), image.PixelBytes());
    ASSERT_EQ(back.PixelBytes(), image.PixelBytes());
    EXPECT_TRUE(std::equal(back.Pixels(), back.Pixels() + back.PixelBytes(), image.Pixels()));
    EXPECT_TRUE(read.messages.empty());
  }
  EXPECT_EQ(Entries().size(), std::size(sizes)) << "no temporary file is left behind";
}

TEST_F(FileRoundTrip, MessageNamesTheFileAsPassed) {
  const std::string path = Path("чужой.bmp");
  Write(path, Fixture{.bitCount = 8}.Make());
  const Shown read = Told(ReadBmpFile(path));
  EXPECT_FALSE(read.image->HasPixels());
  EXPECT_EQ(read.messages, std::vector<std::string>{k24BitFirst + path + k24BitSecond});
}

TEST_F(FileRoundTrip, MissingFileOrFolderLoadsNothingSilently) {
  fs::create_directory(dir_ / "folder.bmp");
  for (const std::string& path : {Path("нет.bmp"), Path("folder.bmp"), std::string()}) {
    const Shown read = Told(ReadBmpFile(path));
    EXPECT_FALSE(read.image->HasPixels()) << path;
    EXPECT_EQ(read.image->Width(), 0);
    EXPECT_EQ(read.image->Height(), 0);
    EXPECT_TRUE(read.messages.empty()) << path;
  }
}

using Save = ScratchDir;

TEST_F(Save, ReplacesAnExistingFileWhole) {
  const std::string path = Path("old.bmp");
  Write(path, Bytes(10000, 0xAB));
  const CBitMap image(2, 2, PixelColor{1, 2, 3});
  ASSERT_TRUE(image.SaveToFile(path));
  EXPECT_EQ(Read(path), EncodeBmp(image));
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(Save, ImageWithoutPixelsWritesNothing) {
  const CBitMap empty(Fixture{.bitCount = 8}.Make(), "x.bmp");
  const Bytes old(100, 0x5A);
  Write(Path("old.bmp"), old);
  EXPECT_FALSE(empty.SaveToFile(Path("old.bmp")));
  EXPECT_FALSE(empty.SaveToFile(Path("new.bmp")));
  EXPECT_EQ(Read(Path("old.bmp")), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(Save, NameNearTheFileSystemLimit) {
  const std::string path = Path(std::string(250, 'n') + ".bmp");
  const CBitMap image(3, 3, PixelColor{4, 5, 6});
  ASSERT_TRUE(image.SaveToFile(path));
  EXPECT_EQ(Read(path), EncodeBmp(image));
}

TEST_F(Save, FailureLeavesWhatWasThere) {
  const CBitMap image(2, 2, PixelColor{1, 2, 3});
  // A folder under the target name: no one, root included, can rename a file onto it.
  fs::create_directory(dir_ / "taken.bmp");
  Write(Path("taken.bmp/inside.bmp"), Bytes(7, 1));
  EXPECT_FALSE(image.SaveToFile(Path("taken.bmp")));
  EXPECT_TRUE(fs::is_directory(dir_ / "taken.bmp"));
  EXPECT_EQ(Read(Path("taken.bmp/inside.bmp")), Bytes(7, 1));
  // A folder that does not exist.
  EXPECT_FALSE(image.SaveToFile(Path("missing/x.bmp")));
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken.bmp"}) << "no temporary file is left behind";
}

TEST_F(Save, ReadOnlyFolderKeepsTheOldFileByteForByte) {
  const Bytes old = Fixture{.width = 3, .height = 3}.Make();
  fs::create_directory(dir_ / "ro");
  const std::string path = Path("ro/cursor.bmp");
  Write(path, old);
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  std::optional<test::ReadOnlyMount> mount;
  {
    // Root writes anyway; a read-only mount stops it too.
    std::ofstream probe(dir_ / "ro" / "probe");
    if (probe) {
      probe.close();
      fs::remove(dir_ / "ro" / "probe");
      mount.emplace(dir_ / "ro");
      if (!mount->Active()) GTEST_SKIP() << "this user can write into a read-only folder and make no mount";
    }
  }
  const CBitMap image(2, 2, PixelColor{1, 2, 3});
  EXPECT_FALSE(image.SaveToFile(path));
  EXPECT_EQ(Read(path), old);
}

}  // namespace
}  // namespace kesmar
