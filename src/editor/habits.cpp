#include "editor/habits.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace kesmar {

namespace {
constexpr char kRecentKey[] = "recent/textures";
constexpr char kFolderKey[] = "folders/texture";

// A broken or unwritable settings file only means nothing is remembered.
QSettings Store() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Kesmar", "kesmar"); }
}  // namespace

std::vector<std::string> WithRecent(std::vector<std::string> recent, const std::string& path, std::size_t limit) {
  recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
  recent.insert(recent.begin(), path);
  if (recent.size() > limit) recent.resize(limit);
  return recent;
}

std::vector<std::string> LoadRecentTextures() {
  std::vector<std::string> recent;
  for (const QString& path : Store().value(kRecentKey).toStringList()) {
    if (!path.isEmpty() && recent.size() < kRecentTextures) recent.push_back(path.toUtf8().toStdString());
  }
  return recent;
}

void SaveRecentTextures(const std::vector<std::string>& recent) {
  QStringList list;
  for (const std::string& path : recent) list << QString::fromUtf8(path.data(), qsizetype(path.size()));
  Store().setValue(kRecentKey, list);
}

std::string LoadTextureFolder() { return Store().value(kFolderKey).toString().toUtf8().toStdString(); }

void SaveTextureFolder(const std::string& folder) {
  Store().setValue(kFolderKey, QString::fromUtf8(folder.data(), qsizetype(folder.size())));
}

}  // namespace kesmar
