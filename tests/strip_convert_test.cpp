// kesmar-strip convert: round trips between textures and desktop cursors, the hot spot and the
// transparent colour carried through, cursors of other sizes scaled in, and the errors with
// their exit codes through the real program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/message_sink.h"
#include "cursor_bytes.h"
#include "frames/frames.h"
#include "frames/strip.h"
#include "image/bitmap.h"
#include "striptool/commands.h"
#include "strip_command_support.h"
#include "texture/cursor_files.h"
#include "texture/texture.h"

namespace kesmar::strip {
namespace {

using test::kBinDir;

// Frame k of a test cursor: colours that change from pixel to pixel and from frame to frame,
// black nowhere, so no pixel is left out by the default transparency.
PixelColor Colour(int k, int x, int top) {
  return {static_cast<std::uint8_t>(1 + x * 7 + k), static_cast<std::uint8_t>(1 + top * 7),
          static_cast<std::uint8_t>(1 + 60 * k + (x ^ top))};
}

std::unique_ptr<CBitMap> Frame(int k) {
  auto f = std::make_unique<CBitMap>(32, 32, PixelColor{});
  for (int top = 0; top < 32; ++top)
    for (int x = 0; x < 32; ++x) f->SetPixel(x, 31 - top, Colour(k, x, top));
  return f;
}

PixelColor At(const CBitMap& frame, int x, int top) { return frame.GetPixel(x, frame.Height() - 1 - top); }

class ConvertTest : public test::StripCommandTest {
 protected:
  // A texture of frames 0 .. n-1.
  void WriteTexture(const std::string& name, int n) {
    CFrames frames;
    for (int k = 0; k < n; ++k) frames.InsertAfter(k, Frame(k));
    ASSERT_TRUE(SaveTexture(Path(name), *AssembleStrip(frames), context_.Converters).Saved) << name;
  }

  void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    QFile file(QString::fromStdString(Path(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }

  // The texture's frames, as split cuts them.
  std::vector<std::unique_ptr<CBitMap>> TextureFrames(const std::string& name) {
    FramesOutcome loaded = LoadFrames(Path(name), context_.Converters);
    EXPECT_TRUE(loaded.Read) << name;
    return std::move(loaded.Frames);
  }
};

struct Trip {
  const char* name;
  const char* via;                 // the file in between
  std::vector<std::string> extra;  // options of the first convert
};

class ConvertRoundTrip : public ConvertTest, public testing::WithParamInterface<Trip> {};

TEST_P(ConvertRoundTrip, TextureThroughAnotherKindGivesTheSameFrames) {
  const Trip& trip = GetParam();
  WriteTexture("walk.mmp", 3);
  std::vector<std::string> there = {"convert", Path("walk.mmp"), Path(trip.via), "--transparent", "none"};
  there.insert(there.end(), trip.extra.begin(), trip.extra.end());
  ASSERT_EQ(Run(there), kExitOk) << messages_;
  // A texture is saved as every save is, and says so in the same words.
  const bool texture = std::string(trip.via).ends_with(".bmp");
  EXPECT_NE(messages_.find(texture ? "Saved " + Path(trip.via) : "Записано: " + Path(trip.via) + " (кадров: 3)"),
            std::string::npos)
      << messages_;
  ASSERT_EQ(Run({"convert", Path(trip.via), Path("back.dds")}), kExitOk) << messages_;
  const auto back = TextureFrames("back.dds");
  ASSERT_EQ(back.size(), 3u);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(At(*back[k], x, y), Colour(k, x, y)) << trip.via << " frame " << k;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConvertRoundTrip,
                         testing::Values(Trip{"ani", "walk.ani", {}}, Trip{"xcursor", "walk", {}},
                                         Trip{"xcursor_by_to", "walk.xc", {"--to", "xcursor"}},
                                         Trip{"xcursor_64", "big", {"--with-64"}}, Trip{"png", "walk.png", {}},
                                         Trip{"bmp", "walk.bmp", {}}),
                         [](const testing::TestParamInfo<Trip>& info) { return info.param.name; });

TEST_F(ConvertTest, HotSpotAndTransparentColourGoThroughEveryCursorKind) {
  WriteTexture("walk.mmp", 2);
  const PixelColor hole = Colour(1, 4, 9);
  const std::string hex = [&] {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02x%02X", hole.R, hole.G, hole.B);
    return std::string(text);
  }();
  ASSERT_EQ(
      Run({"convert", Path("walk.mmp"), Path("walk.ani"), "--hotspot", "5,30", "--transparent", hex, "--fps", "15"}),
      kExitOk)
      << messages_;
  // The .cur of frame 2 takes the .ani's hot spot; the hole is black on black.
  ASSERT_EQ(Run({"convert", Path("walk.ani"), Path("two.cur"), "--frame", "2"}), kExitOk) << messages_;
  for (const char* name : {"walk.ani", "two.cur"}) {
    const CursorReadOutcome read = ReadDesktopCursor(Path(name));
    ASSERT_TRUE(read.Cursor) << read.Reason;
    const CursorPicture& p = read.Cursor->Frames.back()[0];
    EXPECT_EQ(p.HotX, 5) << name;
    EXPECT_EQ(p.HotY, 30) << name;
    const std::uint8_t* holePixel = p.Rgb.data() + 3 * (9 * 32 + 4);
    EXPECT_EQ(holePixel[0] + holePixel[1] + holePixel[2], 0) << name;
    EXPECT_EQ(p.Rgb[3 * (9 * 32 + 5)], Colour(1, 5, 9).R) << name;
  }
  const CursorReadOutcome ani = ReadDesktopCursor(Path("walk.ani"));
  EXPECT_DOUBLE_EQ(ani.Cursor->Steps[0].Seconds, 4 / 60.0);  // 15 frames a second: 4 jiffies
}

TEST_F(ConvertTest, CursorsOfOtherSizesAreScaledAndStepsRepeatedOnRequest) {
  // One size, 64: pixel (x, y) white where x is odd; the average over each 2 x 2 is half grey.
  const auto argb = [](int x, int) { return x % 2 ? 0xFFFFFFFFu : 0xFF000000u; };
  WriteBytes("big",
             test::XcursorFile({{.Nominal = 64, .W = 64, .H = 64, .HotX = 63, .HotY = 20, .Delay = 250, .Argb = argb},
                                {.Nominal = 64, .W = 64, .H = 64, .Delay = 100, .Argb = argb}}));
  ASSERT_EQ(Run({"convert", Path("big"), Path("smooth.bmp"), "--scale", "smooth", "--keep-durations"}), kExitOk)
      << messages_;
  const auto smooth = TextureFrames("smooth.bmp");
  ASSERT_EQ(smooth.size(), 3u + 1u);  // 0.25 s and 0.1 s at 10 frames a second
  EXPECT_EQ(At(*smooth[0], 7, 7), (PixelColor{128, 128, 128}));
  ASSERT_EQ(Run({"convert", Path("big"), Path("nearest.bmp")}), kExitOk) << messages_;
  const auto nearest = TextureFrames("nearest.bmp");
  ASSERT_EQ(nearest.size(), 2u);
  EXPECT_EQ(At(*nearest[0], 7, 7), (PixelColor{255, 255, 255}));  // source column 15
  // The hot spot halves with the picture.
  ASSERT_EQ(Run({"convert", Path("big"), Path("small.ani")}), kExitOk) << messages_;
  const CursorReadOutcome ani = ReadDesktopCursor(Path("small.ani"));
  ASSERT_TRUE(ani.Cursor) << ani.Reason;
  EXPECT_EQ(ani.Cursor->Frames[0][0].HotX, 31);
  EXPECT_EQ(ani.Cursor->Frames[0][0].HotY, 10);
}

struct Failure {
  const char* name;
  std::vector<QString> args;  // after "convert"; names are in the test's folder
  int code;
  const char* says;
};

class ConvertFailures : public ConvertTest, public testing::WithParamInterface<Failure> {};

TEST_P(ConvertFailures, ExitWithTheirCodeSayWhyAndWriteNothing) {
  const Failure& f = GetParam();
  WriteTexture("walk.mmp", 2);
  WriteBytes("broken.ani", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'C', 'O', 'N'});
  WriteBytes("taken.ani", {'k', 'e', 'e', 'p'});
  const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
  QProcess process;
  process.setWorkingDirectory(dir_.path());
  process.start(QString::fromStdString(kBinDir + "kesmar-strip"),
                QStringList{"convert"} + QStringList(f.args.begin(), f.args.end()));
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), f.code);
  const std::string err = process.readAllStandardError().toStdString();
  EXPECT_NE(err.find(f.says), std::string::npos) << err;
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), before);
  QFile taken(QDir(dir_.path()).filePath("taken.ani"));
  ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
  EXPECT_EQ(taken.readAll(), QByteArray("keep"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertFailures,
    testing::Values(
        Failure{"no_files", {}, kExitUsage, "нужны входной и выходной файлы"},
        Failure{"unknown_extension", {"walk.mmp", "x.ico"}, kExitUsage, "неизвестный вид выходного файла x.ico"},
        Failure{"unknown_kind", {"walk.mmp", "x", "--to", "tiff"}, kExitUsage, "неизвестный вид tiff"},
        Failure{"texture_kind_without_its_name", {"walk.mmp", "x.ani", "--to", "mmp"}, kExitUsage, "Имя текстуры"},
        Failure{"hot_spot_outside", {"walk.mmp", "x.ani", "--hotspot", "32,0"}, kExitUsage, "--hotspot"},
        Failure{"hot_spot_one_number", {"walk.mmp", "x.ani", "--hotspot=3"}, kExitUsage, "--hotspot"},
        Failure{"colour_not_hex", {"walk.mmp", "x.ani", "--transparent", "#12345G"}, kExitUsage, "--transparent"},
        Failure{"scale_unknown", {"walk.mmp", "x.ani", "--scale", "bicubic"}, kExitUsage, "--scale"},
        Failure{"frame_zero", {"walk.mmp", "x.cur", "--frame", "0"}, kExitUsage, "--frame"},
        Failure{"fps_zero", {"walk.mmp", "x.ani", "--fps", "0"}, kExitUsage, "--fps"},
        Failure{"unknown_option", {"walk.mmp", "x.ani", "--loop"}, kExitUsage, "неизвестный ключ --loop"},
        Failure{"value_missing", {"walk.mmp", "x.ani", "--fps"}, kExitUsage, "после --fps нужно значение"},
        Failure{"frame_past_the_end", {"walk.mmp", "x.cur", "--frame", "3"}, kExitFailed, "нет кадра 3, кадров 2"},
        Failure{"missing_input", {"nothing.ani", "x.mmp"}, kExitFailed, "Файл не найден: nothing.ani"},
        Failure{"output_exists", {"walk.mmp", "taken.ani"}, kExitFailed, "Файл уже существует (заменить: --force)"},
        Failure{"broken_cursor", {"broken.ani", "x.mmp"}, kExitFailed, "Файл курсора не читается: broken.ani"}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

TEST_F(ConvertTest, AnimatedGifsGoBothWays) {
  // Few colours a frame, so the GIF keeps them exactly.
  CFrames frames;
  for (int k = 0; k < 3; ++k) {
    auto f = std::make_unique<CBitMap>(32, 32, PixelColor{});
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) f->SetPixel(x, y, Colour(k, x / 16 * 16, y / 16 * 16));
    frames.InsertAfter(k, std::move(f));
  }
  ASSERT_TRUE(SaveTexture(Path("walk.mmp"), *AssembleStrip(frames), context_.Converters).Saved);
  ASSERT_EQ(Run({"convert", Path("walk.mmp"), Path("walk.gif")}), kExitOk) << messages_;
  ASSERT_EQ(Run({"convert", Path("walk.gif"), Path("back.mmp")}), kExitOk) << messages_;
  const auto back = TextureFrames("back.mmp");
  ASSERT_EQ(back.size(), 3u);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(At(*back[k], x, y), At(*frames.Find(k + 1), x, y)) << k;
}

TEST_F(ConvertTest, ForceReplacesTheOutput) {
  WriteTexture("walk.mmp", 1);
  WriteBytes("x.ani", {'o', 'l', 'd'});
  ASSERT_EQ(Run({"convert", Path("walk.mmp"), Path("x.ani"), "--force"}), kExitOk) << messages_;
  EXPECT_TRUE(ReadDesktopCursor(Path("x.ani")).Cursor);
}

}  // namespace
}  // namespace kesmar::strip
