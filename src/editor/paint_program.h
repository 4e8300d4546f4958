// The outside paint program a frame is edited in.
#pragma once

#include <string>
#include <vector>

namespace kesmar {

// The programs tried, in order, after mspaint.exe: the first found on the PATH is used.
inline const std::vector<std::string> kPaintPrograms = {"kolourpaint", "pinta", "mtpaint", "gimp"};
// Opens the file in the desktop's own program where none of the above exists.
inline constexpr const char* kDesktopOpener = "xdg-open";

// Full path of mspaint.exe if the program search finds it, else of the first of
// kPaintPrograms on the PATH, else of the desktop opener; its bare name when not even that.
std::string PaintProgram();

}  // namespace kesmar
