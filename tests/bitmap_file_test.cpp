// Bitmap files on disk: reading them and writing them through the one atomic writer.
#include "texture/texture.h"

#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "byte_edits.h"
#include "read_only_mount.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/message_sink.h"
#include "common/paths.h"
#include "image/bitmap.h"
#include "image/bmp_codec.h"

namespace kesmar {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::Cut;
using test::Fixture;
using test::k24BitFirst;
using test::k24BitSecond;
using test::kCompressed;
using test::kSignatureFirst;
using test::kSignatureSecond;
using test::Shown;
using test::Told;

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
    ASSERT_TRUE(SaveBmpFile(path, image));
    EXPECT_EQ(Read(path).size(), 54 + image.PixelBytes());

    const Shown read = Told(ReadBmpFile(path));
    const CBitMap& back = *read.image;
    ASSERT_TRUE(back.HasPixels());
    EXPECT_EQ(back.Width(), w);
    EXPECT_EQ(back.Height(), h);
    EXPECT_EQ(back.RowPadding(), image.RowPadding());
    EXPECT_EQ(back.BitCount(), 24);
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
  ASSERT_TRUE(SaveBmpFile(path, image));
  EXPECT_EQ(Read(path), EncodeBmp(image));
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(Save, ImageWithoutPixelsWritesNothing) {
  const CBitMap empty(Fixture{.bitCount = 8}.Make(), "x.bmp");
  const Bytes old(100, 0x5A);
  Write(Path("old.bmp"), old);
  EXPECT_FALSE(SaveBmpFile(Path("old.bmp"), empty));
  EXPECT_FALSE(SaveBmpFile(Path("new.bmp"), empty));
  EXPECT_EQ(Read(Path("old.bmp")), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(Save, NameNearTheFileSystemLimit) {
  const std::string path = Path(std::string(250, 'n') + ".bmp");
  const CBitMap image(3, 3, PixelColor{4, 5, 6});
  ASSERT_TRUE(SaveBmpFile(path, image));
  EXPECT_EQ(Read(path), EncodeBmp(image));
}

TEST_F(Save, FailureLeavesWhatWasThere) {
  const CBitMap image(2, 2, PixelColor{1, 2, 3});
  // A folder under the target name: no one, root included, can rename a file onto it.
  fs::create_directory(dir_ / "taken.bmp");
  Write(Path("taken.bmp/inside.bmp"), Bytes(7, 1));
  EXPECT_FALSE(SaveBmpFile(Path("taken.bmp"), image));
  EXPECT_TRUE(fs::is_directory(dir_ / "taken.bmp"));
  EXPECT_EQ(Read(Path("taken.bmp/inside.bmp")), Bytes(7, 1));
  // A folder that does not exist.
  EXPECT_FALSE(SaveBmpFile(Path("missing/x.bmp"), image));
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
  EXPECT_FALSE(SaveBmpFile(path, image));
  EXPECT_EQ(Read(path), old);
}

}  // namespace
}  // namespace kesmar
