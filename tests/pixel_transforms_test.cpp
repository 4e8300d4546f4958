// The frame transforms against ImageMagick's own: every pixel of a frame of noise, flipped,
// rotated and rolled by both.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <random>
#include <vector>

#include "image/bmp_codec.h"
#include "image/pixel_tools.h"
#include "image_magick.h"

namespace kesmar {
namespace {

// Rows from the top, red, green, blue.
QByteArray UprightRgb(const CBitMap& image) {
  QByteArray rgb;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const PixelColor c = ColorAt(image, {x, y});
      rgb.append(char(c.R)).append(char(c.G)).append(char(c.B));
    }
  }
  return rgb;
}

TEST(FrameTransforms, PixelForPixelAsImageMagick) {
  const QString magick = test::ImageMagick();
  ASSERT_FALSE(magick.isEmpty()) << "ImageMagick is needed for these tests";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  CBitMap frame(32, 32, PixelColor{});
  std::mt19937 random(42);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      Plot(frame, {x, y}, PixelColor{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())});
  const std::vector<std::uint8_t> file = EncodeBmp(frame);
  const QString source = dir.filePath("frame.bmp");
  {
    QFile out(source);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size())), qint64(file.size()));
  }
  struct Case {
    FrameTransform transform;
    QStringList args;
  };
  const Case cases[] = {
      {FrameTransform::FlipHorizontal, {"-flop"}},      {FrameTransform::FlipVertical, {"-flip"}},
      {FrameTransform::RotateRight, {"-rotate", "90"}}, {FrameTransform::RotateLeft, {"-rotate", "270"}},
      {FrameTransform::Rotate180, {"-rotate", "180"}},  {FrameTransform::ShiftRight, {"-roll", "+1+0"}},
      {FrameTransform::ShiftLeft, {"-roll", "-1+0"}},   {FrameTransform::ShiftDown, {"-roll", "+0+1"}},
      {FrameTransform::ShiftUp, {"-roll", "+0-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess p;
    p.start(magick, QStringList{source} + c.args + QStringList{"-depth", "8", "rgb:-"});
    ASSERT_TRUE(p.waitForFinished(60'000));
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray theirs = p.readAllStandardOutput();
    ASSERT_EQ(theirs.size(), 32 * 32 * 3);
    EXPECT_TRUE(UprightRgb(*Transformed(frame, c.transform)) == theirs);
  }
}

}  // namespace
}  // namespace kesmar
