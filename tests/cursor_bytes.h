// Desktop cursor files built byte by byte for the tests: icon entries of every depth, .ani
// files with "seq " and "rate", X cursor files of several sizes.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kesmar::test {

using CursorBytes = std::vector<std::uint8_t>;

inline void Append32(CursorBytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Append16(CursorBytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void AppendId(CursorBytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// A DIB entry of `w` x `h` at `bits` per pixel. `value(x, top)` gives a palette index (up to 8
// bits) or 0xAARRGGBB (24 and 32 bits); `masked(x, top)` the AND mask's bit.
inline CursorBytes DibEntry(std::int32_t w, std::int32_t h, std::uint16_t bits,
                            const std::vector<std::uint32_t>& palette,
                            const std::function<std::uint32_t(int, int)>& value,
                            const std::function<bool(int, int)>& masked) {
  CursorBytes b;
  Append32(b, 40);
  Append32(b, static_cast<std::uint32_t>(w));
  Append32(b, static_cast<std::uint32_t>(2 * h));
  Append16(b, 1);
  Append16(b, bits);
  for (int i = 0; i < 4; ++i) Append32(b, 0);  // compression, image size, resolution
  Append32(b, static_cast<std::uint32_t>(palette.size()));
  Append32(b, 0);
  for (const std::uint32_t c : palette) Append32(b, c);  // B, G, R, 0 in memory
  const std::size_t stride = (static_cast<std::size_t>(w) * bits + 31) / 32 * 4;
  for (int y = h - 1; y >= 0; --y) {
    CursorBytes row(stride, 0);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = value(x, y);
      if (bits >= 24) {
        for (int i = 0; i < bits / 8; ++i) row[x * (bits / 8) + i] = static_cast<std::uint8_t>(v >> (8 * i));
      } else {
        const std::size_t bit = static_cast<std::size_t>(x) * bits;
        row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  const std::size_t maskStride = (static_cast<std::size_t>(w) + 31) / 32 * 4;
  for (int y = h - 1; y >= 0; --y) {
    CursorBytes row(maskStride, 0);
    for (int x = 0; x < w; ++x)
      if (masked(x, y)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

struct IconEntry {
  CursorBytes Data;
  std::int32_t W = 0, H = 0;
  std::uint16_t HotX = 0, HotY = 0;
};

// An .ico (type 1) or .cur (type 2) of the entries, in the order given.
inline CursorBytes IconFile(const std::vector<IconEntry>& entries, std::uint16_t type) {
  CursorBytes b;
  Append16(b, 0);
  Append16(b, type);
  Append16(b, static_cast<std::uint16_t>(entries.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const IconEntry& e : entries) {
    b.push_back(static_cast<std::uint8_t>(e.W));
    b.push_back(static_cast<std::uint8_t>(e.H));
    b.push_back(0);
    b.push_back(0);
    Append16(b, e.HotX);
    Append16(b, e.HotY);
    Append32(b, static_cast<std::uint32_t>(e.Data.size()));
    Append32(b, offset);
    offset += static_cast<std::uint32_t>(e.Data.size());
  }
  for (const IconEntry& e : entries) b.insert(b.end(), e.Data.begin(), e.Data.end());
  return b;
}

inline CursorBytes Chunk(const char* id, const CursorBytes& data) {
  CursorBytes b;
  AppendId(b, id);
  Append32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) b.push_back(0);
  return b;
}

// An .ani of `icons`, with "seq " and "rate" when not empty.
inline CursorBytes AniFile(const std::vector<CursorBytes>& icons, const std::vector<std::uint32_t>& seq,
                           const std::vector<std::uint32_t>& rate, std::uint32_t defaultRate, std::uint32_t flags = 1) {
  CursorBytes anih;
  const std::uint32_t steps = static_cast<std::uint32_t>(seq.empty() ? icons.size() : seq.size());
  for (const std::uint32_t v : {36u, static_cast<std::uint32_t>(icons.size()), steps, 0u, 0u, 0u, 0u, defaultRate,
                                flags | (seq.empty() ? 0u : 2u)})
    Append32(anih, v);
  CursorBytes body;
  AppendId(body, "ACON");
  const auto add = [&](const CursorBytes& c) { body.insert(body.end(), c.begin(), c.end()); };
  add(Chunk("anih", anih));
  if (!rate.empty()) {
    CursorBytes r;
    for (const std::uint32_t v : rate) Append32(r, v);
    add(Chunk("rate", r));
  }
  if (!seq.empty()) {
    CursorBytes s;
    for (const std::uint32_t v : seq) Append32(s, v);
    add(Chunk("seq ", s));
  }
  CursorBytes list;
  AppendId(list, "fram");
  for (const CursorBytes& icon : icons) {
    const CursorBytes c = Chunk("icon", icon);
    list.insert(list.end(), c.begin(), c.end());
  }
  add(Chunk("LIST", list));
  CursorBytes file;
  AppendId(file, "RIFF");
  Append32(file, static_cast<std::uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

struct XcursorImage {
  std::uint32_t Nominal = 32, W = 32, H = 32, HotX = 0, HotY = 0, Delay = 0;
  std::function<std::uint32_t(int, int)> Argb;  // premultiplied
};

inline CursorBytes XcursorFile(const std::vector<XcursorImage>& images) {
  CursorBytes b;
  AppendId(b, "Xcur");
  Append32(b, 16);
  Append32(b, 0x10000);
  Append32(b, static_cast<std::uint32_t>(images.size()));
  std::uint32_t position = static_cast<std::uint32_t>(16 + 12 * images.size());
  for (const XcursorImage& i : images) {
    Append32(b, 0xfffd0002);
    Append32(b, i.Nominal);
    Append32(b, position);
    position += 36 + 4 * i.W * i.H;
  }
  for (const XcursorImage& i : images) {
    for (const std::uint32_t v : {36u, 0xfffd0002u, i.Nominal, 1u, i.W, i.H, i.HotX, i.HotY, i.Delay}) Append32(b, v);
    for (std::uint32_t y = 0; y < i.H; ++y)
      for (std::uint32_t x = 0; x < i.W; ++x) Append32(b, i.Argb(static_cast<int>(x), static_cast<int>(y)));
  }
  return b;
}

}  // namespace kesmar::test
