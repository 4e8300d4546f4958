// Frames on the clipboard: Kesmar's own type gives the frames back exactly, the PNG beside it is
// the frame or a vertical sheet, and pictures from other programs are cut by the sheet rules.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMimeData>

#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "texture/frame_clipboard.h"

namespace kesmar {
namespace {

// A frame whose every pixel tells its frame, column and row apart.
std::unique_ptr<CBitMap> Patterned(int seed) {
  auto frame = std::make_unique<CBitMap>(32, 32, PixelColor{});
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      frame->SetPixel(x, y, PixelColor{std::uint8_t(seed * 40 + x), std::uint8_t(y * 7), std::uint8_t(x ^ y ^ seed)});
    }
  }
  return frame;
}

std::vector<std::uint8_t> Bytes(const CBitMap& image) { return {image.Pixels(), image.Pixels() + image.PixelBytes()}; }

// The upright pixel at (x, y) of a picture, as an opaque colour.
PixelColor At(const CBitMap& image, int x, int y) { return image.GetPixel(x, image.Height() - 1 - y); }

QImage PictureOfCells(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x / 32) * 50, (y / 32) * 50, (x + y) % 256));
  }
  return image;
}

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST(FrameClipboardTest, OwnFramesComeBackExactlyAndThePngShowsThem) {
  for (const int count : {1, 3}) {
    SCOPED_TRACE(count);
    std::vector<std::unique_ptr<CBitMap>> frames;
    std::vector<const CBitMap*> given;
    for (int i = 0; i < count; ++i) {
      frames.push_back(Patterned(i + 1));
      given.push_back(frames.back().get());
    }
    const std::unique_ptr<QMimeData> mime = FramesToMime(given);
    ASSERT_TRUE(mime->hasFormat(kFramesMimeType));
    const PastedFrames pasted = FramesFromMime(mime.get());
    EXPECT_EQ(pasted.Reason, "");
    ASSERT_EQ(pasted.Frames.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(Bytes(*pasted.Frames[i]), Bytes(*frames[i])) << "frame " << i + 1;

    // What another program reads: one frame as it is, several as a vertical sheet.
    QImage png;
    ASSERT_TRUE(png.loadFromData(mime->data("image/png"), "PNG"));
    ASSERT_EQ(png.size(), QSize(32, 32 * count));
    for (int i = 0; i < count; ++i) {
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 0}, std::pair{5, 17}, std::pair{31, 31}}) {
        const PixelColor c = At(*frames[i], x, y);
        EXPECT_EQ(png.pixel(x, 32 * i + y), qRgb(c.R, c.G, c.B)) << "frame " << i + 1 << " at " << x << "," << y;
      }
    }
  }
}

// Another program puts only a picture there, as image data or as PNG bytes.
TEST(FrameClipboardTest, PicturesFromOtherProgramsAreCutByTheSheetRules) {
  struct Case {
    int width, height;
    int frames;                // 0: refused
    std::vector<QPoint> tops;  // the top-left pixel of each frame in the picture
  };
  const Case cases[] = {
      {32, 32, 1, {{0, 0}}},
      {32, 96, 3, {{0, 0}, {0, 32}, {0, 64}}},
      {96, 32, 3, {{0, 0}, {32, 0}, {64, 0}}},
      {64, 64, 4, {{0, 0}, {32, 0}, {0, 32}, {32, 32}}},
      {40, 40, 0, {}},
      {32, 40, 0, {}},
  };
  for (const bool asPng : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (asPng ? " as PNG bytes" : ""));
      const QImage picture = PictureOfCells(c.width, c.height);
      QMimeData mime;
      if (asPng) {
        mime.setData("image/png", Png(picture));
      } else {
        mime.setImageData(picture);
      }
      const PastedFrames pasted = FramesFromMime(&mime);
      if (c.frames == 0) {
        EXPECT_TRUE(pasted.Frames.empty());
        EXPECT_EQ(pasted.Reason,
                  "Рисунок из буфера обмена размером " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                      " не вставлен: кадр - это рисунок 32x32, лист кадров - со сторонами, кратными 32.");
        continue;
      }
      EXPECT_EQ(pasted.Reason, "");
      ASSERT_EQ(pasted.Frames.size(), std::size_t(c.frames));
      for (int i = 0; i < c.frames; ++i) {
        const CBitMap& frame = *pasted.Frames[i];
        ASSERT_EQ(frame.Width(), 32);
        ASSERT_EQ(frame.Height(), 32);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 31}, std::pair{3, 29}}) {
          const QRgb want = picture.pixel(c.tops[i].x() + x, c.tops[i].y() + y);
          EXPECT_EQ(At(frame, x, y),
                    (PixelColor{std::uint8_t(qRed(want)), std::uint8_t(qGreen(want)), std::uint8_t(qBlue(want))}))
              << "frame " << i + 1 << " at " << x << "," << y;
        }
      }
    }
  }
}

// A paste into one frame: Kesmar's own single frame exactly, a 32 x 32 picture, nothing else.
TEST(FrameClipboardTest, OnePictureForAFrameIsOwnOneFrameOrA32x32Picture) {
  auto one = Patterned(1), two = Patterned(2);
  const std::unique_ptr<QMimeData> own = FramesToMime({one.get()});
  const std::unique_ptr<QMimeData> ownTwo = FramesToMime({one.get(), two.get()});
  QMimeData square, squarePng, sheet, odd, text;
  square.setImageData(PictureOfCells(32, 32));
  squarePng.setData("image/png", Png(PictureOfCells(32, 32)));
  sheet.setImageData(PictureOfCells(32, 96));
  odd.setImageData(PictureOfCells(40, 40));
  text.setText("32x32");
  auto refused = [](const std::string& size) {
    return "Рисунок из буфера обмена размером " + size + " не вставлен в кадр: кадр - это рисунок 32x32.";
  };
  const struct {
    const char* name;
    const QMimeData* mime;
    const CBitMap* exact;  // the frame given back exactly, if any
    bool taken;
    std::string reason;
  } cases[] = {
      {"own frame", own.get(), one.get(), true, ""},
      {"picture", &square, nullptr, true, ""},
      {"PNG bytes", &squarePng, nullptr, true, ""},
      {"own two frames", ownTwo.get(), nullptr, false, refused("32x64")},
      {"sheet", &sheet, nullptr, false, refused("32x96")},
      {"other size", &odd, nullptr, false, refused("40x40")},
      {"text", &text, nullptr, false, "В буфере обмена нет рисунка."},
      {"nothing", nullptr, nullptr, false, "В буфере обмена нет рисунка."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PastedFrames pasted = FramePictureFromMime(c.mime);
    EXPECT_EQ(pasted.Reason, c.reason);
    ASSERT_EQ(pasted.Frames.size(), c.taken ? 1u : 0u);
    if (!c.taken) continue;
    const CBitMap& frame = *pasted.Frames[0];
    ASSERT_EQ(frame.Width(), 32);
    ASSERT_EQ(frame.Height(), 32);
    if (c.exact != nullptr) {
      EXPECT_EQ(Bytes(frame), Bytes(*c.exact));
    } else {
      EXPECT_EQ(At(frame, 31, 30), (PixelColor{0, 0, 61}));
    }
  }
}

TEST(FrameClipboardTest, ATransparentPixelIsLaidOnBlack) {
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(qRgba(0, 0, 0, 0));
  picture.setPixel(4, 2, qRgba(200, 100, 50, 128));
  picture.setPixel(5, 2, qRgba(10, 20, 30, 255));
  QMimeData mime;
  mime.setImageData(picture);
  const PastedFrames pasted = FramesFromMime(&mime);
  ASSERT_EQ(pasted.Frames.size(), 1u);
  EXPECT_EQ(At(*pasted.Frames[0], 4, 2), (PixelColor{100, 50, 25}));
  EXPECT_EQ(At(*pasted.Frames[0], 5, 2), (PixelColor{10, 20, 30}));
  EXPECT_EQ(At(*pasted.Frames[0], 0, 0), (PixelColor{0, 0, 0}));
}

TEST(FrameClipboardTest, ADamagedOwnTypeFallsBackToThePictureAndNothingIsRefusedSilently) {
  auto frame = Patterned(2);
  const std::unique_ptr<QMimeData> mime = FramesToMime({frame.get()});
  QByteArray own = mime->data(kFramesMimeType);
  for (const QByteArray& damaged : {own.left(own.size() - 1), own + "x", QByteArray("KSMF\xff\xff\xff\xff"),
                                    QByteArray("KSMF\0\0\0\0", 8), QByteArray("junk")}) {
    QMimeData copy;
    copy.setData("image/png", mime->data("image/png"));
    copy.setData(kFramesMimeType, damaged);
    const PastedFrames pasted = FramesFromMime(&copy);
    ASSERT_EQ(pasted.Frames.size(), 1u);
    EXPECT_EQ(Bytes(*pasted.Frames[0]), Bytes(*frame));
  }
  QMimeData text;
  text.setText("32x32");
  for (const QMimeData* nothing : {static_cast<const QMimeData*>(nullptr), static_cast<const QMimeData*>(&text)}) {
    const PastedFrames pasted = FramesFromMime(nothing);
    EXPECT_TRUE(pasted.Frames.empty());
    EXPECT_EQ(pasted.Reason, "В буфере обмена нет рисунка.");
  }
}

}  // namespace
}  // namespace kesmar
