// kesmar-strip: round trips through every texture format, the errors and their exit codes
// (through the real program), and frame numbers past 999.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <iostream>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/message_sink.h"
#include "common/paths.h"
#include "cursor_bytes.h"
#include "image_magick.h"
#include "frames/strip.h"
#include "image/bitmap.h"
#include "striptool/commands.h"
#include "strip_command_support.h"
#include "striptool/progress.h"
#include "texture/image_files.h"
#include "texture/texture.h"

namespace kesmar::strip {
namespace {

using test::kBinDir;

bool ConvertersBuilt() {
  return QFile::exists(QString::fromStdString(kBinDir + "texconv.exe")) &&
         QFile::exists(QString::fromStdString(kBinDir + "d3dref9.dll")) &&
         QFile::exists(QString::fromStdString(kBinDir + "MMPS.exe"));
}

// Deterministic colours that differ from pixel to pixel, frame to frame and row to row.
PixelColor Noise(std::uint32_t seed, std::int32_t x, std::int32_t y) {
  std::uint32_t v =
      seed * 2654435761u ^ static_cast<std::uint32_t>(x) * 40503u ^ static_cast<std::uint32_t>(y) * 2246822519u;
  v ^= v >> 13;
  v *= 3266489917u;
  v ^= v >> 16;
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

std::unique_ptr<CBitMap> NoiseImage(std::int32_t width, std::int32_t height, std::uint32_t seed) {
  auto image = std::make_unique<CBitMap>(width, height, PixelColor{});
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) image->SetPixel(x, y, Noise(seed, x, y));
  return image;
}

// Pixel (x, t) counted from the top, as the layout rule speaks of rows.
PixelColor TopDown(const CBitMap& image, std::int32_t x, std::int32_t t) {
  return image.GetPixel(x, image.Height() - 1 - t);
}

// Frame k (0-based) of `strip` by the rule: its row i is strip row N i + k from the top.
testing::AssertionResult IsFrameOf(const CBitMap& frame, const CBitMap& strip, std::int32_t k, std::int32_t n) {
  if (frame.Width() != 32 || frame.Height() != 32)
    return testing::AssertionFailure() << "frame is " << frame.Width() << "x" << frame.Height();
  for (std::int32_t i = 0; i < 32; ++i)
    for (std::int32_t x = 0; x < 32; ++x)
      if (!(TopDown(frame, x, i) == TopDown(strip, x, n * i + k)))
        return testing::AssertionFailure() << "frame " << k + 1 << " differs at x " << x << ", row " << i;
  return testing::AssertionSuccess();
}

// `a` equals the top `a`.Height() rows of `b`, pixel for pixel.
testing::AssertionResult IsTopOf(const CBitMap& a, const CBitMap& b) {
  if (a.Width() != b.Width() || a.Height() > b.Height())
    return testing::AssertionFailure() << a.Width() << "x" << a.Height() << " is not the top of " << b.Width() << "x"
                                       << b.Height();
  for (std::int32_t t = 0; t < a.Height(); ++t)
    for (std::int32_t x = 0; x < a.Width(); ++x)
      if (!(TopDown(a, x, t) == TopDown(b, x, t)))
        return testing::AssertionFailure() << "differs at x " << x << ", row " << t << " from the top";
  return testing::AssertionSuccess();
}

using test::ImageMagick;

// Text from the program with "\n" line ends: on Windows it writes "\r\n", and every line
// must end so there.
std::string UnixLines(const std::string& text) {
#ifdef _WIN32
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare line feed in " << text;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
#else
  return text;
#endif
}

// The folder of a frame written into the current one, as the program names it.
#ifdef _WIN32
constexpr const char* kHere = ".\\";
#else
constexpr const char* kHere = "./";
#endif

struct Outcome {
  int Code = -1;
  std::string Out;
  std::string Err;
};

class StripToolTest : public test::StripCommandTest {
 protected:
  void WriteBitmap(const CBitMap& image, const std::string& name) {
    ASSERT_TRUE(SaveBmpFile(Path(name), image)) << name;
  }

  void WriteBytes(const std::string& name, const QByteArray& bytes) {
    QFile file(QString::fromStdString(Path(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
    file.write(bytes);
  }

  std::unique_ptr<CBitMap> Load(const std::string& name) {
    return LoadFrames(Path(name), context_.Converters, LoadDepth::Strip).Image;
  }

  // The program itself, started in the temporary folder.
  Outcome RunProgram(const QStringList& args) {
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.start(QString::fromStdString(kBinDir + "kesmar-strip"), args);
    Outcome outcome;
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit) return outcome;
    outcome.Code = process.exitCode();
    outcome.Out = UnixLines(process.readAllStandardOutput().toStdString());
    outcome.Err = UnixLines(process.readAllStandardError().toStdString());
    return outcome;
  }

  // Every file below the folder with a hash of its content.
  QMap<QString, QByteArray> Snapshot() const {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      files.insert(QDir(dir_.path()).relativeFilePath(path),
                   QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return files;
  }
};

// ---------------------------------------------------------------------------------------
// Round trips, once per format.

class RoundTrip : public StripToolTest, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    StripToolTest::SetUp();
    ext_ = GetParam();
    ASSERT_TRUE(ext_ == "bmp" || ConvertersBuilt()) << "the converter programs are not built in " << kBinDir;
  }
  std::string ext_;
};

TEST_P(RoundTrip, SplitThenJoinGivesTheTopRowsAndFramesFollowTheLayout) {
  // Five frames and seven rows left over, which neither split nor join may keep.
  const auto source = NoiseImage(32, 5 * 32 + 7, 1);
  ASSERT_TRUE(SaveTexture(Path("walk." + ext_), *source, context_.Converters).Saved);
  const auto texture = Load("walk." + ext_);
  ASSERT_TRUE(texture && texture->HasPixels());

  ASSERT_EQ(Run({"split", Path("walk." + ext_), "-o", Path("frames")}), kExitOk) << messages_;
  EXPECT_NE(messages_.find("Экспортировано 5 кадров %)"), std::string::npos) << messages_;
  std::vector<std::string> frames;
  for (int k = 0; k < 5; ++k) {
    frames.push_back(Path("frames/walk00" + std::to_string(k + 1) + ".bmp"));
    const auto read = ReadBmpFile(frames.back());
    const CBitMap& frame = *read.Image;
    EXPECT_TRUE(IsFrameOf(frame, *texture, k, 5));
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("frames/walk006.bmp"))));

  std::vector<std::string> join = {"join", Path("back." + ext_)};
  join.insert(join.end(), frames.begin(), frames.end());
  ASSERT_EQ(Run(join), kExitOk) << messages_;
  EXPECT_NE(messages_.find("Saved " + Path("back." + ext_)), std::string::npos) << messages_;
  const auto back = Load("back." + ext_);
  ASSERT_TRUE(back && back->HasPixels());
  EXPECT_EQ(back->Height(), 5 * 32);
  EXPECT_TRUE(IsTopOf(*back, *texture));
}

TEST_P(RoundTrip, JoinThenSplitGivesBackTheFramesInTheOrderGiven) {
  // Given out of alphabetical order: the order of the arguments is the order of the frames.
  const std::vector<std::string> names = {"c.bmp", "a.bmp", "d.bmp", "b.bmp"};
  std::vector<std::unique_ptr<CBitMap>> images;
  std::vector<std::string> join = {"join", Path("cursor." + ext_)};
  for (std::size_t k = 0; k < names.size(); ++k) {
    images.push_back(NoiseImage(32, 32, 10 + static_cast<std::uint32_t>(k)));
    WriteBitmap(*images.back(), names[k]);
    join.push_back(Path(names[k]));
  }
  ASSERT_EQ(Run(join), kExitOk) << messages_;

  const auto texture = Load("cursor." + ext_);
  ASSERT_TRUE(texture && texture->HasPixels());
  ASSERT_EQ(texture->Height(), 4 * 32);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(IsFrameOf(*images[k], *texture, k, 4)) << names[k];

  ASSERT_EQ(Run({"split", Path("cursor." + ext_), "--name", "g", "-o", Path("back")}), kExitOk) << messages_;
  for (int k = 0; k < 4; ++k) {
    const auto read = ReadBmpFile(Path("back/g00" + std::to_string(k + 1) + ".bmp"));
    const CBitMap& frame = *read.Image;
    EXPECT_TRUE(IsTopOf(frame, *images[k])) << "frame " << k + 1 << " from " << names[k];
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RoundTrip, testing::Values("bmp", "dds", "mmp"),
                         [](const testing::TestParamInfo<const char*>& info) { return info.param; });

// An outside reader sees the joined bitmap as the layout says, with frames ImageMagick wrote.
TEST_F(StripToolTest, ImageMagickFramesJoinIntoAStripImageMagickReads) {
  const QString magick = ImageMagick();
  ASSERT_FALSE(magick.isEmpty()) << "ImageMagick is not installed (scripts/setup installs it)";
  auto raw = [&](const std::string& name) {
    QProcess process;
    process.start(magick, {QString::fromStdString(Path(name)), "rgb:-"});
    process.waitForFinished(60'000);
    return process.readAllStandardOutput();
  };
  for (const char* name : {"one.bmp", "two.bmp"}) {
    QProcess process;
    process.start(magick, {"-size", "32x32", "xc:", "+noise", "Random", "-type", "truecolor", "-alpha", "off",
                           QString("BMP3:") + QString::fromStdString(Path(name))});
    ASSERT_TRUE(process.waitForFinished(60'000) && process.exitCode() == 0) << name;
  }
  ASSERT_EQ(Run({"join", Path("pair.bmp"), Path("one.bmp"), Path("two.bmp")}), kExitOk) << messages_;

  const QByteArray one = raw("one.bmp"), two = raw("two.bmp"), pair = raw("pair.bmp");
  ASSERT_EQ(one.size(), 32 * 32 * 3);
  ASSERT_EQ(two.size(), 32 * 32 * 3);
  ASSERT_EQ(pair.size(), 32 * 64 * 3);
  const qsizetype row = 32 * 3;
  for (qsizetype i = 0; i < 32; ++i) {
    EXPECT_EQ(pair.mid((2 * i) * row, row), one.mid(i * row, row)) << "row " << i << " of one";
    EXPECT_EQ(pair.mid((2 * i + 1) * row, row), two.mid(i * row, row)) << "row " << i << " of two";
  }
}

// Frames that are bitmaps of 32 or 8 bits join like PNGs do: laid on black as ImageMagick sees them.
TEST_F(StripToolTest, BitmapFramesOfOtherDepthsJoinAsPictures) {
  const QString magick = ImageMagick();
  ASSERT_FALSE(magick.isEmpty()) << "ImageMagick is needed for this test";
  const auto run = [&](const QStringList& args) {
    QProcess process;
    process.start(magick, args);
    EXPECT_TRUE(process.waitForFinished(60'000) && process.exitCode() == 0) << args.join(' ').toStdString();
    return process.readAllStandardOutput();
  };
  const QStringList plasma = {"-size", "32x32", "-seed", "4", "plasma:"};
  run(plasma + QStringList{"-alpha", "set", "-channel", "A", "-fx", "j/31", "+channel",
                           "BMP:" + QString::fromStdString(Path("alpha32.bmp"))});
  run(plasma + QStringList{"-alpha", "off", "-type", "Palette", "-compress", "None",
                           "BMP3:" + QString::fromStdString(Path("palette8.bmp"))});
  ASSERT_EQ(Run({"join", Path("joined.bmp"), Path("alpha32.bmp"), Path("palette8.bmp")}), kExitOk) << messages_;

  const QByteArray joined = run({QString::fromStdString(Path("joined.bmp")), "rgb:-"});
  ASSERT_EQ(joined.size(), 32 * 64 * 3);
  int frame = 0;
  for (const char* name : {"alpha32.bmp", "palette8.bmp"}) {
    SCOPED_TRACE(name);
    const QByteArray rgba = run({QString::fromStdString(Path(name)), "-depth", "8", "rgba:-"});
    ASSERT_EQ(rgba.size(), 32 * 32 * 4);
    QByteArray onBlack;
    for (qsizetype i = 0; i < rgba.size(); i += 4)
      for (int c = 0; c < 3; ++c) onBlack += char(std::uint8_t(rgba[i + c]) * std::uint8_t(rgba[i + 3]) / 255);
    // Rows of the frames in turn, as ImageMagickFramesJoinIntoAStripImageMagickReads reads them.
    const qsizetype row = 32 * 3;
    for (qsizetype i = 0; i < 32; ++i)
      EXPECT_EQ(joined.mid((2 * i + frame) * row, row), onBlack.mid(i * row, row)) << "row " << i;
    ++frame;
  }
}

// ---------------------------------------------------------------------------------------
// Sprite sheets through the program itself: what it writes ImageMagick reads, and what
// ImageMagick writes it reads.

class SheetToolTest : public StripToolTest {
 protected:
  void SetUp() override {
    StripToolTest::SetUp();
    magick_ = ImageMagick();
    ASSERT_FALSE(magick_.isEmpty()) << "ImageMagick is needed for these tests";
  }
  QByteArray Magick(const QStringList& args) {
    QProcess process;
    process.start(magick_, args);
    EXPECT_TRUE(process.waitForFinished(60'000) && process.exitCode() == 0) << args.join(' ').toStdString();
    return process.readAllStandardOutput();
  }
  QString Q(const std::string& name) const { return QString::fromStdString(Path(name)); }
  // Cell `k` of a sheet as ImageMagick crops it, rows from the top.
  QByteArray Cell(const std::string& sheet, int k, bool vertical) {
    const QString crop = vertical ? QString("32x32+0+%1").arg(32 * k) : QString("32x32+%1+0").arg(32 * k);
    return Magick({Q(sheet), "-crop", crop, "+repage", "-depth", "8", "rgb:-"});
  }
  static QByteArray Rgb(const CBitMap& frame) {
    QByteArray rgb;
    for (int t = 0; t < frame.Height(); ++t)
      for (int x = 0; x < frame.Width(); ++x) {
        const PixelColor c = TopDown(frame, x, t);
        rgb.append(char(c.R)).append(char(c.G)).append(char(c.B));
      }
    return rgb;
  }
  QString magick_;
};

TEST_F(SheetToolTest, TexturesBecomeSheetsAndGifsImageMagickReads) {
  CFrames frames;
  SliceStrip(frames, *NoiseImage(32, 4 * 32, 21));
  ASSERT_TRUE(SaveBmpFile(Path("walk.bmp"), *AssembleStrip(frames)));
  struct Case {
    QStringList options;
    std::string sheet;
    bool vertical;
  };
  const Case cases[] = {
      {{}, "v.png", true},
      {{"--layout", "vertical"}, "v.bmp", true},
      {{"--layout=horizontal"}, "h.png", false},
      {{"--layout", "horizontal"}, "H.BMP", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    const Outcome outcome = RunProgram(QStringList{"sheet", "walk.bmp", QString::fromStdString(c.sheet)} + c.options);
    ASSERT_EQ(outcome.Code, 0) << outcome.Err;
    EXPECT_NE(outcome.Err.find("Записан лист кадров: " + c.sheet + " (4)"), std::string::npos) << outcome.Err;
    EXPECT_EQ(Magick({Q(c.sheet), "-format", "%wx%h", "info:"}), c.vertical ? "32x128" : "128x32");
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Cell(c.sheet, k, c.vertical), Rgb(*frames.Find(k + 1))) << "frame " << k + 1;
  }
  const Outcome gif = RunProgram({"sheet", "walk.bmp", "walk.gif", "--fps", "5"});
  ASSERT_EQ(gif.Code, 0) << gif.Err;
  EXPECT_EQ(Magick({Q("walk.gif"), "-format", "%T %wx%h,", "info:"}), "20 32x32,20 32x32,20 32x32,20 32x32,");
}

TEST_F(SheetToolTest, SheetsImageMagickWritesBecomeTextures) {
  // Six cells that ImageMagick cuts from one plasma and lays out three ways.
  Magick({"-size", "32x192", "-seed", "5", "plasma:", "-alpha", "off", "PNG24:" + Q("six.png")});
  QStringList cells;
  for (int k = 0; k < 6; ++k) {
    cells << Q("cell" + std::to_string(k) + ".png");
    Magick({Q("six.png"), "-crop", QString("32x32+0+%1").arg(32 * k), "+repage", "PNG24:" + cells.back()});
  }
  Magick(cells + QStringList{"+append", "PNG24:" + Q("row.png")});
  Magick(QStringList{cells[0], cells[1], cells[2], "+append", "(", cells[3], cells[4], cells[5], "+append", ")",
                     "-append", "-type", "TrueColor", "BMP3:" + Q("grid.bmp")});
  struct Case {
    QStringList args;
    std::vector<int> cells;  // which of the six each frame shows
  };
  const Case cases[] = {
      {{"unsheet", "six.png", "a.bmp"}, {0, 1, 2, 3, 4, 5}},
      {{"unsheet", "row.png", "b.dds"}, {0, 1, 2, 3, 4, 5}},
      {{"unsheet", "grid.bmp", "c.mmp"}, {0, 1, 2, 3, 4, 5}},
      {{"unsheet", "grid.bmp", "d.bmp", "--layout", "vertical"}, {0, 3}},
      {{"unsheet", "grid.bmp", "e.bmp", "--layout=horizontal", "--frames", "2"}, {0, 1}},
      {{"unsheet", "row.png", "f.bmp", "--frames=9"}, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ASSERT_TRUE(c.args[2].endsWith(".bmp") || ConvertersBuilt())
        << "the converter programs are not built in " << kBinDir;
    const Outcome outcome = RunProgram(c.args);
    ASSERT_EQ(outcome.Code, 0) << outcome.Err;
    const auto texture = Load(c.args[2].toStdString());
    ASSERT_TRUE(texture && texture->HasPixels());
    CFrames frames;
    SliceStrip(frames, *texture);
    ASSERT_EQ(frames.Count(), std::int32_t(c.cells.size()));
    for (std::size_t k = 0; k < c.cells.size(); ++k) {
      EXPECT_EQ(Rgb(*frames.Find(std::int32_t(k) + 1)), Magick({cells[c.cells[k]], "-depth", "8", "rgb:-"})) << k;
    }
  }
}

TEST_F(SheetToolTest, ErrorsExitCodesAndNothingWrittenOnFailure) {
  WriteBitmap(*NoiseImage(32, 64, 2), "strip2.bmp");
  WriteBitmap(*NoiseImage(31, 64, 2), "narrow.bmp");
  WriteBytes("taken.png", "the user's own picture");
  WriteBytes("taken.bmp", "the user's own texture");
  WriteBytes("junk.png", "not a picture");
  struct Case {
    QStringList args;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {{"sheet", "strip2.bmp", "taken.png"}, 1, "Файл уже существует (заменить: --force): taken.png"},
      {{"sheet", "gone.bmp", "out.png"}, 1, "Файл не найден: gone.bmp"},
      {{"sheet", "narrow.bmp", "out.png"}, 1, "Ширина картинки должна быть 32 пикселя."},
      {{"sheet", "strip2.bmp", "out.jpg"}, 2, "на .png, .bmp или .gif: out.jpg"},
      {{"sheet", "strip2.bmp", "out.png", "--layout", "grid"}, 2, "неизвестное расположение grid"},
      {{"sheet", "strip2.bmp", "out.png", "--layout", "diagonal"}, 2, "неизвестное расположение diagonal"},
      {{"sheet", "strip2.bmp", "out.gif", "--fps", "0"}, 2, "--fps"},
      {{"sheet", "strip2.bmp", "out.gif", "--fps", "fast"}, 2, "--fps"},
      {{"sheet", "strip2.bmp", "out.png", "--frames", "2"}, 2, "неизвестный ключ --frames"},
      {{"sheet", "strip2.bmp"}, 2, "нужны текстура и имя листа"},
      {{"unsheet", "strip2.bmp", "taken.bmp"}, 1, "Файл уже существует (заменить: --force): taken.bmp"},
      {{"unsheet", "gone.png", "out.bmp"}, 1, "Файл не найден: gone.png"},
      {{"unsheet", "junk.png", "out.bmp"}, 1, "Не удалось прочитать рисунок: junk.png"},
      {{"unsheet", "narrow.bmp", "out.bmp", "--layout", "horizontal"}, 1, "нет ни одной клетки 32x32: narrow.bmp"},
      {{"unsheet", "strip2.bmp", "out.png"}, 2, ".mmp, .dds или .bmp: out.png"},
      {{"unsheet", "strip2.bmp", "out.bmp", "--frames", "0"}, 2, "--frames"},
      {{"unsheet", "strip2.bmp", "out.bmp", "--fps", "3"}, 2, "неизвестный ключ --fps"},
      {{"unsheet", "strip2.bmp", "out.bmp", "--layout"}, 2, "после --layout нужно значение"},
      // The GIF's 16-bit delay holds no slower speed; the message tells the range taken.
      {{"sheet", "strip2.bmp", "out.gif", "--fps", "0.001"}, 2, "--fps должна быть от 0.0015259 до 100 кадров"},
      {{"sheet", "strip2.bmp", "out.gif", "--fps", "0.0015258"}, 2, "--fps должна быть от 0.0015259 до 100 кадров"},
      {{"sheet", "strip2.bmp", "out.gif", "--fps", "100.001"}, 2, "--fps должна быть от 0.0015259 до 100 кадров"},
      // Empty values are refused as an empty -o is.
      {{"sheet", "strip2.bmp", "out.gif", "--fps", ""}, 2, "--fps"},
      {{"sheet", "strip2.bmp", "out.gif", "--fps="}, 2, "--fps"},
      {{"sheet", "strip2.bmp", "out.png", "--layout", ""}, 2, "пустое расположение --layout"},
      {{"unsheet", "strip2.bmp", "out.bmp", "--layout="}, 2, "пустое расположение --layout"},
      {{"unsheet", "strip2.bmp", "out.bmp", "--frames", ""}, 2, "--frames"},
      // A JPEG of 300 bytes that declares 5700 x 5700 is cut short, not 31,684 frames of filler.
      {{"unsheet", "huge-cut.jpg", "out.bmp"}, 1, "huge-cut.jpg\nфайл обрезан"},
      // The writer's reason follows the name.
      {{"sheet", "strip2.bmp", "no/out.png"}, 1, "Не удалось записать файл: no/out.png\nПапка не найдена."},
      {{"sheet", "strip2.bmp", "no/out.gif"}, 1, "Не удалось записать файл: no/out.gif\nПапка не найдена."},
  };
  Magick({"-size", "5700x5700", "xc:gray", "-strip", "-quality", "1", Q("huge.jpg")});
  {
    QFile huge(Q("huge.jpg"));
    ASSERT_TRUE(huge.open(QIODevice::ReadOnly));
    WriteBytes("huge-cut.jpg", huge.read(300));
    huge.close();
    ASSERT_TRUE(huge.remove());
  }
  const auto before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Outcome outcome = RunProgram(c.args);
    EXPECT_EQ(outcome.Code, c.code) << outcome.Err;
    EXPECT_NE(outcome.Err.find(c.err), std::string::npos) << outcome.Err;
    EXPECT_EQ(Snapshot(), before);
  }
  // The slowest speed taken is stored as it is told.
  EXPECT_EQ(RunProgram({"sheet", "strip2.bmp", "slow.gif", "--fps", "0.0015259"}).Code, 0);
  EXPECT_EQ(Magick({Q("slow.gif"), "-format", "%T,", "info:"}), "65535,65535,");
  // With --force the output is replaced, whole.
  EXPECT_EQ(RunProgram({"sheet", "strip2.bmp", "taken.png", "--force"}).Code, 0);
  EXPECT_EQ(Magick({Q("taken.png"), "-format", "%m %wx%h", "info:"}), "PNG 32x64");
  EXPECT_EQ(RunProgram({"unsheet", "taken.png", "taken.bmp", "-f"}).Code, 0);
  EXPECT_EQ(Load("taken.bmp")->Height(), 64);
}

// ---------------------------------------------------------------------------------------
// Errors and exit codes, through the program itself. A failing run writes nothing at all.

TEST_F(StripToolTest, ErrorsExitCodesAndNothingWrittenOnFailure) {
  WriteBitmap(*NoiseImage(32, 96, 2), "strip3.bmp");
  WriteBitmap(*NoiseImage(64, 64, 3), "wide.bmp");
  WriteBitmap(*NoiseImage(32, 64, 4), "tall.bmp");
  WriteBitmap(*NoiseImage(32, 32, 5), "f1.bmp");
  WriteBitmap(*NoiseImage(32, 32, 6), "f2.bmp");
  WriteBytes("junk.txt", "not a texture");
  // A 32 x 32 bitmap of 8 bits a pixel: its size is read, its pixels refused.
  QByteArray eight(54 + 1024 + 1024, '\0');
  eight[0] = 'B';
  eight[1] = 'M';
  eight[10] = 54;
  eight[14] = 40;
  eight[18] = 32;
  eight[22] = 32;
  eight[26] = 1;
  eight[28] = 8;
  WriteBytes("eight.bmp", eight);
  // The same claiming run-length packing of 24 bits, which no reader takes.
  eight[28] = 24;
  eight[30] = 1;
  WriteBytes("packed.bmp", eight);
  WriteBytes("clash002.bmp", "the user's own file");
  WriteBytes("existing.bmp", "the user's own texture");

  struct Case {
    QStringList args;
    int code;
    std::string err;  // a part of standard error
    std::string out;  // a part of standard output
  };
  const std::string width = "Загрузка не удалась! Ширина картинки должна быть 32 пикселя.";
  const std::string failed = "Загрузка нифига не удалась. Предположительно, @#рня с картинкой.";
  const Case cases[] = {
      {{"info", "strip3.bmp", "wide.bmp"},
       0,
       "",
       "strip3.bmp: bmp, 32x96, кадров: 3\nwide.bmp: bmp, 64x64, кадров: 2\n"},
      {{"info", "gone.bmp", "strip3.bmp"}, 1, "Файл не найден: gone.bmp", "gone.bmp: missing\nstrip3.bmp: bmp"},
      {{"info", "junk.txt"}, 1, "junk.txt: " + failed, "junk.txt: unknown\n"},
      {{"split", "gone.bmp"}, 1, "Файл не найден: gone.bmp", ""},
      {{"split", "junk.txt"}, 1, "junk.txt: " + failed, ""},
      {{"split", "wide.bmp"}, 1, "wide.bmp: " + width, ""},
      {{"join", "out.bmp", "f1.bmp", "tall.bmp", "f2.bmp"}, 1, "32x32: tall.bmp (32x64)", ""},
      {{"join", "out.bmp", "f1.bmp", "gone.bmp", "junk.txt"}, 1, "Файл не найден: gone.bmp", ""},
      {{"join", "out.bmp", "f1.bmp", "junk.txt"}, 1, "32x32: junk.txt (0x0)", ""},
      {{"split", "eight.bmp"}, 1, "24-битным точечным рисунком:\neight.bmp\n", ""},
      {{"join", "out.bmp", "packed.bmp"}, 1, "битмапом 32x32: packed.bmp (32x32)", ""},
      {{"split", "strip3.bmp", "--name", "clash"},
       1,
       "ничего не записано:\n" + std::string(kHere) + "clash002.bmp\n",
       ""},
      {{"split", "strip3.bmp", "-o", "f1.bmp/sub"}, 1, "Не удалось создать папку: f1.bmp/sub", ""},
      {{"join", "existing.bmp", "f1.bmp"}, 1, "(заменить: --force): existing.bmp", ""},
      {{}, 2, "не задана команда", ""},
      {{"frob", "strip3.bmp"}, 2, "неизвестная команда frob", ""},
      {{"info"}, 2, "Справка: kesmar-strip --help", ""},
      {{"info", "--force", "strip3.bmp"}, 2, "неизвестный ключ --force", ""},
      {{"split"}, 2, "не задана текстура", ""},
      {{"split", "strip3.bmp", "wide.bmp"}, 2, "одну текстуру", ""},
      {{"split", "strip3.bmp", "-o"}, 2, "после -o нужна папка", ""},
      {{"split", "strip3.bmp", "--name="}, 2, "пустое имя", ""},
      {{"split", "strip3.bmp", "--bogus"}, 2, "неизвестный ключ --bogus", ""},
      {{"join"}, 2, "не задан выходной файл", ""},
      {{"join", "out.bmp"}, 2, "нет ни одного кадра", ""},
      {{"join", "out.png", "f1.bmp"}, 2, ".mmp, .dds или .bmp: out.png", ""},
      {{"join", "out.bmp", "-o", "x", "f1.bmp"}, 2, "неизвестный ключ -o", ""},
      {{"--help"}, 0, "", "kesmar-strip join ВЫХОД КАДР..."},
      {{"split", "--help"}, 0, "", "Коды выхода: 0"},
      {{"--version"}, 0, "", "kesmar-strip 0.1"},
  };
  const auto before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Outcome outcome = RunProgram(c.args);
    EXPECT_EQ(outcome.Code, c.code) << outcome.Err;
    EXPECT_NE(outcome.Err.find(c.err), std::string::npos) << outcome.Err;
    EXPECT_NE(outcome.Out.find(c.out), std::string::npos) << outcome.Out;
    if (c.code != 0 && c.args.value(0) != "info") {
      EXPECT_EQ(outcome.Out, "");
    }
    EXPECT_EQ(Snapshot(), before);
  }
}

// info names each desktop cursor kind by content, in the texture line's style: the sizes the
// file holds, its frames (and an .ani's steps), the hot spot the import takes and the timing.
TEST_F(StripToolTest, InfoNamesEachCursorKindWithItsSizesStepsHotSpotAndTiming) {
  using test::CursorBytes;
  const auto grey = [](int x, int top) { return 0xff000000u | static_cast<std::uint32_t>(x * 8 + top); };
  const auto clear = [](int, int) { return false; };
  const auto entry = [&](std::int32_t side, std::uint16_t hotX, std::uint16_t hotY) {
    return test::IconEntry{test::DibEntry(side, side, 32, {}, grey, clear), side, side, hotX, hotY};
  };
  const auto toQt = [](const CursorBytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
  };
  const CursorBytes frame = test::IconFile({entry(32, 5, 6)}, 2);
  const CursorBytes spin = test::AniFile({frame, frame}, {0, 1, 1, 0}, {3, 12, 6, 6}, 6);
  const auto image = [&](std::uint32_t nominal, std::uint32_t hot, std::uint32_t delay) {
    return test::XcursorImage{nominal, nominal, nominal, hot, hot + 1, delay, [](int x, int y) {
                                return 0xff000000u | static_cast<std::uint32_t>(x + y);
                              }};
  };
  WriteBytes("spin.ani", toQt(spin));
  WriteBytes("even.ani", toQt(test::AniFile({frame, frame, frame}, {}, {}, 6)));
  WriteBytes("two.cur", toQt(test::IconFile({entry(16, 1, 2), entry(48, 10, 20)}, 2)));
  WriteBytes("icon.ico", toQt(test::IconFile({entry(16, 0, 0), entry(32, 0, 0)}, 1)));
  // An X cursor needs no extension; the delays are those of the size the import takes.
  WriteBytes("arrow",
             toQt(test::XcursorFile({image(24, 2, 40), image(24, 2, 40), image(32, 3, 50), image(32, 3, 100)})));
  WriteBytes("still", toQt(test::XcursorFile({image(32, 7, 0)})));
  WriteBytes("cut.ani", toQt(CursorBytes(spin.begin(), spin.end() - 100)));
  WriteBitmap(*NoiseImage(32, 64, 8), "strip2.bmp");

  struct Case {
    QStringList args;
    int code;
    std::string out;  // the whole of standard output
    std::string err;  // a part of standard error
  };
  const Case cases[] = {
      {{"info", "spin.ani"},
       0,
       "spin.ani: ani, 32x32, кадров: 2, шагов: 4, горячая точка: 5,6, шаг: от 3/60 с до 12/60 с\n",
       ""},
      {{"info", "even.ani"}, 0, "even.ani: ani, 32x32, кадров: 3, шагов: 3, горячая точка: 5,6, шаг: 6/60 с\n", ""},
      // Of 16 and 48 the import takes 48, the size nearest above 32: its hot spot is told.
      {{"info", "two.cur"}, 0, "two.cur: cur, 16x16 48x48, кадров: 1, горячая точка: 10,20 (48x48)\n", ""},
      {{"info", "icon.ico"}, 0, "icon.ico: ico, 16x16 32x32, кадров: 1\n", ""},
      {{"info", "arrow"},
       0,
       "arrow: xcursor, 24x24 32x32, кадров: 2, горячая точка: 3,4 (32x32), задержка: от 50 мс до 100 мс\n",
       ""},
      {{"info", "still"}, 0, "still: xcursor, 32x32, кадров: 1, горячая точка: 7,8\n", ""},
      // A cursor its reader refuses: the kind alone, the reader's reason, exit 1, the rest still told.
      {{"info", "cut.ani", "strip2.bmp"},
       1,
       "cut.ani: ani\nstrip2.bmp: bmp, 32x64, кадров: 2\n",
       "Файл курсора не читается: cut.ani"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Outcome outcome = RunProgram(c.args);
    EXPECT_EQ(outcome.Code, c.code) << outcome.Err;
    EXPECT_EQ(outcome.Out, c.out);
    if (c.err.empty())
      EXPECT_EQ(outcome.Err, "");
    else
      EXPECT_NE(outcome.Err.find(c.err), std::string::npos) << outcome.Err;
  }
}

TEST_F(StripToolTest, ForceReplacesExactlyTheClashingFiles) {
  const auto strip = NoiseImage(32, 64, 7);
  WriteBitmap(*strip, "two.bmp");
  WriteBytes("x002.bmp", "old");
  WriteBytes("existing.bmp", "old");
  WriteBitmap(*NoiseImage(32, 32, 8), "f.bmp");

  const Outcome split = RunProgram({"split", "two.bmp", "--name", "x", "--force"});
  ASSERT_EQ(split.Code, 0) << split.Err;
  for (int k = 0; k < 2; ++k)
    EXPECT_TRUE(IsFrameOf(*ReadBmpFile(Path("x00" + std::to_string(k + 1) + ".bmp")).Image, *strip, k, 2));

  const Outcome join = RunProgram({"join", "--force", "existing.bmp", "f.bmp"});
  ASSERT_EQ(join.Code, 0) << join.Err;
  EXPECT_EQ(join.Err, "Saved existing.bmp\n");
  EXPECT_TRUE(IsTopOf(*ReadBmpFile(Path("existing.bmp")).Image, *ReadBmpFile(Path("f.bmp")).Image));
}

// Without --name and -o: the frames take the texture's name without folder and extension,
// and land in the current folder; non-Latin names pass through the command line intact.
TEST_F(StripToolTest, DefaultsAreTheTextureNameAndTheCurrentFolder) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath("in.dir"));
  WriteBitmap(*NoiseImage(32, 64, 9), "in.dir/курсор.old.bmp");
  const Outcome outcome = RunProgram({"split", "in.dir/курсор.old.bmp"});
  ASSERT_EQ(outcome.Code, 0) << outcome.Err;
  EXPECT_EQ(outcome.Out, "");
  EXPECT_EQ(outcome.Err, "Экспортировано 2 кадров %)\n");
  for (const char* name : {"курсор.old001.bmp", "курсор.old002.bmp"})
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path(name)))) << name;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("in.dir/курсор.old001.bmp"))));
}

// The program itself runs the converters that lie beside it, both ways.
TEST_F(StripToolTest, TheProgramUsesTheConvertersBesideIt) {
  ASSERT_TRUE(ConvertersBuilt()) << "the converter programs are not built in " << kBinDir;
  const auto frame = NoiseImage(32, 32, 13);
  WriteBitmap(*frame, "f.bmp");
  const Outcome join = RunProgram({"join", "c.MMP", "f.bmp"});
  ASSERT_EQ(join.Code, 0) << join.Err;
  EXPECT_EQ(join.Err, "Saved c.mmp\n");
  const Outcome split = RunProgram({"split", "c.mmp", "--name", "g"});
  ASSERT_EQ(split.Code, 0) << split.Err;
  EXPECT_TRUE(IsTopOf(*ReadBmpFile(Path("g001.bmp")).Image, *frame));
}

#ifndef _WIN32
// Only a command that meets a picture loads QtGui, from the module beside the program (the other
// commands start without it); without the module such a command fails aloud and the others work.
TEST_F(StripToolTest, OnlyPicturesLoadQtGuiFromTheModuleBesideTheProgram) {
  ASSERT_TRUE(ConvertersBuilt()) << "the converter programs are not built in " << kBinDir;
  QTemporaryDir copy;
  const auto place = [&](const char* name) {
    return QFile::copy(QString::fromStdString(kBinDir + name), QDir(copy.path()).filePath(name));
  };
  for (const char* program : {"kesmar-strip", "texconv.exe", "d3dref9.dll", "MMPS.exe"}) ASSERT_TRUE(place(program));
  WriteBitmap(*NoiseImage(32, 32, 3), "f.bmp");
  ASSERT_TRUE(WriteImageFile(Path("p.png"), *NoiseImage(32, 32, 4)));
  struct Case {
    bool module;
    QStringList args;
    int code;
    bool loadsQtGui;
    const char* message;
  };
  const Case cases[] = {
      {false, {"join", "c.mmp", "f.bmp"}, 0, false, ""},
      {false, {"info", "c.mmp"}, 0, false, ""},
      {false, {"join", "p.bmp", "p.png"}, 1, false, "не загружен модуль рисунков"},
      {true, {"info", "c.mmp"}, 0, false, ""},
      {true, {"split", "c.mmp", "--name", "g"}, 0, false, ""},
      {true, {"join", "p.bmp", "p.png"}, 0, true, ""},
      {true, {"sheet", "c.mmp", "s.png"}, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    if (c.module && !QFile::exists(QDir(copy.path()).filePath("kesmar-pictures.so")))
      ASSERT_TRUE(place("kesmar-pictures.so"));
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_DEBUG", "libs");
    process.setProcessEnvironment(env);
    process.start(QDir(copy.path()).filePath("kesmar-strip"), c.args);
    ASSERT_TRUE(process.waitForFinished(60'000));
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), c.code) << err;
    EXPECT_EQ(err.find("libQt6Gui.so") != std::string::npos, c.loadsQtGui);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  EXPECT_TRUE(IsTopOf(*ReadBmpFile(Path("p.bmp")).Image, *NoiseImage(32, 32, 4)));
  EXPECT_TRUE(IsTopOf(*ReadBmpFile(Path("g001.bmp")).Image, *NoiseImage(32, 32, 3)));
}
#endif

// A join whose converters are missing must say so, naming the file and the converter.
TEST_F(StripToolTest, JoinWithoutConvertersFailsAloud) {
  QTemporaryDir noTools;
  context_.Converters.ToolDir = noTools.path().toStdString() + "/";
  WriteBitmap(*NoiseImage(32, 32, 11), "f.bmp");
  for (const char* target : {"out.dds", "out.mmp"}) {
    SCOPED_TRACE(target);
    messages_.clear();
    EXPECT_EQ(Run({"join", Path(target), Path("f.bmp")}), kExitFailed);
    EXPECT_NE(messages_.find("Не удалось сохранить файл:\n" + Path(target)), std::string::npos) << messages_;
    EXPECT_NE(messages_.find("Не найдена программа-конвертер texconv.exe"), std::string::npos) << messages_;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path(target))));
  }
}

// ---------------------------------------------------------------------------------------

TEST_F(StripToolTest, FrameNumbersGrowPastThreeDigits) {
  constexpr int kFrames = 1001;
  const auto strip = NoiseImage(32, kFrames * 32, 12);
  WriteBitmap(*strip, "big.bmp");
  ASSERT_EQ(Run({"split", Path("big.bmp"), "-o", Path("out")}), kExitOk) << messages_;

  EXPECT_EQ(QDir(QString::fromStdString(Path("out"))).entryList(QDir::Files).size(), kFrames);
  const struct {
    const char* name;
    int k;
  } expected[] = {{"big001.bmp", 0}, {"big999.bmp", 998}, {"big1000.bmp", 999}, {"big1001.bmp", 1000}};
  for (const auto& e : expected)
    EXPECT_TRUE(IsFrameOf(*ReadBmpFile(Path(std::string("out/") + e.name)).Image, *strip, e.k, kFrames)) << e.name;

  // Joined back in numeric order, which a plain sort of the names would break (big1000 < big101).
  std::vector<std::string> join = {"join", Path("again.bmp")};
  for (int i = 1; i <= kFrames; ++i) join.push_back(Path("out/" + FrameFileName("big", i)));
  ASSERT_EQ(Run(join), kExitOk) << messages_;
  EXPECT_TRUE(IsTopOf(*ReadBmpFile(Path("again.bmp")).Image, *strip));
}

// ---------------------------------------------------------------------------------------
// Progress: only when asked for (a terminal) and only once the run has passed a second.

TEST(StripProgress, DrawnOnlyWhenEnabledAndPastTheQuietSecond) {
  using namespace std::chrono_literals;
  struct Case {
    bool enabled;
    std::chrono::milliseconds startedAgo;
    std::string meter;       // what the meter leaves on standard error
    std::string conversion;  // what a converter's wait of 1.25 s leaves there
  };
  const Case cases[] = {
      {false, 5s, "", ""},
      {true, 0ms, "", ""},
      {true, 5s, "\rcut: 3 / 3\n", "\rc.dds: 1,2 с\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.enabled) + " " + std::to_string(c.startedAgo.count()));
    const auto start = std::chrono::steady_clock::now() - c.startedAgo;
    std::ostringstream captured;
    std::streambuf* const old = std::cerr.rdbuf(captured.rdbuf());
    {
      ProgressMeter meter("cut", 3, c.enabled, start);
      meter.Update(3);
    }
    const std::string meter = captured.str();
    captured.str("");
    {
      ConversionProgress progress("c.dds", c.enabled, start);
      EXPECT_FALSE(progress.OnWaiting(1250ms));
      progress.OnFinished();
    }
    const std::string conversion = captured.str();
    std::cerr.rdbuf(old);
    EXPECT_EQ(meter, c.meter);
    EXPECT_EQ(conversion, c.conversion);
  }
}

// An animated GIF gives all its frames, to join as frames and to unsheet as a sheet.
TEST_F(SheetToolTest, AnimatedGifsGiveEveryFrame) {
  Magick({"-size", "32x32", "xc:red", "xc:lime", "xc:blue", "-set", "delay", "10", Q("three.gif")});
  WriteBitmap(CBitMap(32, 32, PixelColor{9, 9, 9}), "grey.bmp");
  ASSERT_EQ(Run({"join", Path("joined.bmp"), Path("grey.bmp"), Path("three.gif")}), kExitOk) << messages_;
  ASSERT_EQ(Run({"unsheet", Path("three.gif"), Path("unsheeted.bmp")}), kExitOk) << messages_;
  const std::vector<PixelColor> colours = {{9, 9, 9}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (const auto& [name, first] : {std::pair<std::string, std::size_t>{"joined.bmp", 0}, {"unsheeted.bmp", 1}}) {
    SCOPED_TRACE(name);
    const auto strip = Load(name);
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->Height(), 32 * std::int32_t(colours.size() - first));
    const auto n = std::int32_t(colours.size() - first);  // rows of the frames interleaved
    for (std::size_t k = first; k < colours.size(); ++k)
      EXPECT_EQ(TopDown(*strip, 5, n * 5 + std::int32_t(k - first)), colours[k]) << k;
  }
}

// What a texture that cannot be read is, said by every command that reads one.
TEST_F(StripToolTest, FilesThatAreNoTextureSayWhatTheyAre) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("folder.bmp"))));
  WriteBytes("empty.bmp", "");
  WriteBytes("words.mmp", "just words");
  struct Case {
    std::string name;
    std::string told;
  };
  std::vector<Case> cases = {
      {"gone.bmp", "Файл не найден: " + Path("gone.bmp")},
      {"folder.bmp", "Не удаётся прочитать файл " + Path("folder.bmp") + ": это папка, а не файл"},
      {"empty.bmp", Path("empty.bmp") + ": файл пуст"},
      {"words.mmp", Path("words.mmp") + ": это не текстура (по содержимому не битмап, не .dds и не .mmp)"},
  };
#ifndef _WIN32
  ASSERT_EQ(mkfifo(Path("pipe.bmp").c_str(), 0600), 0);
  cases.push_back({"pipe.bmp", "Не удаётся прочитать файл " + Path("pipe.bmp") + ": это канал (FIFO), а не файл"});
#endif
  for (const Case& c : cases) {
    for (const std::string command : {"info", "split", "sheet"}) {
      SCOPED_TRACE(c.name + " " + command);
      messages_.clear();
      std::vector<std::string> args = {command, Path(c.name)};
      if (command == "split") args.insert(args.end(), {"-o", Path("out")});
      if (command == "sheet") args.push_back(Path("out.png"));
      EXPECT_EQ(Run(args), kExitFailed);
      EXPECT_NE(messages_.find(c.told), std::string::npos) << messages_;
    }
  }
}

// Split tells the rows below the last frame that no frame holds, as Open does.
TEST_F(StripToolTest, SplitTellsTheRowsLeftOut) {
  WriteBitmap(*NoiseImage(32, 2 * 32 + 7, 4), "tall.bmp");
  ASSERT_EQ(Run({"split", Path("tall.bmp"), "-o", Path("out")}), kExitOk);
  EXPECT_NE(messages_.find(Path("tall.bmp") + ": " + LeftoverRowsText(71, 7)), std::string::npos) << messages_;
  EXPECT_EQ(LeftoverRowsText(71, 7), "Высота картинки (71) не кратна 32: нижние 7 строк не вошли ни в один кадр.");
}

// A header that claims more than its file holds is an error, and the message says so.
TEST_F(StripToolTest, InfoOfAHeaderClaimingMoreThanTheFileHoldsFails) {
  QByteArray file(60, '\0');
  file[0] = 'B';
  file[1] = 'M';
  const auto put32 = [&file](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) file[at + i] = char(v >> (8 * i));
  };
  put32(10, 54);
  put32(14, 40);
  put32(18, 32);
  put32(22, 0x7fffffff);
  file[26] = 1;
  file[28] = 24;
  WriteBytes("claim.bmp", file);
  EXPECT_EQ(Run({"info", Path("claim.bmp")}), kExitFailed);
  EXPECT_NE(messages_.find("заголовок обещает 32 x 2147483647 пикселей, а в файле (60 байт) их нет"), std::string::npos)
      << messages_;
}

// A sparse bitmap of 4 GiB whose header is sound: info reads the header, not the 4 GiB.
TEST_F(StripToolTest, InfoOfAHugeSparseBitmapReadsOnlyItsHeader) {
  const std::uint32_t rows = 44'739'232;  // 96 bytes a row: 4 GiB and a little less
  QByteArray head(54, '\0');
  head[0] = 'B';
  head[1] = 'M';
  const auto put32 = [&head](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) head[at + i] = char(v >> (8 * i));
  };
  put32(10, 54);
  put32(14, 40);
  put32(18, 32);
  put32(22, rows);
  head[26] = 1;
  head[28] = 24;
  WriteBytes("sparse.bmp", head);
  std::filesystem::resize_file(PathFromUtf8(Path("sparse.bmp")), 54 + std::uint64_t{96} * rows);
  std::ostringstream out;
  context_.Out = &out;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run({"info", Path("sparse.bmp")}), kExitOk) << messages_;
  EXPECT_EQ(out.str(), Path("sparse.bmp") + ": bmp, 32x44739232, кадров: 1398101\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the pixels were read";
}

}  // namespace
}  // namespace kesmar::strip
