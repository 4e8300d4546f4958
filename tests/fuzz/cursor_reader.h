// The checks every desktop cursor reader's fuzz target makes: whatever a reader accepts
// imports into bounded 32 x 32 frames with the hot spot inside, and survives a write as
// .ani and as an X cursor and a second read unchanged.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "image/ani_codec.h"
#include "image/cursor_image.h"
#include "image/xcursor_codec.h"

namespace kesmar::fuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline void CheckCursorReader(CursorReadOutcome read) {
  if (!read.Cursor) {
    Check(read.Reason.starts_with(kMsgBadCursor));
    return;
  }
  DesktopCursor& cursor = *read.Cursor;
  Check(!cursor.Frames.empty() && !cursor.Steps.empty());
  // A PNG entry is the layer above's to decode; a black picture of its size stands in here.
  for (auto& frame : cursor.Frames) {
    for (CursorPicture& p : frame) {
      Check(p.Width > 0 && p.Height > 0 && static_cast<std::int64_t>(p.Width) * p.Height <= kMaxCursorPixels);
      Check(p.HotX >= 0 && p.HotX < p.Width && p.HotY >= 0 && p.HotY < p.Height);
      if (p.Rgb.empty()) {
        Check(!p.Png.empty());
        p.Rgb.assign(3 * static_cast<std::size_t>(p.Width) * p.Height, 0);
      }
      Check(p.Rgb.size() == 3 * static_cast<std::size_t>(p.Width) * p.Height);
    }
  }
  for (const CursorScale scale : {CursorScale::Nearest, CursorScale::Smooth}) {
    CursorImportOptions options;
    options.Scale = scale;
    // Repeats to keep durations only where they stay few: a hostile delay makes up to
    // kMaxImportedFrames frames, correct but slow under the sanitizers.
    double repeats = 0;
    for (const CursorStep& step : cursor.Steps) repeats += std::max(1.0, step.Seconds * options.FramesPerSecond + 1);
    options.KeepDurations = scale == CursorScale::Smooth && repeats < 1000;
    const ImportedCursor imported = CursorToFrames(cursor, options, "fuzz");
    if (imported.Frames.empty()) {
      Check(imported.Reason.starts_with(kMsgBadCursor));
      continue;
    }
    Check(imported.Frames.size() <= kMaxImportedFrames);
    Check(imported.HotX >= 0 && imported.HotX < 32 && imported.HotY >= 0 && imported.HotY < 32);
    if (imported.Frames.size() > 64) continue;  // the write-back below is for the small ones
    std::vector<const CBitMap*> frames;
    for (const auto& f : imported.Frames) {
      Check(f->Width() == 32 && f->Height() == 32 && f->HasPixels());
      frames.push_back(f.get());
    }
    CursorExportOptions out;
    out.HotX = imported.HotX;
    out.HotY = imported.HotY;
    out.Transparent = std::nullopt;
    for (const bool ani : {true, false}) {
      const auto bytes = ani ? EncodeAni(frames, out) : EncodeXcursor(frames, out, false);
      const CursorReadOutcome again = DecodeDesktopCursor(bytes, "again");
      Check(again.Cursor != nullptr);
      const ImportedCursor back = CursorToFrames(*again.Cursor, {}, "again");
      Check(back.Frames.size() == frames.size() && back.HotX == out.HotX && back.HotY == out.HotY);
      for (std::size_t i = 0; i < frames.size(); ++i)
        for (int y = 0; y < 32; ++y)
          for (int x = 0; x < 32; ++x) Check(back.Frames[i]->GetPixel(x, y) == frames[i]->GetPixel(x, y));
    }
  }
}

}  // namespace kesmar::fuzz
