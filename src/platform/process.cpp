#include "platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace kesmar {

namespace {
QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
std::string U(const QString& s) { return s.toUtf8().toStdString(); }

QStringList Arguments(const std::vector<std::string>& args) {
  QStringList list;
  for (const auto& a : args) list << Q(a);
  return list;
}

#ifdef _WIN32
void SetShowWindow(QProcess& process, WORD mode, bool noConsole) {
  process.setCreateProcessArgumentsModifier([mode, noConsole](QProcess::CreateProcessArguments* a) {
    if (noConsole) a->flags |= CREATE_NO_WINDOW;
    a->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
    a->startupInfo->wShowWindow = mode;
  });
}
#endif
}  // namespace

struct ChildProcess::State {
  QProcess process;
  qint64 pid = 0;
  bool killed = false;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir) {
  QProcess& p = state_->process;
  p.setProgram(Q(program));
  p.setArguments(Arguments(args));
  if (!workingDir.empty()) p.setWorkingDirectory(Q(workingDir));
  // Nothing to read or type: a chatty converter must not fill a pipe nobody empties.
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
#ifdef _WIN32
  SetShowWindow(p, SW_HIDE, true);
#else
  // Its own process group, so that ending it also ends whatever it started.
  p.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
  p.start(QIODevice::NotOpen);
  if (!p.waitForStarted(30'000)) {
    p.kill();
    p.waitForFinished(-1);
    return false;
  }
  state_->pid = p.processId();
  return true;
}

bool ChildProcess::WaitForEnd(std::chrono::milliseconds slice) {
  QProcess& p = state_->process;
  if (p.state() == QProcess::NotRunning) return true;
  p.waitForFinished(int(std::max<std::chrono::milliseconds::rep>(slice.count(), 1)));
  return p.state() == QProcess::NotRunning;
}

void ChildProcess::Kill() {
  QProcess& p = state_->process;
  if (p.state() != QProcess::NotRunning) {
    state_->killed = true;
    p.kill();
    p.waitForFinished(-1);
  }
#ifndef _WIN32
  // Stragglers the converter left in its group; the group id stays reserved while any live.
  if (state_->pid > 0) ::kill(-pid_t(state_->pid), SIGKILL);
#endif
  state_->pid = 0;
}

bool ChildProcess::ExitedNormally() const {
  const QProcess& p = state_->process;
  return !state_->killed && p.state() == QProcess::NotRunning && p.error() != QProcess::FailedToStart &&
         p.exitStatus() == QProcess::NormalExit;
}

int ChildProcess::ExitCode() const { return state_->process.exitCode(); }

bool StartDetached(const std::string& program, const std::vector<std::string>& args, WindowMode mode) {
  QProcess p;
  p.setProgram(Q(program));
  p.setArguments(Arguments(args));
#ifdef _WIN32
  if (mode == WindowMode::Minimised) SetShowWindow(p, SW_SHOWMINIMIZED, false);
#else
  (void)mode;
#endif
  return p.startDetached();
}

std::string ExecutableDir() {
  QString dir;
  if (QCoreApplication::instance() != nullptr) {
    // The real file's folder: started through a link (an install's bin/kesmar), the converters
    // lie beside the file linked to. Without /proc, Qt knows only the path it was started by.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    dir = exe.canonicalPath();
    if (dir.isEmpty()) dir = exe.absolutePath();
  } else {
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    dir = QFileInfo(QString::fromWCharArray(buffer, int(n))).absolutePath();
#else
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) dir = QFileInfo(QString::fromStdString(exe.string())).absolutePath();
#endif
  }
  if (dir.isEmpty()) return {};
  return U(QDir::toNativeSeparators(dir) + QDir::separator());
}

std::string FindProgram(const std::string& name) {
  return U(QDir::toNativeSeparators(QStandardPaths::findExecutable(Q(name))));
}

}  // namespace kesmar
