// The real ImageMagick, for the tests that check our files against another program's.
#pragma once

#include <QStandardPaths>
#include <QString>

namespace kesmar::test {

// ImageMagick by its own names only: "magick", else Debian's "convert-im6.q16"; never
// "convert", which on Windows is the system's disk converter, nor a stand-in in /usr/local.
// Looked up once, before any test changes the PATH; empty when there is none.
inline QString ImageMagick() {
  static const QString found = [] {
    for (const char* name : {"magick", "convert-im6.q16"}) {
      const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
      if (!path.isEmpty() && !path.startsWith(QStringLiteral("/usr/local/"))) return path;
    }
    return QString();
  }();
  return found;
}

}  // namespace kesmar::test
