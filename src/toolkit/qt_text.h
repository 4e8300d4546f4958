// Conversions between the program's UTF-8 texts and Qt's strings (toolkit-internal).
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "toolkit/controls.h"

class QMimeData;

namespace kesmar {

// The local files among the URLs of dragged data, in their order (controls.cpp).
std::vector<std::string> LocalFilesOf(const QMimeData* data);

inline QString ToQt(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
inline std::string FromQt(const QString& text) { return text.toUtf8().toStdString(); }
// "\r\n" as a line break for a widget that breaks at "\n".
inline QString LinesToQt(const std::string& text) {
  QString s = ToQt(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace kesmar
