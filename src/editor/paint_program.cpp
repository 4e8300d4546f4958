#include "editor/paint_program.h"

#include "platform/files.h"
#include "platform/process.h"
#include "texture/texture.h"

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

std::string WriteTempFrame(const CBitMap& frame, const std::string& exeDir, const std::string& name) {
  const std::string besideUs = exeDir + name;
  if (SaveBmpFile(besideUs, frame)) return besideUs;
  const std::string folder = PrivateDataFolder();
  if (folder.empty()) return besideUs;
  const std::string own = folder + name;
  if (frame.HasPixels()) {
    (void)SaveBmpFile(own, frame);
    return own;
  }
  // Nothing to write: open whatever an earlier Edit left, where it left it.
  return !IsFile(besideUs) && IsFile(own) ? own : besideUs;
}

}  // namespace kesmar
