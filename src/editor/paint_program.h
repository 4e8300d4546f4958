// The outside paint program a frame is edited in.
#pragma once

#include <string>
#include <vector>

namespace kesmar {

// The programs tried, in order, after mspaint.exe: the first found on the PATH is used.
inline const std::vector<std::string> kPaintPrograms = {"kolourpaint", "pinta", "mtpaint", "gimp"};
// Opens the file in the desktop's own program where none of the above exists.
inline constexpr const char* kDesktopOpener = "xdg-open";

// Full paths of the paint programs the program search finds, in the order tried: mspaint.exe,
// kPaintPrograms, the desktop opener.
std::vector<std::string> FoundPaintPrograms();

// Full path of the first of FoundPaintPrograms(); the desktop opener's bare name when none is
// found.
std::string PaintProgram();

// The program an edit starts when the user chose `chosen` ("": none chosen).
struct PaintProgramUse {
  std::string Program;      // `chosen` while it is a program file, else PaintProgram()
  bool ChosenGone = false;  // a program was chosen but is no program file any more
};
PaintProgramUse PaintProgramFor(const std::string& chosen);

}  // namespace kesmar
