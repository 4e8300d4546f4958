// Picture files: frames read from PNG and other formats as ImageMagick sees them laid on black,
// sheets of every layout both ways, and animated GIFs whose frames and delays ImageMagick reads.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "frames/sheet.h"
#include "image_magick.h"
#include "image/bitmap.h"
#include "texture/image_files.h"

namespace kesmar {
namespace {

using test::ImageMagick;

std::optional<QByteArray> Magick(const QStringList& args) {
  QProcess p;
  p.start(ImageMagick(), args);
  if (!p.waitForFinished(30'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return p.readAllStandardOutput();
}

// Rows from the top, red, green, blue.
std::vector<std::uint8_t> UprightRgb(const CBitMap& image) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const PixelColor c = image.GetPixel(x, image.Height() - 1 - y);
      rgb.insert(rgb.end(), {c.R, c.G, c.B});
    }
  }
  return rgb;
}

std::vector<std::uint8_t> Bytes(const std::optional<QByteArray>& b) {
  return b ? std::vector<std::uint8_t>(b->begin(), b->end()) : std::vector<std::uint8_t>{};
}

class ImageFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_FALSE(ImageMagick().isEmpty()) << "ImageMagick is needed for these tests";
  }
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  QString QPath(const std::string& name) const { return QString::fromStdString(Path(name)); }

  // What ImageMagick decodes from a file, each pixel laid on black by the rule the manual
  // gives (channel x alpha / 255, the fraction dropped), as rows of red, green, blue.
  std::vector<std::uint8_t> OnBlack(const std::string& name) {
    const std::vector<std::uint8_t> rgba = Bytes(Magick({QPath(name), "-depth", "8", "rgba:-"}));
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
      for (int c = 0; c < 3; ++c) rgb.push_back(static_cast<std::uint8_t>(rgba[i + c] * rgba[i + 3] / 255));
    return rgb;
  }
  // ImageMagick's own flattening on black; its rounding differs between its versions by one.
  std::vector<std::uint8_t> FlattenedByMagick(const std::string& name) {
    return Bytes(Magick({QPath(name), "-background", "black", "-alpha", "remove", "-depth", "8", "rgb:-"}));
  }
  static int LargestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
  }

  // A picture ImageMagick makes: a plasma of `size`, with `extra` options, written as `target`.
  void Make(const QString& size, const QStringList& extra, const QString& target) {
    QStringList args{"-size", size, "-seed", "3", "plasma:red-blue"};
    args << extra << target;
    ASSERT_TRUE(Magick(args)) << target.toStdString();
  }

  QTemporaryDir dir_;
};

TEST_F(ImageFilesTest, FramesOfEveryKindMatchWhatImageMagickReadsOnBlack) {
  struct Case {
    std::string name;
    QStringList options;
    QString format;
  };
  const QStringList alphaRamp{"-alpha", "set", "-channel", "A", "-fx", "(i+j)/62", "+channel"};
  const Case cases[] = {
      {"opaque.png", {"-alpha", "off"}, "PNG24:"},
      {"alpha.png", alphaRamp, "PNG32:"},
      {"palette.png", {"-alpha", "off", "-colors", "16"}, "PNG8:"},
      {"grey.png", {"-alpha", "off", "-colorspace", "Gray", "-depth", "8"}, "PNG:"},
      {"half-clear.png", {"-alpha", "set", "-channel", "A", "-fx", "i<16?0:1", "+channel"}, "PNG32:"},
      {"no-extension", alphaRamp, "PNG32:"},
      {"bitmap32.bmp", alphaRamp, "BMP:"},  // a 32-bit bitmap is refused, as every non-24-bit bitmap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make("32x32", c.options, c.format + QPath(c.name));
    const ImageFileRead read = ReadImageFile(Path(c.name));
    if (c.name.ends_with(".bmp")) {
      EXPECT_EQ(read.Image, nullptr);
      EXPECT_NE(read.Reason.find("24-битным"), std::string::npos) << read.Reason;
      continue;
    }
    ASSERT_NE(read.Image, nullptr) << read.Reason;
    EXPECT_EQ(read.Image->Width(), 32);
    EXPECT_EQ(read.Image->Height(), 32);
    EXPECT_EQ(UprightRgb(*read.Image), OnBlack(c.name));
    EXPECT_LE(LargestDifference(UprightRgb(*read.Image), FlattenedByMagick(c.name)), 1);
  }
}

TEST_F(ImageFilesTest, BitmapsStillGoThroughOurReader) {
  Make("32x32", {"-alpha", "off", "-type", "TrueColor", "-compress", "None"}, "BMP3:" + QPath("plain.bmp"));
  const ImageFileRead read = ReadImageFile(Path("plain.bmp"));
  ASSERT_NE(read.Image, nullptr);
  EXPECT_EQ(read.Image->BitCount(), 24);  // only our reader keeps the header's bit count
  EXPECT_EQ(UprightRgb(*read.Image), OnBlack("plain.bmp"));

  QFile junk(QPath("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("\x89PNG garbage");
  junk.close();
  for (const auto& [name, cause] :
       {std::pair<std::string, std::string>{"junk.png", ""}, {"missing.png", "\nфайла нет"}}) {
    const ImageFileRead bad = ReadImageFile(Path(name));
    EXPECT_EQ(bad.Image, nullptr);
    EXPECT_EQ(bad.Reason, kMsgNotAPicture + Path(name) + cause);
  }
}

TEST_F(ImageFilesTest, WrittenPicturesAreWhatImageMagickReads) {
  Make("32x32", {"-alpha", "off"}, "PNG24:" + QPath("source.png"));
  const auto frame = ReadImageFile(Path("source.png")).Image;
  ASSERT_NE(frame, nullptr);
  struct Case {
    std::string name, magickFormat;
  };
  for (const Case& c :
       {Case{"out.png", "PNG"}, Case{"OUT.PNG", "PNG"}, Case{"out.bmp", "BMP3"}, Case{"out.img", "BMP3"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteImageFile(Path(c.name), *frame));
    EXPECT_EQ(Magick({"-format", "%m", QPath(c.name) + "[0]", "info:"}).value_or("").toStdString(), c.magickFormat);
    EXPECT_EQ(OnBlack(c.name), UprightRgb(*frame));
  }
  EXPECT_FALSE(WriteImageFile(Path("nowhere/out.png"), *frame));
}

TEST_F(ImageFilesTest, SheetsOfEveryLayoutBothWays) {
  // Six frames, each cut by ImageMagick from a plasma; ImageMagick lays them out.
  Make("32x192", {"-alpha", "off"}, "PNG24:" + QPath("six.png"));
  QStringList cells;
  for (int k = 0; k < 6; ++k) {
    const QString cell = QPath("cell" + std::to_string(k) + ".png");
    ASSERT_TRUE(Magick({QPath("six.png"), "-crop", QString("32x32+0+%1").arg(32 * k), "+repage", "PNG24:" + cell}));
    cells << cell;
  }
  std::vector<std::vector<std::uint8_t>> expected;
  for (int k = 0; k < 6; ++k) expected.push_back(OnBlack("cell" + std::to_string(k) + ".png"));

  struct Case {
    std::string name;
    QStringList layout;  // ImageMagick's arguments after the cells
    SheetLayout guess;
  };
  const Case cases[] = {
      {"vertical.png", {"-append"}, SheetLayout::Vertical},
      {"horizontal.png", {"+append"}, SheetLayout::Horizontal},
      {"grid.png",
       {"-delete", "3-5", "+append", "(", cells[3], cells[4], cells[5], "+append", ")", "-append"},
       SheetLayout::Grid},
      {"vertical.bmp", {"-append", "-type", "TrueColor", "-compress", "None"}, SheetLayout::Vertical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList args = cells;
    args << c.layout << (c.name.ends_with(".bmp") ? "BMP3:" : "PNG24:") + QPath(c.name);
    ASSERT_TRUE(Magick(args));
    const auto sheet = ReadImageFile(Path(c.name)).Image;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(GuessSheetLayout(sheet->Width(), sheet->Height()), c.guess);
    const auto frames = CutSheet(*sheet, c.guess);
    ASSERT_EQ(frames.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(UprightRgb(*frames[k]), expected[k]) << "frame " << k;
  }

  // Written sheets: ImageMagick crops each cell back out of them.
  const auto frames = CutSheet(*ReadImageFile(Path("vertical.png")).Image, SheetLayout::Vertical);
  std::vector<const CBitMap*> lent;
  for (const auto& f : frames) lent.push_back(f.get());
  for (const std::string name : {"out-v.png", "out-h.png", "out-v.bmp", "out-h.bmp"}) {
    SCOPED_TRACE(name);
    const bool vertical = name.find("-v") != std::string::npos;
    ASSERT_TRUE(
        WriteImageFile(Path(name), *BuildSheet(lent, vertical ? SheetLayout::Vertical : SheetLayout::Horizontal)));
    for (int k = 0; k < 6; ++k) {
      const QString crop = vertical ? QString("32x32+0+%1").arg(32 * k) : QString("32x32+%1+0").arg(32 * k);
      EXPECT_EQ(Bytes(Magick({QPath(name), "-crop", crop, "+repage", "-depth", "8", "rgb:-"})), expected[k]) << k;
    }
  }
}

TEST_F(ImageFilesTest, AnimatedGifFramesAndDelaysAsImageMagickReadsThem) {
  // Few colours stay exact; a frame of 1024 colours is reduced, but stays close.
  std::vector<std::unique_ptr<CBitMap>> frames;
  for (int k = 0; k < 4; ++k) {
    auto frame = std::make_unique<CBitMap>(32, 32, PixelColor{});
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        frame->SetPixel(x, y, PixelColor{std::uint8_t(k * 60), std::uint8_t((x / 8) * 50), std::uint8_t((y / 8) * 50)});
    frames.push_back(std::move(frame));
  }
  auto rich = std::make_unique<CBitMap>(32, 32, PixelColor{});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      rich->SetPixel(x, y, PixelColor{std::uint8_t(x * 8), std::uint8_t(y * 8), std::uint8_t((x ^ y) * 8)});
  std::vector<const CBitMap*> lent;
  for (const auto& f : frames) lent.push_back(f.get());

  struct Case {
    double fps;
    std::string delays;
  };
  for (const Case& c : {Case{10, "10,10,10,10,"}, Case{4, "25,25,25,25,"}, Case{60, "2,2,2,2,"}}) {
    SCOPED_TRACE(c.fps);
    ASSERT_TRUE(WriteAnimatedGif(Path("anim.gif"), lent, c.fps));
    EXPECT_EQ(Magick({QPath("anim.gif"), "-format", "%T,", "info:"}).value_or("").toStdString(), c.delays);
  }
  EXPECT_NE(Magick({"-verbose", QPath("anim.gif"), "info:"}).value_or("").indexOf("Iterations: 0"), -1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Bytes(Magick({QPath("anim.gif") + QString("[%1]").arg(k), "-depth", "8", "rgb:-"})),
              UprightRgb(*frames[k]))
        << "frame " << k;
  }

  lent.push_back(rich.get());
  ASSERT_TRUE(WriteAnimatedGif(Path("rich.gif"), lent, 10));
  const auto back = Bytes(Magick({QPath("rich.gif") + "[4]", "-depth", "8", "rgb:-"}));
  const auto want = UprightRgb(*rich);
  ASSERT_EQ(back.size(), want.size());
  int worst = 0;
  for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(int(back[i]) - int(want[i])));
  EXPECT_LE(worst, 48);

  EXPECT_FALSE(WriteAnimatedGif(Path("none.gif"), {}, 10));
  EXPECT_FALSE(QFile::exists(QPath("none.gif")));

  // The slowest speed the format's 16-bit delay holds, and no slower.
  lent.pop_back();
  ASSERT_TRUE(WriteAnimatedGif(Path("slow.gif"), lent, kMinGifFramesPerSecond));
  EXPECT_EQ(Magick({QPath("slow.gif"), "-format", "%T,", "info:"}).value_or("").toStdString(),
            "65535,65535,65535,65535,");
  EXPECT_EQ(GifDelayOf(kMinGifFramesPerSecond), 65535);
  EXPECT_EQ(GifDelayOf(0.001), 65535) << "never wraps around 16 bits";
  const WriteOutcome slower = WriteAnimatedGif(Path("slower.gif"), lent, 0.001);
  EXPECT_FALSE(slower.Ok);
  EXPECT_EQ(slower.Reason, kMsgGifSpeed);
  EXPECT_FALSE(QFile::exists(QPath("slower.gif")));
}

// Each failure of the writers comes with its reason, for the commands to show after the name.
TEST_F(ImageFilesTest, WritersSayWhyNothingWasWritten) {
  const CBitMap blank;  // no pixels
  const CBitMap frame(32, 32, PixelColor{1, 2, 3});
  const CBitMap wide(64, 32, PixelColor{1, 2, 3});
  struct Case {
    const char* name;
    WriteOutcome outcome;
    const char* reason;
  };
  const Case cases[] = {
      {"png without pixels", WriteImageFile(Path("a.png"), blank), "Нет картинки для записи."},
      {"bmp without pixels", WriteImageFile(Path("a.bmp"), blank), "Нет картинки для записи."},
      {"png in a missing folder", WriteImageFile(Path("no/a.png"), frame), "Папка не найдена."},
      {"gif of no frames", WriteAnimatedGif(Path("a.gif"), {}, 10), "Нет ни одного кадра."},
      {"gif of frames of two sizes", WriteAnimatedGif(Path("a.gif"), {&frame, &wide}, 10), "Кадры разного размера."},
      {"gif in a missing folder", WriteAnimatedGif(Path("no/a.gif"), {&frame}, 10), "Папка не найдена."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.outcome.Ok);
    EXPECT_EQ(c.outcome.Reason, c.reason);
  }
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A PNG, JPEG or GIF cut short is refused with its cause, never filled up with made-up
// pixels; the whole file reads.
TEST_F(ImageFilesTest, PicturesCutShortAreRefused) {
  Make("64x64", {"-alpha", "off"}, QPath("whole.png"));
  Make("64x64", {"-alpha", "off"}, QPath("whole.jpg"));
  ASSERT_TRUE(Magick({"-size", "5700x5700", "xc:gray", "-strip", "-quality", "1", QPath("huge.jpg")}));
  ASSERT_TRUE(Magick({"-size", "32x32", "xc:red", "xc:lime", "xc:blue", "-set", "delay", "10", QPath("whole.gif")}));
  const auto cut = [&](const std::string& from, const std::string& to, qint64 size) {
    QFile in(QPath(from));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QFile out(QPath(to));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(size < 0 ? bytes.size() + size : size));
  };
  cut("huge.jpg", "huge-cut.jpg", 300);  // declares 5700 x 5700, holds the start of its scan
  cut("whole.jpg", "cut.jpg", -40);
  cut("whole.png", "cut.png", -20);  // the last data chunk whole, no end chunk
  cut("whole.png", "cut-in-data.png", -200);
  cut("whole.gif", "cut.gif", -30);
  cut("whole.gif", "no-trailer.gif", -1);
  for (const std::string name :
       {"huge-cut.jpg", "cut.jpg", "cut.png", "cut-in-data.png", "cut.gif", "no-trailer.gif"}) {
    SCOPED_TRACE(name);
    const ImageFileRead read = ReadImageFile(Path(name));
    EXPECT_EQ(read.Image, nullptr);
    EXPECT_EQ(read.Reason, kMsgNotAPicture + Path(name) + "\nфайл обрезан: он кончается раньше, чем рисунок");
    EXPECT_TRUE(ReadImagePictures(Path(name)).Images.empty());
    EXPECT_FALSE(ReadFramePicture(Path(name)).Image->HasPixels());
  }
  for (const std::string name : {"whole.png", "whole.jpg", "whole.gif"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(ReadImageFile(Path(name)).Image, nullptr);
  }
}

// An animated GIF gives every frame: as frames each one, as a sheet one below the other.
TEST_F(ImageFilesTest, AnimatedGifsGiveEveryFrame) {
  ASSERT_TRUE(Magick({"-size", "32x32", "xc:red", "xc:lime", "xc:blue", "-set", "delay", "10", QPath("three.gif")}));
  const std::vector<PixelColor> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const ImageFilePictures pictures = ReadImagePictures(Path("three.gif"));
  ASSERT_EQ(pictures.Images.size(), 3u) << pictures.Reason;
  EXPECT_EQ(PictureCountOf(Path("three.gif")), 3);
  const std::vector<ReadOutcome> frames = ReadFramePictures(Path("three.gif"));
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pictures.Images[i]->GetPixel(5, 5), colours[i]) << i;
    EXPECT_EQ(frames[i].Image->Width(), 32);
    EXPECT_EQ(frames[i].Image->GetPixel(5, 5), colours[i]) << i;
  }
  const ImageFileRead sheet = ReadImageFile(Path("three.gif"));
  ASSERT_NE(sheet.Image, nullptr) << sheet.Reason;
  EXPECT_EQ(sheet.Image->Width(), 32);
  ASSERT_EQ(sheet.Image->Height(), 96);
  const auto cells = CutSheet(*sheet.Image, GuessSheetLayout(32, 96), 10);
  ASSERT_EQ(cells.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(cells[i]->GetPixel(5, 5), colours[i]) << i;
  // A picture of one frame is still one.
  Make("32x32", {"-alpha", "off"}, QPath("one.gif"));
  EXPECT_EQ(ReadImagePictures(Path("one.gif")).Images.size(), 1u);
  EXPECT_EQ(ReadFramePictures(Path("one.gif")).size(), 1u);
}

// Never replacing: a file already there (or one that appears before the result is placed) is
// kept and the outcome says it existed; replacing writes over it.
TEST_F(ImageFilesTest, NeverReplacingKeepsAFileThereAndSaysSo) {
  CBitMap frame(32, 32, PixelColor{10, 20, 30});
  const std::vector<const CBitMap*> frames = {&frame};
  for (const std::string name : {"taken.png", "taken.bmp", "taken.gif"}) {
    SCOPED_TRACE(name);
    QFile old(QPath(name));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const auto write = [&](Overwrite mode) {
      return PictureKindOf(name) == PictureKind::Gif ? WriteAnimatedGif(Path(name), frames, 10, mode)
                                                     : WriteImageFile(Path(name), frame, mode);
    };
    const WriteOutcome kept = write(Overwrite::Never);
    EXPECT_FALSE(kept.Ok);
    EXPECT_TRUE(kept.Existed);
    QFile back(QPath(name));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("old"));
    back.close();
    EXPECT_TRUE(write(Overwrite::Replace).Ok);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_NE(back.readAll(), QByteArray("old"));
    back.close();  // Windows removes no file that is still open
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary left";
    QFile::remove(QPath(name));
  }
}

}  // namespace
}  // namespace kesmar
