#include "editor/paint_program.h"

#include "platform/process.h"

namespace kesmar {

std::vector<std::string> FoundPaintPrograms() {
  std::vector<std::string> names = {"mspaint.exe"};
  names.insert(names.end(), kPaintPrograms.begin(), kPaintPrograms.end());
  names.emplace_back(kDesktopOpener);
  std::vector<std::string> found;
  for (const std::string& name : names) {
    std::string path = FindProgram(name);
    if (!path.empty()) found.push_back(std::move(path));
  }
  return found;
}

std::string PaintProgram() {
  const std::vector<std::string> found = FoundPaintPrograms();
  return found.empty() ? kDesktopOpener : found.front();
}

PaintProgramUse PaintProgramFor(const std::string& chosen) {
  if (chosen.empty()) return {PaintProgram(), false};
  if (IsProgramFile(chosen)) return {chosen, false};
  return {PaintProgram(), true};
}

}  // namespace kesmar
