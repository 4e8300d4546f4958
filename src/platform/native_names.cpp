#include "platform/native_names.h"

#include <QFile>

#include "common/paths.h"

namespace kesmar {

QString QtFileName(const std::string& path) {
#ifdef _WIN32
  return QString::fromUtf8(path.data(), qsizetype(path.size()));
#else
  return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
#endif
}

std::string NativeFileName(const QString& name) {
#ifdef _WIN32
  return name.toUtf8().toStdString();
#else
  return QFile::encodeName(name).toStdString();
#endif
}

std::filesystem::path NativePathOf(const QString& name) { return PathFromUtf8(NativeFileName(name)); }

}  // namespace kesmar
