// Our desktop cursor files against the programs that really use them: libXcursor, xcursorgen
// and a Debian cursor theme, gdk-pixbuf's ANI and ICO loaders, ImageMagick.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image_magick.h"
#include "image/ani_codec.h"
#include "image/xcursor_codec.h"
#include "texture/cursor_files.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xcursor/Xcursor.h>
#undef None
#undef Bool
#undef Status

namespace kesmar {
namespace {

// A 32 x 32 frame with colours that change from pixel to pixel and black (left out by the
// default transparency) on its first row.
std::unique_ptr<CBitMap> Pattern(int seed) {
  auto f = std::make_unique<CBitMap>(32, 32, PixelColor{});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      f->SetPixel(x, y,
                  y == 31 ? PixelColor{}
                          : PixelColor{static_cast<std::uint8_t>(x * 8 + seed), static_cast<std::uint8_t>(y * 8 + 1),
                                       static_cast<std::uint8_t>(seed * 50 + x + y)});
  return f;
}

PixelColor FrameAt(const CBitMap& frame, int x, int top) { return frame.GetPixel(x, frame.Height() - 1 - top); }

PixelColor PictureAt(const CursorPicture& p, int x, int top) {
  const std::uint8_t* c = p.Rgb.data() + 3 * (static_cast<std::size_t>(top) * p.Width + x);
  return {c[0], c[1], c[2]};
}

// libXcursor's pixel: premultiplied ARGB, its colour channels the picture on black.
PixelColor OnBlack(XcursorPixel argb) {
  return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)};
}

// A straight RGBA pixel of a pixbuf, laid on black by our rule.
PixelColor PixbufOnBlack(GdkPixbuf* pixbuf, int x, int y) {
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * channels;
  const unsigned a = channels == 4 ? p[3] : 255;
  return {static_cast<std::uint8_t>(p[0] * a / 255), static_cast<std::uint8_t>(p[1] * a / 255),
          static_cast<std::uint8_t>(p[2] * a / 255)};
}

struct XcursorImagesDeleter {
  void operator()(XcursorImages* images) const { XcursorImagesDestroy(images); }
};
using Images = std::unique_ptr<XcursorImages, XcursorImagesDeleter>;

struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, GObjectDeleter>;

class CursorPeers : public testing::Test {
 protected:
  std::string Path(const char* name) const { return QDir(dir_.path()).filePath(name).toStdString(); }
  std::vector<const CBitMap*> Frames() const { return {a_.get(), b_.get(), c_.get()}; }

  QTemporaryDir dir_;
  std::unique_ptr<CBitMap> a_ = Pattern(1), b_ = Pattern(2), c_ = Pattern(3);
};

// The frame as a cursor shows it: transparent black stays black on black.
TEST_F(CursorPeers, LibXcursorReadsOurXcursorFileAtBothSizes) {
  CursorExportOptions options;
  options.HotX = 9;
  options.HotY = 17;
  options.FramesPerSecond = 8;
  const std::string file = Path("ours");
  ASSERT_TRUE(WriteDesktopCursor(file, CursorFileKind::Xcursor, Frames(), options, true));
  for (const int scale : {1, 2}) {
    const Images images(XcursorFilenameLoadImages(file.c_str(), 32 * scale));
    ASSERT_TRUE(images);
    ASSERT_EQ(images->nimage, 3);
    for (int i = 0; i < 3; ++i) {
      const XcursorImage* image = images->images[i];
      EXPECT_EQ(image->size, 32u * scale);
      ASSERT_EQ(image->width, 32u * scale);
      ASSERT_EQ(image->height, 32u * scale);
      EXPECT_EQ(image->xhot, 9u * scale);
      EXPECT_EQ(image->yhot, 17u * scale);
      EXPECT_EQ(image->delay, 125u);
      for (int y = 0; y < 32 * scale; ++y) {
        for (int x = 0; x < 32 * scale; ++x) {
          const XcursorPixel px = image->pixels[y * 32 * scale + x];
          const PixelColor want = FrameAt(*Frames()[i], x / scale, y / scale);
          // Opaque where the frame is not black, left out (all zero) where it is.
          ASSERT_EQ(px >> 24, want == PixelColor{} ? 0u : 255u) << x << "," << y;
          ASSERT_EQ(OnBlack(px), want);
        }
      }
    }
  }
}

// Every size of `file` as we read it equals libXcursor's images of that size.
void ExpectSameAsLibXcursor(const std::string& file) {
  const CursorReadOutcome ours = ReadDesktopCursor(file);
  ASSERT_TRUE(ours.Cursor) << ours.Reason;
  const std::vector<std::int32_t> sizes = CursorSizes(*ours.Cursor);
  ASSERT_FALSE(sizes.empty());
  for (const std::int32_t size : sizes) {
    const Images images(XcursorFilenameLoadImages(file.c_str(), size));
    ASSERT_TRUE(images);
    std::vector<const CursorPicture*> ofSize;
    for (const auto& frame : ours.Cursor->Frames)
      for (const CursorPicture& p : frame)
        if (p.Nominal == size) ofSize.push_back(&p);
    ASSERT_EQ(static_cast<int>(ofSize.size()), images->nimage) << file << " size " << size;
    for (int i = 0; i < images->nimage; ++i) {
      const XcursorImage* image = images->images[i];
      const CursorPicture& p = *ofSize[i];
      ASSERT_EQ(static_cast<XcursorDim>(p.Width), image->width);
      ASSERT_EQ(static_cast<XcursorDim>(p.Height), image->height);
      EXPECT_EQ(static_cast<XcursorDim>(p.HotX), std::min(image->xhot, image->width - 1));
      EXPECT_EQ(static_cast<XcursorDim>(p.HotY), std::min(image->yhot, image->height - 1));
      for (XcursorDim y = 0; y < image->height; ++y)
        for (XcursorDim x = 0; x < image->width; ++x)
          ASSERT_EQ(PictureAt(p, static_cast<int>(x), static_cast<int>(y)),
                    OnBlack(image->pixels[y * image->width + x]))
              << file << " size " << size << " image " << i << " at " << x << "," << y;
    }
    if (size == PickCursorSize(sizes)) {
      ASSERT_EQ(static_cast<int>(ours.Cursor->Steps.size()), images->nimage);
      for (int i = 0; i < images->nimage; ++i)
        EXPECT_DOUBLE_EQ(ours.Cursor->Steps[i].Seconds, images->images[i]->delay / 1000.0);
    }
  }
}

TEST_F(CursorPeers, XcursorgenFilesReadAsLibXcursorReadsThem) {
  // Three sizes, two frames each, with partly transparent pixels xcursorgen premultiplies.
  QString config;
  for (const int size : {24, 32, 48}) {
    for (int frame = 0; frame < 2; ++frame) {
      QImage png(size, size, QImage::Format_ARGB32);
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) png.setPixel(x, y, qRgba(x * 5 + frame * 60, y * 5, 200, (x + y * 3) % 256));
      const QString name = QStringLiteral("f%1_%2.png").arg(size).arg(frame);
      ASSERT_TRUE(png.save(QDir(dir_.path()).filePath(name)));
      config += QStringLiteral("%1 %2 %3 %4 %5\n").arg(size).arg(size / 3).arg(size / 2).arg(name).arg(40 + 30 * frame);
    }
  }
  QFile cfg(QDir(dir_.path()).filePath("cursor.cfg"));
  ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
  cfg.write(config.toUtf8());
  cfg.close();
  QProcess gen;
  gen.setWorkingDirectory(dir_.path());
  gen.start("xcursorgen", {"cursor.cfg", "made"});
  ASSERT_TRUE(gen.waitForFinished(30000)) << "xcursorgen (x11-apps) is part of the test set-up";
  ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
  ExpectSameAsLibXcursor(Path("made"));
  // The import takes 32 as it is, with its hot spot.
  const ImportedCursor imported = ImportDesktopCursor(Path("made"), {});
  ASSERT_EQ(imported.Frames.size(), 2u) << imported.Reason;
  EXPECT_EQ(imported.HotX, 10);
  EXPECT_EQ(imported.HotY, 16);
}

TEST_F(CursorPeers, AnimatedCursorsOfADebianThemeReadAsLibXcursorReadsThem) {
  // dmz-cursor-theme, installed by the test set-up.
  for (const char* theme : {"DMZ-White", "DMZ-Black"}) {
    for (const char* name : {"watch", "left_ptr_watch"}) {
      const std::string file = std::string("/usr/share/icons/") + theme + "/cursors/" + name;
      ASSERT_TRUE(std::filesystem::exists(file)) << file;
      ExpectSameAsLibXcursor(file);
      const CursorReadOutcome ours = ReadDesktopCursor(file);
      EXPECT_GT(ours.Cursor->Steps.size(), 1u) << file << " is animated";
    }
  }
}

TEST_F(CursorPeers, GdkPixbufReadsOurAniFrameByFrame) {
  CursorExportOptions options;
  options.HotX = 4;
  options.HotY = 28;
  options.FramesPerSecond = 12;  // 5 jiffies
  const std::string file = Path("ours.ani");
  ASSERT_TRUE(WriteDesktopCursor(file, CursorFileKind::Ani, Frames(), options));
  GError* error = nullptr;
  const Ref<GdkPixbufAnimation> animation(gdk_pixbuf_animation_new_from_file(file.c_str(), &error));
  ASSERT_TRUE(animation) << (error ? error->message : "");
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GTimeVal time{0, 0};
  const Ref<GdkPixbufAnimationIter> iter(gdk_pixbuf_animation_get_iter(animation.get(), &time));
  for (int i = 0; i < 6; ++i) {  // twice round: it loops
    GdkPixbuf* pixbuf = gdk_pixbuf_animation_iter_get_pixbuf(iter.get());
    ASSERT_EQ(gdk_pixbuf_get_width(pixbuf), 32);
    ASSERT_EQ(gdk_pixbuf_get_height(pixbuf), 32);
    const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter.get());
    EXPECT_NEAR(delay, 5 * 1000 / 60, 1);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(PixbufOnBlack(pixbuf, x, y), FrameAt(*Frames()[i % 3], x, y))
            << "frame " << i << " " << x << "," << y;
    // The transparent pixels are transparent, the others opaque.
    EXPECT_EQ(gdk_pixbuf_read_pixels(pixbuf)[3], 0);
    EXPECT_EQ(gdk_pixbuf_read_pixels(pixbuf)[gdk_pixbuf_get_rowstride(pixbuf) + 3], 255);
    g_time_val_add(&time, delay * 1000);
    gdk_pixbuf_animation_iter_advance(iter.get(), &time);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
}

TEST_F(CursorPeers, GdkPixbufReadsOurCurWithItsHotSpot) {
  CursorExportOptions options;
  options.HotX = 30;
  options.HotY = 2;
  options.Transparent = PixelColor{static_cast<std::uint8_t>(8 * 3 + 2), 1, 102 + 3};  // (3, 0) of b
  const std::string file = Path("ours.cur");
  ASSERT_TRUE(WriteDesktopCursor(file, CursorFileKind::Cur, {b_.get()}, options));
  GError* error = nullptr;
  const Ref<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(file.c_str(), &error));
  ASSERT_TRUE(pixbuf) << (error ? error->message : "");
  EXPECT_STREQ(gdk_pixbuf_get_option(pixbuf.get(), "x_hot"), "30");
  EXPECT_STREQ(gdk_pixbuf_get_option(pixbuf.get(), "y_hot"), "2");
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const PixelColor want = FrameAt(*b_, x, y) == *options.Transparent ? PixelColor{} : FrameAt(*b_, x, y);
      ASSERT_EQ(PixbufOnBlack(pixbuf.get(), x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(PixbufOnBlack(pixbuf.get(), 3, 0), PixelColor{});
}

// What gdk-pixbuf's ICO saver writes (24 bits with a mask, or 32 bits), read back by us.
TEST_F(CursorPeers, CursorsGdkPixbufWritesReadBackPixelForPixel) {
  const Ref<GdkPixbuf> source(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32));
  guchar* pixels = gdk_pixbuf_get_pixels(source.get());
  const int stride = gdk_pixbuf_get_rowstride(source.get());
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      guchar* p = pixels + y * stride + 4 * x;
      p[0] = static_cast<guchar>(x * 8);
      p[1] = static_cast<guchar>(y * 8);
      p[2] = 77;
      p[3] = x < 4 ? 0 : (y < 8 ? 128 : 255);
    }
  }
  for (const char* depth : {"24", "32"}) {
    const std::string file = Path("theirs.cur");
    GError* error = nullptr;
    ASSERT_TRUE(
        gdk_pixbuf_save(source.get(), file.c_str(), "ico", &error, "depth", depth, "x_hot", "5", "y_hot", "6", nullptr))
        << (error ? error->message : "");
    const ImportedCursor read = ImportDesktopCursor(file, {});
    ASSERT_EQ(read.Frames.size(), 1u) << read.Reason;
    EXPECT_EQ(read.HotX, 5);
    EXPECT_EQ(read.HotY, 6);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const guchar* p = pixels + y * stride + 4 * x;
        // 24 bits keep only the mask: a pixel is there or not.
        const unsigned a = std::string(depth) == "24" ? (p[3] == 0 ? 0 : 255) : p[3];
        const PixelColor want{static_cast<std::uint8_t>(p[0] * a / 255), static_cast<std::uint8_t>(p[1] * a / 255),
                              static_cast<std::uint8_t>(p[2] * a / 255)};
        if (std::string(depth) == "24" && a == 0) continue;  // the saver's colour under the mask is its own
        ASSERT_EQ(FrameAt(*read.Frames[0], x, y), want) << depth << " bits at " << x << "," << y;
      }
    }
  }
}

// ImageMagick's pixels of `file` (a format prefix for it) as RGBA rows.
QImage MagickRead(const QString& input, const QString& output) {
  QProcess magick;
  magick.start(test::ImageMagick(), {input, output});
  if (!magick.waitForFinished(60000) || magick.exitCode() != 0) return {};
  return QImage(output).convertToFormat(QImage::Format_ARGB32);
}

TEST_F(CursorPeers, ImageMagickReadsOurCur) {
  ASSERT_FALSE(test::ImageMagick().isEmpty()) << "ImageMagick is part of the test set-up";
  CursorExportOptions options;
  const std::string file = Path("ours.cur");
  ASSERT_TRUE(WriteDesktopCursor(file, CursorFileKind::Cur, {c_.get()}, options));
  const QImage read = MagickRead(QString::fromStdString("cur:" + file), QString::fromStdString(Path("magick.png")));
  ASSERT_EQ(read.width(), 32);
  ASSERT_EQ(read.height(), 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb px = read.pixel(x, y);
      const PixelColor want = FrameAt(*c_, x, y);
      ASSERT_EQ(qAlpha(px), want == PixelColor{} ? 0 : 255) << x << "," << y;
      if (qAlpha(px) != 0) {
        ASSERT_EQ((PixelColor{static_cast<std::uint8_t>(qRed(px)), static_cast<std::uint8_t>(qGreen(px)),
                              static_cast<std::uint8_t>(qBlue(px))}),
                  want);
      }
    }
  }
}

TEST_F(CursorPeers, IconsImageMagickWritesReadBackPixelForPixel) {
  ASSERT_FALSE(test::ImageMagick().isEmpty()) << "ImageMagick is part of the test set-up";
  // Several sizes in one .ico; the 32 is taken as it is, laid on black.
  QImage png(64, 64, QImage::Format_ARGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) png.setPixel(x, y, qRgba(x * 4, 255 - y * 4, (x * y) % 256, x < 16 ? 0 : 160 + y));
  const QString source = QDir(dir_.path()).filePath("source.png");
  ASSERT_TRUE(png.save(source));
  QProcess magick;
  const QString ico = QDir(dir_.path()).filePath("theirs.ico");
  magick.start(test::ImageMagick(), {source, "-define", "icon:auto-resize=16,32,48", ico});
  ASSERT_TRUE(magick.waitForFinished(60000));
  ASSERT_EQ(magick.exitCode(), 0) << magick.readAllStandardError().toStdString();
  const CursorReadOutcome ours = ReadDesktopCursor(ico.toStdString());
  ASSERT_TRUE(ours.Cursor) << ours.Reason;
  EXPECT_EQ(CursorSizes(*ours.Cursor), (std::vector<std::int32_t>{16, 32, 48}));
  // ImageMagick's own 32 x 32 of the same file is the reference.
  const QImage reference = MagickRead("ico:" + ico + "[1]", QDir(dir_.path()).filePath("ref.png"));
  ASSERT_EQ(reference.width(), 32);
  const ImportedCursor imported = ImportDesktopCursor(ico.toStdString(), {});
  ASSERT_EQ(imported.Frames.size(), 1u) << imported.Reason;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb px = reference.pixel(x, y);
      const unsigned a = qAlpha(px);
      const PixelColor want{static_cast<std::uint8_t>(qRed(px) * a / 255),
                            static_cast<std::uint8_t>(qGreen(px) * a / 255),
                            static_cast<std::uint8_t>(qBlue(px) * a / 255)};
      ASSERT_EQ(FrameAt(*imported.Frames[0], x, y), want) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace kesmar
