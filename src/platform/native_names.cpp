#include "platform/native_names.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include <QByteArray>
#include <QFile>

#include <vector>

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

std::string ChosenFileName(const QString& name) {
#ifdef _WIN32
  return NativeFileName(name);
#else
  constexpr QChar kReplaced(0xFFFD);
  if (!name.contains(kReplaced)) return NativeFileName(name);
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  const QString leaf = name.mid(slash + 1);
  std::string folder = slash < 0 ? std::string() : ChosenFileName(name.left(slash));
  if (slash == 0) folder = "/";
  if (slash > 0 && folder.empty()) return {};
  if (!leaf.contains(kReplaced)) return folder + (slash > 0 ? "/" : "") + NativeFileName(leaf);
  std::vector<std::string> matches;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string bytes = entry.path().filename().string();
    if (QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size()))) == leaf) matches.push_back(bytes);
  }
  if (matches.size() > 1) return {};
  const std::string spelled = matches.empty() ? NativeFileName(leaf) : matches.front();
  return folder.empty() ? spelled : (folder == "/" ? "/" : folder + "/") + spelled;
#endif
}

bool QtCanName(const std::string& path) { return NativeFileName(QtFileName(path)) == path; }

std::filesystem::path NativePathOf(const QString& name) { return PathFromUtf8(NativeFileName(name)); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* all = CommandLineToArgvW(GetCommandLineW(), &count);
  if (all == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(QString::fromWCharArray(all[i]).toStdString());
  LocalFree(all);
  return args;
#else
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
#endif
}

}  // namespace kesmar
