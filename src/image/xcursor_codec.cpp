// Reader and writer of X cursor files ("Xcur" with a table of contents and image chunks).
#include "image/xcursor_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "common/bytes.h"

namespace kesmar {
namespace {

constexpr std::uint32_t kFileHeaderSize = 16;
constexpr std::uint32_t kTocEntrySize = 12;
constexpr std::uint32_t kImageHeaderSize = 36;
constexpr std::uint32_t kFileVersion = 0x10000;
constexpr std::uint32_t kImageVersion = 1;
constexpr std::uint32_t kMaxSide = 0x7fff;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t b[4];
  StoreLe32(b, v);
  out.insert(out.end(), b, b + 4);
}

}  // namespace

CursorReadOutcome DecodeXcursor(std::span<const std::uint8_t> b, const std::string& fileName) {
  const auto refuse = [&](const std::string& what) {
    return CursorReadOutcome{nullptr, CursorRefusal(fileName, what)};
  };
  if (SniffCursorKind(b) != CursorKind::Xcursor) return refuse("нет подписи Xcur");
  if (b.size() < kFileHeaderSize) return refuse("заголовок обрезан");
  const std::uint32_t header = LoadLe32(b.data() + 4);
  const std::uint32_t ntoc = LoadLe32(b.data() + 12);
  if (header < kFileHeaderSize || header > b.size()) return refuse("неверная длина заголовка");
  if (ntoc > (b.size() - header) / kTocEntrySize)
    return refuse("оглавление на " + std::to_string(ntoc) + " записей длиннее файла");

  // Images by nominal size, each size's in the order of the table of contents.
  std::map<std::int32_t, std::vector<CursorPicture>> bySize;
  std::map<std::int32_t, std::vector<std::uint32_t>> delays;
  for (std::uint32_t t = 0; t < ntoc; ++t) {
    const std::uint8_t* e = b.data() + header + kTocEntrySize * t;
    const std::uint32_t type = LoadLe32(e), subtype = LoadLe32(e + 4), position = LoadLe32(e + 8);
    if (type != kXcursorImageType) continue;  // comments and whatever comes later
    const std::string which = "рисунок " + std::to_string(t + 1) + ": ";
    if (position > b.size() || b.size() - position < kImageHeaderSize)
      return refuse(which + "заголовок за концом файла");
    const std::uint8_t* c = b.data() + position;
    if (LoadLe32(c + 4) != type || LoadLe32(c + 8) != subtype) return refuse(which + "не совпадает с оглавлением");
    const std::uint32_t w = LoadLe32(c + 16), h = LoadLe32(c + 20);
    const std::uint32_t xhot = LoadLe32(c + 24), yhot = LoadLe32(c + 28), delay = LoadLe32(c + 32);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || subtype == 0 || subtype > kMaxSide)
      return refuse(which + "недопустимый размер " + std::to_string(w) + "x" + std::to_string(h));
    if (xhot > w || yhot > h) return refuse(which + "горячая точка вне рисунка");
    const std::uint64_t pixels = static_cast<std::uint64_t>(w) * h;
    if (pixels > static_cast<std::uint64_t>(kMaxCursorPixels)) return refuse(which + "слишком большой рисунок");
    // The pixels follow the fixed fields, as the X library reads them.
    if (pixels * 4 > b.size() - position - kImageHeaderSize) return refuse(which + "пиксели обрезаны");
    CursorPicture p;
    p.Width = static_cast<std::int32_t>(w);
    p.Height = static_cast<std::int32_t>(h);
    p.Nominal = static_cast<std::int32_t>(subtype);
    p.HotX = static_cast<std::int32_t>(std::min(xhot, w - 1));
    p.HotY = static_cast<std::int32_t>(std::min(yhot, h - 1));
    p.Rgb.resize(3 * pixels);
    // Premultiplied ARGB, stored little-endian: B, G, R, A. On black the channels are the picture.
    const std::uint8_t* in = c + kImageHeaderSize;
    for (std::uint64_t i = 0; i < pixels; ++i, in += 4) {
      p.Rgb[3 * i] = in[2];
      p.Rgb[3 * i + 1] = in[1];
      p.Rgb[3 * i + 2] = in[0];
    }
    bySize[p.Nominal].push_back(std::move(p));
    delays[static_cast<std::int32_t>(subtype)].push_back(delay);
  }
  if (bySize.empty()) return refuse("нет ни одного рисунка");

  auto cursor = std::make_unique<DesktopCursor>();
  cursor->Kind = CursorKind::Xcursor;
  std::vector<std::int32_t> sizes;
  std::size_t frames = 0;
  for (const auto& [size, pictures] : bySize) {
    sizes.push_back(size);
    frames = std::max(frames, pictures.size());
  }
  cursor->Frames.resize(frames);
  for (auto& [size, pictures] : bySize)
    for (std::size_t k = 0; k < pictures.size(); ++k) cursor->Frames[k].push_back(std::move(pictures[k]));
  const std::vector<std::uint32_t>& chosen = delays[PickCursorSize(sizes)];
  for (std::size_t k = 0; k < chosen.size(); ++k) cursor->Steps.push_back({k, chosen[k] / 1000.0});
  return {std::move(cursor), {}};
}

std::uint32_t XcursorDelayOf(double framesPerSecond) {
  if (!(framesPerSecond > 0)) return 1;
  return static_cast<std::uint32_t>(std::clamp(std::lround(1000 / framesPerSecond), 1L, 0x7fffffffL));
}

std::vector<std::uint8_t> EncodeXcursor(const std::vector<const CBitMap*>& frames, const CursorExportOptions& options,
                                        bool withDouble) {
  std::vector<std::uint32_t> scales{1};
  if (withDouble) scales.push_back(2);
  const std::uint32_t images = static_cast<std::uint32_t>(frames.size() * scales.size());
  std::vector<std::uint8_t> out;
  out.insert(out.end(), {'X', 'c', 'u', 'r'});
  for (const std::uint32_t v : {kFileHeaderSize, kFileVersion, images}) Put32(out, v);
  // The table of contents first; every image chunk of one size has the same length.
  std::uint64_t position = kFileHeaderSize + static_cast<std::uint64_t>(kTocEntrySize) * images;
  for (const std::uint32_t scale : scales) {
    const std::uint32_t side = 32 * scale;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      for (const std::uint32_t v : {kXcursorImageType, side, static_cast<std::uint32_t>(position)}) Put32(out, v);
      position += kImageHeaderSize + 4ull * side * side;
    }
  }
  out.reserve(static_cast<std::size_t>(position));
  const std::uint32_t hotX = static_cast<std::uint32_t>(std::clamp(options.HotX, 0, 31));
  const std::uint32_t hotY = static_cast<std::uint32_t>(std::clamp(options.HotY, 0, 31));
  const std::uint32_t delay = XcursorDelayOf(options.FramesPerSecond);
  for (const std::uint32_t scale : scales) {
    const std::uint32_t side = 32 * scale;
    for (const CBitMap* frame : frames) {
      for (const std::uint32_t v :
           {kImageHeaderSize, kXcursorImageType, side, kImageVersion, side, side, hotX * scale, hotY * scale, delay})
        Put32(out, v);
      for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
          // Opaque or left out: premultiplied is then the colour itself, or zero.
          const auto px = CursorPixelOf(*frame, static_cast<std::int32_t>(x / scale),
                                        static_cast<std::int32_t>(y / scale), options.Transparent);
          out.insert(out.end(), px.begin(), px.end());
        }
      }
    }
  }
  return out;
}

}  // namespace kesmar
