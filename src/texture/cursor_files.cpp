#include "texture/cursor_files.h"

#include "common/paths.h"
#include "common/text.h"
#include "image/ani_codec.h"
#include "image/ico_codec.h"
#include "image/xcursor_codec.h"
#include "texture/picture_codec.h"

namespace kesmar {

std::optional<CursorFileKind> CursorFileKindOf(const std::string& path) {
  const std::string name = LowerCp1251(FileNamePart(path));
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return CursorFileKind::Xcursor;
  if (name.ends_with(".ani")) return CursorFileKind::Ani;
  if (name.ends_with(".cur")) return CursorFileKind::Cur;
  return std::nullopt;
}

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
      // Straight alpha laid on black, the fraction dropped, as for every picture.
      struct Decoded {
        const CursorPicture& Entry;
        std::vector<std::uint8_t> Rgb;
        bool Fits = false;
      } decoded{p, {}, false};
      const auto keep = [](void* context, std::int32_t width, std::int32_t height, const std::uint32_t* top,
                           std::ptrdiff_t wordsPerRow) {
        auto& d = *static_cast<Decoded*>(context);
        d.Fits = width == d.Entry.Width && height == d.Entry.Height;
        if (!d.Fits) return;
        d.Rgb.resize(3 * static_cast<std::size_t>(width) * height);
        std::uint8_t* out = d.Rgb.data();
        for (std::int32_t y = 0; y < height; ++y) {
          for (std::int32_t x = 0; x < width; ++x, out += 3) {
            const PixelColor c = OnBlack(top[y * wordsPerRow + x]);
            out[0] = c.R;
            out[1] = c.G;
            out[2] = c.B;
          }
        }
      };
      if (Pictures().Read(p.Png, "PNG", 1, keep, &decoded) != 1 || !decoded.Fits)
        return {nullptr, CursorRefusal(path, "рисунок PNG внутри курсора повреждён")};
      p.Rgb = std::move(decoded.Rgb);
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
