// Our .ani and .cur as Windows itself loads and draws them: LoadImageW from the file, every
// step drawn with DrawIconEx onto black, and the hot spot GetIconInfo reports.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "image/ani_codec.h"
#include "image/ico_codec.h"

namespace kesmar {
namespace {

// Frame k: colours that change from pixel to pixel, black (left out) on its first row.
std::unique_ptr<CBitMap> Frame(int k) {
  auto f = std::make_unique<CBitMap>(32, 32, PixelColor{});
  for (int top = 1; top < 32; ++top)
    for (int x = 0; x < 32; ++x)
      f->SetPixel(x, 31 - top,
                  PixelColor{static_cast<std::uint8_t>(x * 8 + k), static_cast<std::uint8_t>(top * 8),
                             static_cast<std::uint8_t>(40 * k + 3)});
  return f;
}

PixelColor At(const CBitMap& frame, int x, int top) { return frame.GetPixel(x, frame.Height() - 1 - top); }

std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kesmar-cursor-" + std::to_string(GetCurrentProcessId()) + "-" + name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Draws step `step` of `cursor` onto a black 32 x 32 bitmap; the pixels top row first.
std::vector<PixelColor> Drawn(HCURSOR cursor, UINT step) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 32;
  info.bmiHeader.biHeight = -32;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<PixelColor> out;
  if (bitmap == nullptr) {
    DeleteDC(dc);
    return out;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::memset(bits, 0, 32 * 32 * 4);
  const bool drawn = DrawIconEx(dc, 0, 0, cursor, 32, 32, step, nullptr, DI_NORMAL) != 0;
  GdiFlush();
  if (drawn) {
    const auto* p = static_cast<const std::uint8_t*>(bits);
    for (int i = 0; i < 32 * 32; ++i) out.push_back({p[4 * i + 2], p[4 * i + 1], p[4 * i]});
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

void ExpectHotSpot(HCURSOR cursor, DWORD x, DWORD y) {
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, x);
  EXPECT_EQ(info.yHotspot, y);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
}

TEST(WindowsCursors, LoadImageDrawsEveryStepOfOurAniAsOurFrames) {
  const auto a = Frame(0), b = Frame(1), c = Frame(2);
  const std::vector<const CBitMap*> frames{a.get(), b.get(), c.get()};
  CursorExportOptions options;
  options.HotX = 6;
  options.HotY = 25;
  const auto path = Write("walk.ani", EncodeAni(frames, options));
  HCURSOR cursor =
      static_cast<HCURSOR>(LoadImageW(nullptr, path.wstring().c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(cursor, nullptr) << GetLastError();
  ExpectHotSpot(cursor, 6, 25);
  for (UINT step = 0; step < frames.size(); ++step) {
    const std::vector<PixelColor> drawn = Drawn(cursor, step);
    ASSERT_EQ(drawn.size(), 32u * 32u) << "step " << step;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(drawn[y * 32 + x], At(*frames[step], x, y)) << step << ": " << x << "," << y;
  }
  DestroyCursor(cursor);
  std::filesystem::remove(path);
}

TEST(WindowsCursors, LoadImageDrawsOurCurAsOurFrame) {
  const auto frame = Frame(3);
  CursorExportOptions options;
  options.HotX = 31;
  options.HotY = 0;
  const auto path = Write("one.cur", EncodeCur(*frame, options));
  HCURSOR cursor =
      static_cast<HCURSOR>(LoadImageW(nullptr, path.wstring().c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(cursor, nullptr) << GetLastError();
  ExpectHotSpot(cursor, 31, 0);
  const std::vector<PixelColor> drawn = Drawn(cursor, 0);
  ASSERT_EQ(drawn.size(), 32u * 32u);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(drawn[y * 32 + x], At(*frame, x, y)) << x << "," << y;
  DestroyCursor(cursor);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kesmar
