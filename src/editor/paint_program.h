// The outside paint program a frame is edited in, and the scratch file it gets.
#pragma once

#include <string>
#include <vector>

#include "image/bitmap.h"

namespace kesmar {

// The programs tried, in order, after mspaint.exe: the first found on the PATH is used.
inline const std::vector<std::string> kPaintPrograms = {"kolourpaint", "pinta", "mtpaint", "gimp"};
// Opens the file in the desktop's own program where none of the above exists.
inline constexpr const char* kDesktopOpener = "xdg-open";

// Full path of mspaint.exe if the program search finds it, else of the first of
// kPaintPrograms on the PATH, else of the desktop opener; its bare name when not even that.
std::string PaintProgram();

// Writes `frame` to `name` (Temp.bmp unless told) in `exeDir`, or in the user's private data
// folder when that cannot be written, and returns the path the paint program should open.
// A frame without pixels writes nothing; the path is then the one the last Edit used.
std::string WriteTempFrame(const CBitMap& frame, const std::string& exeDir, const std::string& name = "Temp.bmp");

}  // namespace kesmar
