// The picture codec through QtGui's image readers and writers (see picture_codec.h). Built into
// the editor, and on its own as the module kesmar-strip loads (KESMAR_PICTURES_MODULE), so it
// uses nothing of ours but that header.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtGlobal>

#include <climits>

#include "texture/picture_codec.h"

namespace kesmar {
namespace {

int Read(std::span<const std::uint8_t> bytes, const char* format, int most, PictureRows take, void* context) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(format == nullptr);
  int count = 0;
  // Each picture of an animation (Qt gives each frame of a GIF laid over the ones before it).
  do {
    const QImage read = reader.read();
    if (read.isNull()) break;
    const QImage argb = read.convertToFormat(QImage::Format_ARGB32);
    take(context, argb.width(), argb.height(), reinterpret_cast<const std::uint32_t*>(argb.constBits()),
         argb.bytesPerLine() / 4);
    ++count;
  } while (count < most && reader.supportsAnimation() && reader.canRead());
  return count;
}

std::int32_t Count(std::span<const std::uint8_t> bytes) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  return reader.supportsAnimation() ? qMax(1, reader.imageCount()) : 1;
}

bool WritePng(std::int32_t width, std::int32_t height, const std::uint8_t* bottomRow, std::ptrdiff_t stride,
              std::vector<std::uint8_t>& png, std::string& reason) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = bottomRow + std::ptrdiff_t{height - 1 - y} * stride;
    std::uint8_t* row = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = in[3 * x + 2];
      row[3 * x + 1] = in[3 * x + 1];
      row[3 * x + 2] = in[3 * x];
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) {
    reason = writer.errorString().toStdString();
    return false;
  }
  png.assign(bytes.constData(), bytes.constData() + bytes.size());
  return true;
}

constexpr PictureCodec kQtPictures{Read, Count, WritePng};

}  // namespace

#ifdef KESMAR_PICTURES_MODULE
// The one name kesmar-strip looks up in the module.
extern "C" Q_DECL_EXPORT const PictureCodec* KesmarPictureCodec() { return &kQtPictures; }
#else
const PictureCodec& Pictures() { return kQtPictures; }
#endif

}  // namespace kesmar
