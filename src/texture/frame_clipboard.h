// Frames on the system clipboard: a PNG picture for other programs (one frame as it is, many as
// a vertical sheet) beside a private type that carries the exact frames back into Kesmar.
#pragma once

#include <QMimeData>
#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"

namespace kesmar {

// The private type: "KSMF", then the count and each frame's pixel block (32 x 32, 24 bits).
inline constexpr const char* kFramesMimeType = "application/x-kesmar-frames";

// The clipboard's content for `frames` (at least one; a frame without pixels goes as black).
std::unique_ptr<QMimeData> FramesToMime(const std::vector<const CBitMap*>& frames);

// What a paste gives: the frames in order, or none and why (in Russian, for the user).
struct PastedFrames {
  std::vector<std::unique_ptr<CBitMap>> Frames;
  std::string Reason;
};

// Frames from the clipboard's content: Kesmar's own exactly; a picture of 32 x 32 as one frame,
// one whose sides are multiples of 32 cut by the sheet rules (the layout guessed from its size),
// each pixel laid on black; any other picture or none is refused with the reason.
PastedFrames FramesFromMime(const QMimeData* mime);

// One frame's picture from the clipboard's content, for a paste into a frame: Kesmar's own
// single frame exactly, or a picture of 32 x 32 laid on black; any other picture (a sheet too)
// or none is refused with the reason.
PastedFrames FramePictureFromMime(const QMimeData* mime);

}  // namespace kesmar
