// X cursor files (Xcursor(3)): "Xcur", a table of contents, and image chunks of premultiplied
// ARGB pixels with a nominal size, a hot spot and a delay in milliseconds each.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/cursor_image.h"

namespace kesmar {

inline constexpr std::uint32_t kXcursorImageType = 0xfffd0002;

// Frame k holds the k-th image of every nominal size; the steps take the delays of the size
// the import picks (PickCursorSize).
CursorReadOutcome DecodeXcursor(std::span<const std::uint8_t> bytes, const std::string& fileName);

// The delay for a speed: milliseconds, at least 1.
std::uint32_t XcursorDelayOf(double framesPerSecond);

// Every frame (32 x 32) at nominal size 32 and, with `withDouble`, at 64 with each pixel
// doubled; the hot spot (doubled too) and the delay of options' speed.
std::vector<std::uint8_t> EncodeXcursor(const std::vector<const CBitMap*>& frames, const CursorExportOptions& options,
                                        bool withDouble);

}  // namespace kesmar
