#include "texture/frame_clipboard.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstring>

#include "frames/sheet.h"

namespace kesmar {

namespace {

std::unique_ptr<CBitMap> FromQImage(const QImage& read) {
  const QImage argb = read.convertToFormat(QImage::Format_ARGB32);
  return LaidOnBlack(argb.width(), argb.height(), reinterpret_cast<const std::uint32_t*>(argb.constBits()),
                     argb.bytesPerLine() / 4);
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

constexpr char kMagic[4] = {'K', 'S', 'M', 'F'};
constexpr std::int32_t kSide = 32;
constexpr std::size_t kFrameBytes = std::size_t{kSide} * kSide * 3;  // 32 x 3 is already a multiple of 4
// More than any cursor holds; a larger count in the private type is taken as damage.
constexpr std::uint32_t kMaxPastedFrames = 1'000'000;

QByteArray Payload(const std::vector<const CBitMap*>& frames) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(8 + frames.size() * kFrameBytes));
  bytes.append(kMagic, 4);
  const auto count = static_cast<std::uint32_t>(frames.size());
  for (int shift = 0; shift < 32; shift += 8) bytes.append(static_cast<char>((count >> shift) & 0xFF));
  for (const CBitMap* frame : frames) {
    if (frame != nullptr && frame->HasPixels() && frame->PixelBytes() == kFrameBytes) {
      bytes.append(reinterpret_cast<const char*>(frame->Pixels()), static_cast<qsizetype>(kFrameBytes));
    } else {
      bytes.append(static_cast<qsizetype>(kFrameBytes), '\0');
    }
  }
  return bytes;
}

// The exact frames of the private type, or nothing when the bytes are not whole.
bool FromPayload(const QByteArray& bytes, std::vector<std::unique_ptr<CBitMap>>& frames) {
  if (bytes.size() < 8 || std::memcmp(bytes.constData(), kMagic, 4) != 0) return false;
  std::uint32_t count = 0;
  for (int i = 0; i < 4; ++i) count |= std::uint32_t{static_cast<std::uint8_t>(bytes[4 + i])} << (8 * i);
  if (count == 0 || count > kMaxPastedFrames) return false;
  if (static_cast<std::uint64_t>(bytes.size()) != 8 + std::uint64_t{count} * kFrameBytes) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto frame = CBitMap::Unfilled(kSide, kSide);
    std::memcpy(frame->Pixels(), bytes.constData() + 8 + std::size_t{i} * kFrameBytes, kFrameBytes);
    frames.push_back(std::move(frame));
  }
  return true;
}

std::string SizeText(const QImage& image) {
  return std::to_string(image.width()) + "x" + std::to_string(image.height());
}

constexpr const char* kNoPicture = "В буфере обмена нет рисунка.";

// What a paste starts from: Kesmar's own frames, when there are at most `most` of them, go
// into `pasted` and the picture is null; else the picture beside them, null when there is none
// (the reason then in `pasted`).
QImage OwnFramesOrPicture(const QMimeData* mime, std::size_t most, PastedFrames& pasted) {
  QImage image;
  if (mime == nullptr) {
    pasted.Reason = kNoPicture;
    return image;
  }
  const QString own = QString::fromLatin1(kFramesMimeType);
  if (mime->hasFormat(own) && FromPayload(mime->data(own), pasted.Frames) && pasted.Frames.size() <= most) {
    return image;
  }
  pasted.Frames.clear();
  if (mime->hasImage()) image = qvariant_cast<QImage>(mime->imageData());
  if (image.isNull() && mime->hasFormat(QStringLiteral("image/png"))) {
    image.loadFromData(mime->data(QStringLiteral("image/png")), "PNG");
  }
  if (image.isNull()) pasted.Reason = kNoPicture;
  return image;
}

}  // namespace

std::unique_ptr<QMimeData> FramesToMime(const std::vector<const CBitMap*>& frames) {
  auto mime = std::make_unique<QMimeData>();
  std::unique_ptr<CBitMap> sheet;
  const CBitMap* picture = frames.size() == 1 ? frames.front() : nullptr;
  if (picture == nullptr || !picture->HasPixels()) {
    sheet = BuildSheet(frames, SheetLayout::Vertical);
    picture = sheet.get();
  }
  const QImage image = ToQImage(*picture);
  // PNG bytes under their own type as well, so that a reader asking for image/png gets them
  // as written, not as Qt's conversion of the image.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  mime->setImageData(image);
  mime->setData(QStringLiteral("image/png"), png);
  mime->setData(QString::fromLatin1(kFramesMimeType), Payload(frames));
  return mime;
}

PastedFrames FramesFromMime(const QMimeData* mime) {
  PastedFrames pasted;
  const QImage image = OwnFramesOrPicture(mime, kMaxPastedFrames, pasted);
  if (image.isNull()) return pasted;
  if (image.width() % kSide != 0 || image.height() % kSide != 0) {
    pasted.Reason = "Рисунок из буфера обмена размером " + SizeText(image) +
                    " не вставлен: кадр - это рисунок 32x32, лист кадров - со сторонами, кратными 32.";
    return pasted;
  }
  std::unique_ptr<CBitMap> picture = FromQImage(image);
  if (image.width() == kSide && image.height() == kSide) {
    pasted.Frames.push_back(std::move(picture));
  } else {
    pasted.Frames = CutSheet(*picture, GuessSheetLayout(picture->Width(), picture->Height()));
  }
  return pasted;
}

PastedFrames FramePictureFromMime(const QMimeData* mime) {
  PastedFrames pasted;
  // Several of Kesmar's frames are refused by their sheet's size.
  const QImage image = OwnFramesOrPicture(mime, 1, pasted);
  if (image.isNull()) return pasted;
  if (image.width() != kSide || image.height() != kSide) {
    pasted.Reason =
        "Рисунок из буфера обмена размером " + SizeText(image) + " не вставлен в кадр: кадр - это рисунок 32x32.";
  } else {
    pasted.Frames.push_back(FromQImage(image));
  }
  return pasted;
}

}  // namespace kesmar
