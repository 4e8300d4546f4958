#include "image/cursor_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/ani_codec.h"
#include "image/ico_codec.h"
#include "image/xcursor_codec.h"

namespace kesmar {
namespace {

constexpr std::int32_t kSide = 32;

// Both scalers map destination pixel d to the source span [d * n / 32, (d + 1) * n / 32).
// Nearest takes the source pixel under the span's centre.
std::int32_t NearestSource(std::int32_t d, std::int32_t n) {
  return std::min(n - 1, static_cast<std::int32_t>((2 * static_cast<std::int64_t>(d) + 1) * n / (2 * kSide)));
}

// The weights of source pixels s over destination d's span, in units of 1/32 of a source pixel.
// Each destination pixel's weights add up to n.
std::int64_t Overlap(std::int32_t s, std::int32_t d, std::int32_t n) {
  // In units where a source pixel is 32 wide and a destination pixel n wide.
  const std::int64_t lo =
      std::max<std::int64_t>(static_cast<std::int64_t>(s) * kSide, static_cast<std::int64_t>(d) * n);
  const std::int64_t hi =
      std::min<std::int64_t>(static_cast<std::int64_t>(s + 1) * kSide, static_cast<std::int64_t>(d + 1) * n);
  return std::max<std::int64_t>(0, hi - lo);
}

}  // namespace

std::string CursorRefusal(const std::string& fileName, const std::string& what) {
  return kMsgBadCursor + fileName + "\n" + what;
}

CursorKind SniffCursorKind(std::span<const std::uint8_t> b) {
  if (b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "ACON", 4) == 0)
    return CursorKind::Ani;
  if (b.size() >= 4 && std::memcmp(b.data(), "Xcur", 4) == 0) return CursorKind::Xcursor;
  // ICONDIR: reserved 0, type 1 (icon) or 2 (cursor), at least one entry.
  if (b.size() >= 6 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0 && (b[4] != 0 || b[5] != 0))
    return b[2] == 1 ? CursorKind::Ico : CursorKind::Cur;
  return CursorKind::None;
}

CursorReadOutcome DecodeDesktopCursor(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  switch (SniffCursorKind(bytes)) {
    case CursorKind::Ani: return DecodeAni(bytes, fileName);
    case CursorKind::Xcursor: return DecodeXcursor(bytes, fileName);
    case CursorKind::Ico:
    case CursorKind::Cur: return DecodeIco(bytes, fileName);
    case CursorKind::None: break;
  }
  return {nullptr, CursorRefusal(fileName, "это не курсор (.ani, .cur, .ico или X cursor)")};
}

std::int32_t PickCursorSize(std::span<const std::int32_t> sizes) {
  std::int32_t above = 0, largest = 0;
  for (const std::int32_t s : sizes) {
    if (s == kSide) return kSide;
    if (s > kSide && (above == 0 || s < above)) above = s;
    largest = std::max(largest, s);
  }
  return above != 0 ? above : largest;
}

std::vector<std::int32_t> CursorSizes(const DesktopCursor& cursor) {
  std::vector<std::int32_t> sizes;
  for (const auto& frame : cursor.Frames)
    for (const CursorPicture& p : frame) sizes.push_back(p.Nominal);
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

const CursorPicture* PictureOfSize(std::span<const CursorPicture> frame, std::int32_t size) {
  const CursorPicture* pick = nullptr;
  std::vector<std::int32_t> own;
  for (const CursorPicture& p : frame) own.push_back(p.Nominal);
  const std::int32_t ownSize = std::find(own.begin(), own.end(), size) != own.end() ? size : PickCursorSize(own);
  for (const CursorPicture& p : frame)
    if (p.Nominal == ownSize && (pick == nullptr || p.Depth > pick->Depth)) pick = &p;
  return pick;
}

std::unique_ptr<CBitMap> CursorFrameOf(const CursorPicture& picture, CursorScale scale) {
  auto frame = std::make_unique<CBitMap>(kSide, kSide, PixelColor{});
  const std::int32_t w = picture.Width, h = picture.Height;
  if (w <= 0 || h <= 0 || picture.Rgb.size() != 3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
    return frame;
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return picture.Rgb.data() + 3 * (static_cast<std::size_t>(y) * w + x);
  };
  for (std::int32_t top = 0; top < kSide; ++top) {
    for (std::int32_t x = 0; x < kSide; ++x) {
      PixelColor c;
      if (w == kSide && h == kSide) {
        const std::uint8_t* p = at(x, top);
        c = {p[0], p[1], p[2]};
      } else if (scale == CursorScale::Nearest) {
        const std::uint8_t* p = at(NearestSource(x, w), NearestSource(top, h));
        c = {p[0], p[1], p[2]};
      } else {
        // The source pixels under this one, each by the part of its area it covers.
        const std::int32_t x0 = static_cast<std::int32_t>(static_cast<std::int64_t>(x) * w / kSide);
        const std::int32_t x1 =
            std::min(w - 1, static_cast<std::int32_t>((static_cast<std::int64_t>(x + 1) * w - 1) / kSide));
        const std::int32_t y0 = static_cast<std::int32_t>(static_cast<std::int64_t>(top) * h / kSide);
        const std::int32_t y1 =
            std::min(h - 1, static_cast<std::int32_t>((static_cast<std::int64_t>(top + 1) * h - 1) / kSide));
        std::int64_t sum[3] = {0, 0, 0};
        for (std::int32_t sy = y0; sy <= y1; ++sy) {
          const std::int64_t wy = Overlap(sy, top, h);
          for (std::int32_t sx = x0; sx <= x1; ++sx) {
            const std::int64_t weight = wy * Overlap(sx, x, w);
            const std::uint8_t* p = at(sx, sy);
            for (int i = 0; i < 3; ++i) sum[i] += weight * p[i];
          }
        }
        const std::int64_t total = static_cast<std::int64_t>(w) * h;  // the weights' sum
        const auto round = [&](std::int64_t v) { return static_cast<std::uint8_t>((v + total / 2) / total); };
        c = {round(sum[0]), round(sum[1]), round(sum[2])};
      }
      frame->SetPixel(x, kSide - 1 - top, c);
    }
  }
  return frame;
}

ImportedCursor CursorToFrames(const DesktopCursor& cursor, const CursorImportOptions& options,
                              const std::string& fileName) {
  ImportedCursor imported;
  const std::vector<std::int32_t> sizes = CursorSizes(cursor);
  const std::int32_t size = PickCursorSize(sizes);
  std::vector<const CursorPicture*> chosen;
  for (const auto& frame : cursor.Frames) chosen.push_back(PictureOfSize(frame, size));
  std::size_t total = 0;
  std::vector<std::size_t> repeats;
  for (const CursorStep& step : cursor.Steps) {
    if (step.Frame >= chosen.size() || chosen[step.Frame] == nullptr) {
      imported.Reason = CursorRefusal(fileName, "шаг анимации ссылается на кадр, которого нет");
      return imported;
    }
    double n = 1;
    if (options.KeepDurations) n = std::max(1.0, std::round(step.Seconds * options.FramesPerSecond));
    if (n > static_cast<double>(kMaxImportedFrames) || total + static_cast<std::size_t>(n) > kMaxImportedFrames) {
      imported.Reason = CursorRefusal(fileName, "больше " + std::to_string(kMaxImportedFrames) + " кадров");
      return imported;
    }
    repeats.push_back(static_cast<std::size_t>(n));
    total += repeats.back();
  }
  if (total == 0) {
    imported.Reason = CursorRefusal(fileName, "в курсоре нет ни одного кадра");
    return imported;
  }
  for (const CursorPicture* p : chosen) {
    if (p->Rgb.empty()) {
      imported.Reason = CursorRefusal(fileName, "рисунок PNG внутри курсора не прочитан");
      return imported;
    }
  }
  // Each frame is scaled once; its repeats are copies.
  std::vector<std::unique_ptr<CBitMap>> scaled(chosen.size());
  imported.Frames.reserve(total);
  for (std::size_t i = 0; i < cursor.Steps.size(); ++i) {
    const std::size_t f = cursor.Steps[i].Frame;
    if (!scaled[f]) scaled[f] = CursorFrameOf(*chosen[f], options.Scale);
    for (std::size_t r = 0; r < repeats[i]; ++r) {
      auto copy = CBitMap::Unfilled(kSide, kSide);
      std::memcpy(copy->Pixels(), scaled[f]->Pixels(), copy->PixelBytes());
      imported.Frames.push_back(std::move(copy));
    }
  }
  const CursorPicture& first = *chosen[cursor.Steps.front().Frame];
  const auto onFrame = [](std::int32_t v, std::int32_t n) {
    if (n <= 0) return 0;
    return std::clamp(static_cast<std::int32_t>(static_cast<std::int64_t>(v) * kSide / n), 0, kSide - 1);
  };
  imported.HotX = onFrame(first.HotX, first.Width);
  imported.HotY = onFrame(first.HotY, first.Height);
  return imported;
}

std::array<std::uint8_t, 4> CursorPixelOf(const CBitMap& frame, std::int32_t x, std::int32_t top,
                                          const std::optional<PixelColor>& transparent) {
  const PixelColor c = frame.GetPixel(x, frame.Height() - 1 - top);
  if (transparent && c == *transparent) return {0, 0, 0, 0};
  return {c.B, c.G, c.R, 255};
}

}  // namespace kesmar
