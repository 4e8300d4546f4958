// Windows animated cursors (.ani): RIFF "ACON" with "anih" (36 bytes), optional "rate" and
// "seq " (in jiffies of 1/60 s) and "LIST" "fram" holding one "icon" chunk (an .ico or .cur
// file) per frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/cursor_image.h"

namespace kesmar {

inline constexpr double kJiffiesPerSecond = 60;

// Frames in the order of "seq " (repeats included) with the rate of each step.
CursorReadOutcome DecodeAni(std::span<const std::uint8_t> bytes, const std::string& fileName);

// The display rate for a speed: jiffies, at least 1.
std::uint32_t AniJiffiesOf(double framesPerSecond);

// Every frame (32 x 32) as a 32-bit cursor entry with its AND mask and the hot spot, at the
// rate of options' speed.
std::vector<std::uint8_t> EncodeAni(const std::vector<const CBitMap*>& frames, const CursorExportOptions& options);

}  // namespace kesmar
