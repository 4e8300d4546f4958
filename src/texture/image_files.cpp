#include "texture/image_files.h"

#include <gif_lib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "common/paths.h"
#include "common/text.h"
#include "image/bmp_codec.h"
#include "platform/files.h"
#include "texture/texture.h"

namespace kesmar {

namespace {

QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// Our reader for `path`, its message as the reason.
ImageFileRead ReadWithOurReader(const std::string& path) {
  ReadOutcome read = ReadBmpFile(path);
  if (read.Image->HasPixels()) return {std::move(read.Image), {}};
  return {nullptr, read.Reason.empty() ? kMsgNotAPicture + path : read.Reason};
}

std::unique_ptr<CBitMap> FromQImage(const QImage& read) {
  const QImage argb = read.convertToFormat(QImage::Format_ARGB32);
  auto image = std::make_unique<CBitMap>(argb.width(), argb.height(), PixelColor{});
  for (int y = 0; y < argb.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    std::uint8_t* out = image->Pixels() + std::int64_t{argb.height() - 1 - y} * image->RowStride();
    for (int x = 0; x < argb.width(); ++x) {
      // Over black: each channel times the opacity, the fraction dropped (as ImageMagick does).
      const unsigned a = qAlpha(in[x]);
      out[3 * x] = static_cast<std::uint8_t>(qBlue(in[x]) * a / 255);
      out[3 * x + 1] = static_cast<std::uint8_t>(qGreen(in[x]) * a / 255);
      out[3 * x + 2] = static_cast<std::uint8_t>(qRed(in[x]) * a / 255);
    }
  }
  return image;
}

QImage ToQImage(const CBitMap& image) {
  QImage out(image.Width(), image.Height(), QImage::Format_RGB888);
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* in = image.Pixels() + std::int64_t{image.Height() - 1 - y} * image.RowStride();
    std::uint8_t* row = out.scanLine(y);
    for (int x = 0; x < image.Width(); ++x) {
      row[3 * x] = in[3 * x + 2];
      row[3 * x + 1] = in[3 * x + 1];
      row[3 * x + 2] = in[3 * x];
    }
  }
  return out;
}

WriteOutcome SaveBytes(const std::string& path, const char* data, qint64 size, Overwrite mode) {
  // Through the one atomic writer, like every file the programs write.
  return WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)}, mode);
}

// One frame's pixels as palette indices, its colour map exact when it has at most 256 colours.
struct IndexedFrame {
  std::vector<GifByteType> Indices;  // upright rows
  std::vector<GifColorType> Colours;
};

IndexedFrame Index(const CBitMap& frame) {
  const int w = frame.Width(), h = frame.Height();
  IndexedFrame out;
  out.Indices.resize(std::size_t(w) * h);
  std::map<std::uint32_t, GifByteType> seen;
  bool exact = true;
  for (int y = 0; y < h && exact; ++y) {
    for (int x = 0; x < w; ++x) {
      const PixelColor c = frame.GetPixel(x, h - 1 - y);
      const std::uint32_t key = c.R << 16 | c.G << 8 | c.B;
      auto it = seen.find(key);
      if (it == seen.end()) {
        if (seen.size() == 256) {
          exact = false;
          break;
        }
        it = seen.emplace(key, static_cast<GifByteType>(seen.size())).first;
        out.Colours.push_back(GifColorType{c.R, c.G, c.B});
      }
      out.Indices[std::size_t(y) * w + x] = it->second;
    }
  }
  if (exact) return out;
  std::vector<GifByteType> r(out.Indices.size()), g(r.size()), b(r.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const PixelColor c = frame.GetPixel(x, h - 1 - y);
      const std::size_t i = std::size_t(y) * w + x;
      r[i] = c.R;
      g[i] = c.G;
      b[i] = c.B;
    }
  }
  int size = 256;
  out.Colours.assign(256, GifColorType{0, 0, 0});
  if (GifQuantizeBuffer(unsigned(w), unsigned(h), &size, r.data(), g.data(), b.data(), out.Indices.data(),
                        out.Colours.data()) == GIF_ERROR) {
    out.Colours.clear();
  } else {
    out.Colours.resize(std::size_t(size));
  }
  return out;
}

int CollectBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  bytes->insert(bytes->end(), data, data + size);
  return size;
}

bool EncodeGif(const std::vector<const CBitMap*>& frames, int delay, std::vector<std::uint8_t>& bytes) {
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, &CollectBytes, &error);
  if (gif == nullptr) return false;
  bool ok = true;
  EGifSetGifVersion(gif, true);
  const int w = frames.front()->Width(), h = frames.front()->Height();
  ok = EGifPutScreenDesc(gif, w, h, 8, 0, nullptr) == GIF_OK;
  // Loop for ever: the application block every viewer knows.
  static const GifByteType kLoopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopForever[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof kLoopName, kLoopName) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof kLoopForever, kLoopForever) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  for (const CBitMap* frame : frames) {
    if (!ok) break;
    IndexedFrame indexed = Index(*frame);
    if (indexed.Colours.empty()) {
      ok = false;
      break;
    }
    int mapSize = 2;
    while (mapSize < int(indexed.Colours.size())) mapSize *= 2;
    indexed.Colours.resize(std::size_t(mapSize), GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(mapSize, indexed.Colours.data());
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    ok = map != nullptr && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, w, h, false, map) == GIF_OK;
    for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, indexed.Indices.data() + std::size_t(y) * w, w) == GIF_OK;
    GifFreeMapObject(map);
  }
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace

ImageFileRead ReadImageFile(const std::string& path) {
  const auto head = ReadFileBytes(path, 2);
  if (!head) return {nullptr, kMsgNotAPicture + path};
  if (head->size() == 2 && (*head)[0] == 'B' && (*head)[1] == 'M') return ReadWithOurReader(path);
  QImageReader reader(Q(path));
  reader.setDecideFormatFromContent(true);
  const QImage read = reader.read();
  if (read.isNull()) return {nullptr, kMsgNotAPicture + path};
  return {FromQImage(read), {}};
}

ReadOutcome ReadFramePicture(const std::string& path) {
  const TextureKind kind = DetectTextureKind(path);
  // Textures keep the 24-bit rule: they are never a picture Qt reads.
  if (kind == TextureKind::Mmp || kind == TextureKind::Dds || kind == TextureKind::Missing) return ReadBmpFile(path);
  ReadOutcome ours;
  if (kind == TextureKind::Bmp) {
    ours = ReadBmpFile(path);
    if (ours.Image->HasPixels()) return ours;
  }
  // A bitmap of 32, 16 or 8 bits is a picture like a PNG; our reader's refusal stands only
  // when Qt cannot read it either.
  QImageReader reader(Q(path));
  reader.setDecideFormatFromContent(true);
  if (const QImage read = reader.read(); !read.isNull()) return {FromQImage(read), {}, {}};
  return kind == TextureKind::Bmp ? std::move(ours) : ReadBmpFile(path);
}

PictureKind PictureKindOf(const std::string& path) {
  const std::string name = LowerCp1251(FileNamePart(path));
  if (name.ends_with(".png")) return PictureKind::Png;
  if (name.ends_with(".gif")) return PictureKind::Gif;
  return PictureKind::Bmp;
}

WriteOutcome WriteImageFile(const std::string& path, const CBitMap& image, Overwrite mode) {
  if (!image.HasPixels()) return {};
  if (PictureKindOf(path) != PictureKind::Png) return SaveBmpFile(path, image, mode);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(ToQImage(image))) return {};
  return SaveBytes(path, png.constData(), png.size(), mode);
}

int GifDelayOf(double framesPerSecond) {
  if (!(framesPerSecond > 0)) return 10;
  return std::max(2, static_cast<int>(std::lround(100.0 / framesPerSecond)));
}

WriteOutcome WriteAnimatedGif(const std::string& path, const std::vector<const CBitMap*>& frames,
                              double framesPerSecond, Overwrite mode) {
  if (frames.empty()) return {};
  for (const CBitMap* frame : frames) {
    if (frame == nullptr || !frame->HasPixels() || frame->Width() != frames.front()->Width() ||
        frame->Height() != frames.front()->Height()) {
      return {};
    }
  }
  std::vector<std::uint8_t> bytes;
  if (!EncodeGif(frames, GifDelayOf(framesPerSecond), bytes)) return {};
  return SaveBytes(path, reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()), mode);
}

}  // namespace kesmar
