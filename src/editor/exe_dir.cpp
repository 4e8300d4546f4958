#include "editor/exe_dir.h"

#include <QCoreApplication>
#include <QDir>

namespace kesmar {

// Asks Qt until the platform layer offers the executable's folder; swap the body then.
std::string ExecutableDir() {
  const QString dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  return (dir + QDir::separator()).toUtf8().toStdString();
}

}  // namespace kesmar
