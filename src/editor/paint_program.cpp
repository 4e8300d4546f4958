#include "editor/paint_program.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include "platform/files.h"
#include "platform/process.h"

namespace kesmar {

namespace {
// The user's own folder for Temp.bmp, made if needed; "" when there is none.
std::string PrivateFolder() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  if (dir.isEmpty() || !QDir().mkpath(dir)) return {};
  return (QDir::toNativeSeparators(dir) + QDir::separator()).toUtf8().toStdString();
}
}  // namespace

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
  if (frame.SaveToFile(besideUs)) return besideUs;
  const std::string folder = PrivateFolder();
  if (folder.empty()) return besideUs;
  const std::string own = folder + name;
  if (frame.HasPixels()) {
    frame.SaveToFile(own);
    return own;
  }
  // Nothing to write: open whatever an earlier Edit left, where it left it.
  return !IsFile(besideUs) && IsFile(own) ? own : besideUs;
}

}  // namespace kesmar
