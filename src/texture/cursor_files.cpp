#include "texture/cursor_files.h"

#include <QByteArray>
#include <QImage>

#include "image/ani_codec.h"
#include "image/ico_codec.h"
#include "image/xcursor_codec.h"

namespace kesmar {

CursorKind DesktopCursorKindOf(const std::string& path) {
  const auto head = ReadWholeFile(path, 16);
  return head ? SniffCursorKind(head->Span()) : CursorKind::None;
}

CursorReadOutcome ReadDesktopCursor(const std::string& path) {
  // Read, not mapped: a file cut short by someone else while it is decoded must not end the program.
  const auto bytes = ReadWholeFile(path, kMaxCursorFileBytes + 1);
  if (!bytes) return {nullptr, CursorRefusal(path, "файл не открывается")};
  if (bytes->Size > kMaxCursorFileBytes)
    return {nullptr, CursorRefusal(path, "файл больше " + std::to_string(kMaxCursorFileBytes >> 20) + " МБ")};
  CursorReadOutcome read = DecodeDesktopCursor(bytes->Span(), path);
  if (!read.Cursor) return read;
  for (auto& frame : read.Cursor->Frames) {
    for (CursorPicture& p : frame) {
      if (p.Png.empty()) continue;
      const QImage png = QImage::fromData(
          QByteArray::fromRawData(reinterpret_cast<const char*>(p.Png.data()), static_cast<qsizetype>(p.Png.size())),
          "PNG");
      if (png.isNull() || png.width() != p.Width || png.height() != p.Height)
        return {nullptr, CursorRefusal(path, "рисунок PNG внутри курсора повреждён")};
      // Straight alpha laid on black, the fraction dropped, as for every picture.
      const QImage argb = png.convertToFormat(QImage::Format_ARGB32);
      p.Rgb.resize(3 * static_cast<std::size_t>(p.Width) * p.Height);
      for (int y = 0; y < p.Height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::uint8_t* out = p.Rgb.data() + 3 * static_cast<std::size_t>(y) * p.Width;
        for (int x = 0; x < p.Width; ++x, out += 3) {
          const unsigned a = qAlpha(in[x]);
          out[0] = static_cast<std::uint8_t>(qRed(in[x]) * a / 255);
          out[1] = static_cast<std::uint8_t>(qGreen(in[x]) * a / 255);
          out[2] = static_cast<std::uint8_t>(qBlue(in[x]) * a / 255);
        }
      }
      p.Png.clear();
      p.Png.shrink_to_fit();
    }
  }
  return read;
}

ImportedCursor ImportDesktopCursor(const std::string& path, const CursorImportOptions& options) {
  const CursorReadOutcome read = ReadDesktopCursor(path);
  if (!read.Cursor) {
    ImportedCursor failed;
    failed.Reason = read.Reason;
    return failed;
  }
  return CursorToFrames(*read.Cursor, options, path);
}

std::vector<std::uint8_t> EncodeDesktopCursor(CursorFileKind kind, const std::vector<const CBitMap*>& frames,
                                              const CursorExportOptions& options, bool withDouble) {
  if (frames.empty()) return {};
  switch (kind) {
    case CursorFileKind::Ani: return EncodeAni(frames, options);
    case CursorFileKind::Cur: return EncodeCur(*frames.front(), options);
    case CursorFileKind::Xcursor: return EncodeXcursor(frames, options, withDouble);
  }
  return {};
}

WriteOutcome WriteDesktopCursor(const std::string& path, CursorFileKind kind, const std::vector<const CBitMap*>& frames,
                                const CursorExportOptions& options, bool withDouble, Overwrite mode) {
  const std::vector<std::uint8_t> bytes = EncodeDesktopCursor(kind, frames, options, withDouble);
  if (bytes.empty()) return {false, false, "нет ни одного кадра"};
  return WriteFileAtomically(path, bytes, mode);
}

}  // namespace kesmar
