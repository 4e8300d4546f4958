// QSettings in INI form on every platform, so the file is one a user can read and a test can
// point elsewhere (QSettings::setPath, or XDG_CONFIG_HOME on Linux).
#include "platform/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace kesmar {

namespace {
constexpr int kLargestSide = 1 << 16;
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string U(const QString& s) { return s.toStdString(); }
}  // namespace

struct Settings::State {
  QSettings store;
  template <class... Args>
  explicit State(Args&&... args) : store(std::forward<Args>(args)...) {}
};

namespace {

// The user's settings file where QSettings keeps an INI file of Kesmar's (its folder as
// QSettings::setPath or the platform gives it), found without opening it: QSettings reads the
// file, and the organisation's beside it, as it is made, and blocks for ever on a FIFO. The
// folder is learnt from a name of which no file exists.
QString UserSettingsFile() {
  const QString probeOrganisation = QStringLiteral("kesmar-probe-%1").arg(QCoreApplication::applicationPid());
  const QSettings probe(QSettings::IniFormat, QSettings::UserScope, probeOrganisation, QStringLiteral("probe"));
  const QString folder = QFileInfo(QFileInfo(probe.fileName()).path()).path();  // above the probe's own
  return QDir(folder).filePath(QStringLiteral("Kesmar/kesmar.ini"));
}

// The file QSettings may open: `path` unless something other than a regular file (a FIFO, a
// device, a folder) is there, which is never opened, so nothing is read from it or written to it.
QString OpenableSettingsFile(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isFile() ? QString() : path;
}

}  // namespace

Settings::Settings()
    : state_(std::make_unique<State>(OpenableSettingsFile(UserSettingsFile()), QSettings::IniFormat)) {}

Settings::Settings(const std::string& path)
    : state_(std::make_unique<State>(OpenableSettingsFile(Q(path)), QSettings::IniFormat)) {}

Settings::~Settings() { state_->store.sync(); }

int Settings::Int(const char* key, int fallback, int min, int max) const {
  bool ok = false;
  const int value = state_->store.value(key).toInt(&ok);
  return ok && value >= min && value <= max ? value : fallback;
}

void Settings::SetInt(const char* key, int value) { state_->store.setValue(key, value); }

std::string Settings::Text(const char* key, const std::string& fallback) const {
  const QVariant value = state_->store.value(key);
  return value.isValid() && value.canConvert<QString>() ? U(value.toString()) : fallback;
}

void Settings::SetText(const char* key, const std::string& value) { state_->store.setValue(key, Q(value)); }

std::vector<std::string> Settings::TextList(const char* key) const {
  std::vector<std::string> out;
  for (const QString& s : state_->store.value(key).toStringList()) {
    if (!s.isEmpty()) out.push_back(U(s));
  }
  return out;
}

void Settings::SetTextList(const char* key, const std::vector<std::string>& values) {
  QStringList list;
  for (const std::string& s : values) list.push_back(Q(s));
  state_->store.setValue(key, list);
}

// Kept as four numbers in one line, "left top width height": readable and hard to half-break.
std::optional<ScreenPlace> Settings::Place(const char* key) const {
  const QStringList parts = state_->store.value(key).toStringList().join(' ').split(' ', Qt::SkipEmptyParts);
  if (parts.size() != 4) return std::nullopt;
  int n[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    n[i] = parts[i].toInt(&ok);
    if (!ok || n[i] < -kLargestSide || n[i] > kLargestSide) return std::nullopt;
  }
  if (n[2] < 0 || n[3] < 0) return std::nullopt;
  return ScreenPlace{n[0], n[1], n[2], n[3]};
}

void Settings::SetPlace(const char* key, const ScreenPlace& p) {
  state_->store.setValue(key, QString("%1 %2 %3 %4").arg(p.Left).arg(p.Top).arg(p.Width).arg(p.Height));
}

std::vector<std::string> Settings::RecentFiles() const {
  std::vector<std::string> files = TextList(setting::kRecentFiles);
  if (files.size() > std::size_t(kRecentFilesKept)) files.resize(kRecentFilesKept);
  return files;
}

void Settings::AddRecentFile(const std::string& path) {
  std::vector<std::string> files{path};
  for (const std::string& f : RecentFiles()) {
    if (f != path && files.size() < std::size_t(kRecentFilesKept)) files.push_back(f);
  }
  SetTextList(setting::kRecentFiles, files);
}

bool Settings::Save() {
  state_->store.sync();
  return state_->store.status() == QSettings::NoError;
}

std::string Settings::Path() const { return U(state_->store.fileName()); }

}  // namespace kesmar
