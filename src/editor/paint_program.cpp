#include "editor/paint_program.h"

#include "platform/files.h"
#include "platform/process.h"

namespace kesmar {

std::string PaintProgram() {
  std::string found = FindProgram("mspaint.exe");
  for (const std::string& name : kPaintPrograms) {
    if (!found.empty()) break;
    found = FindProgram(name);
  }
  if (found.empty()) found = FindProgram(kDesktopOpener);
  return found.empty() ? kDesktopOpener : found;
}

}  // namespace kesmar
