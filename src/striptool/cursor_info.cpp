#include "striptool/cursor_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

namespace kesmar::strip {
namespace {

std::string SizeText(std::int32_t w, std::int32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// "6/60 с" for an .ani's step (its own unit, the jiffy), "50 мс" for an X cursor's delay.
std::string DurationText(CursorKind kind, double seconds) {
  if (kind == CursorKind::Ani) return std::to_string(std::lround(seconds * 60)) + "/60 с";
  return std::to_string(std::lround(seconds * 1000)) + " мс";
}

}  // namespace

const char* CursorKindName(CursorKind kind) {
  switch (kind) {
    case CursorKind::Ani: return "ani";
    case CursorKind::Cur: return "cur";
    case CursorKind::Ico: return "ico";
    case CursorKind::Xcursor: return "xcursor";
    case CursorKind::None: break;
  }
  return "unknown";
}

std::string DescribeCursor(const DesktopCursor& cursor) {
  // Every picture size the file holds, by the size it files them under.
  std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> sizes;
  for (const auto& frame : cursor.Frames)
    for (const CursorPicture& p : frame) sizes.emplace_back(p.Nominal, p.Width, p.Height);
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  std::string text = ",";
  for (const auto& [nominal, w, h] : sizes) text += " " + SizeText(w, h);
  text += ", кадров: " + std::to_string(cursor.Frames.size());
  if (cursor.Kind == CursorKind::Ani) text += ", шагов: " + std::to_string(cursor.Steps.size());
  // The hot spot an import takes: the first step's picture of the size it picks.
  if (cursor.Kind != CursorKind::Ico && !cursor.Steps.empty() && cursor.Steps.front().Frame < cursor.Frames.size()) {
    const CursorPicture* p =
        PictureOfSize(cursor.Frames[cursor.Steps.front().Frame], PickCursorSize(CursorSizes(cursor)));
    if (p != nullptr) {
      text += ", горячая точка: " + std::to_string(p->HotX) + "," + std::to_string(p->HotY);
      // Of which picture, where there are several sizes.
      if (sizes.size() > 1) text += " (" + SizeText(p->Width, p->Height) + ")";
    }
  }
  if (cursor.Steps.size() > 1) {
    const auto [shortest, longest] =
        std::minmax_element(cursor.Steps.begin(), cursor.Steps.end(),
                            [](const CursorStep& a, const CursorStep& b) { return a.Seconds < b.Seconds; });
    const std::string low = DurationText(cursor.Kind, shortest->Seconds);
    const std::string high = DurationText(cursor.Kind, longest->Seconds);
    text += cursor.Kind == CursorKind::Ani ? ", шаг: " : ", задержка: ";
    text += low == high ? low : "от " + low + " до " + high;
  }
  return text;
}

}  // namespace kesmar::strip
