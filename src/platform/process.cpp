#include "platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <atomic>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/native_names.h"
#include "platform/termination.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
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
void SetShowWindow(QProcess& process, WORD mode, bool noConsole, PROCESS_INFORMATION** started = nullptr) {
  process.setCreateProcessArgumentsModifier([mode, noConsole, started](QProcess::CreateProcessArguments* a) {
    if (noConsole) a->flags |= CREATE_NO_WINDOW;
    a->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
    a->startupInfo->wShowWindow = mode;
    // Held until it is in its job, so that nothing it starts escapes the job.
    if (started != nullptr) {
      a->flags |= CREATE_SUSPENDED;
      *started = a->processInformation;
    }
  });
}

// A job that ends every process in it when its last handle closes: at Kill, or with us.
HANDLE NewKillOnCloseJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}
#endif

#ifdef __linux__
// While a converter runs we are a child subreaper: what it starts and leaves behind becomes
// our child instead of init's, so it can be found, ended and reaped.
std::atomic<int> convertersRunning{0};

void ConverterStarted() {
  // Should we be killed outright, it tells a later run to look for what we leave.
  MarkConvertersStarted();
  if (convertersRunning++ == 0) prctl(PR_SET_CHILD_SUBREAPER, 1);
}
void ConverterGone() {
  if (--convertersRunning == 0) prctl(PR_SET_CHILD_SUBREAPER, 0);
}
#else
void ConverterStarted() {}
void ConverterGone() {}
#endif

std::atomic<unsigned> converterSerial{0};
}  // namespace

struct ChildProcess::State {
  QProcess process;
  qint64 pid = 0;
  bool killed = false;
  bool counted = false;
  // Carried in the environment of the converter and of everything it starts.
  std::string mark;
  std::unique_ptr<EndedOnTermination> onStop;
#ifdef _WIN32
  HANDLE job = nullptr;
  PROCESS_INFORMATION* started = nullptr;
#endif
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::string& errorFile) {
  Kill();
  QProcess& p = state_->process;
  p.setProgram(QtFileName(program));
  p.setArguments(Arguments(args));
  if (!workingDir.empty()) p.setWorkingDirectory(QtFileName(workingDir));
  // Nothing to read or type: a chatty converter must not fill a pipe nobody empties.
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(errorFile.empty() ? QProcess::nullDevice() : Q(errorFile));
  state_->mark = OwnerTag() + "." + std::to_string(++converterSerial);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kConverterMarkVariable), QString::fromStdString(state_->mark));
  // Started in one of our scratch folders, its output there needs no flush: we read it back
  // and remove it, and flush whatever we then place in the user's folder.
  if (!workingDir.empty() && IsScratchFolder(workingDir)) {
    environment.insert(QString::fromLatin1(kScratchFolderVariable), Q(workingDir));
  } else {
    environment.remove(QString::fromLatin1(kScratchFolderVariable));
  }
  p.setProcessEnvironment(environment);
#ifdef _WIN32
  SetShowWindow(p, SW_HIDE, true, &state_->started);
#else
  const pid_t caller = ::getpid();
  // Its own process group, so that ending it also ends whatever it started; and it dies
  // with us, even when we are killed outright (the signal comes when the thread that
  // started it ends: converters are started on the main thread).
  p.setChildProcessModifier([caller] {
    ::setpgid(0, 0);
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (::getppid() != caller) ::_exit(127);
  });
#endif
  auto hold = HoldTermination();
  ConverterStarted();
  state_->counted = true;
  p.start(QIODevice::NotOpen);
  if (!p.waitForStarted(30'000)) {
    p.kill();
    p.waitForFinished(-1);
    return false;
  }
  state_->pid = p.processId();
#ifdef _WIN32
  if (state_->started != nullptr && state_->started->hThread != nullptr) {
    state_->job = NewKillOnCloseJob();
    if (state_->job != nullptr) AssignProcessToJobObject(state_->job, state_->started->hProcess);
    ResumeThread(state_->started->hThread);
  }
#endif
  state_->onStop = std::make_unique<EndedOnTermination>(state_->pid, state_->mark);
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
#ifdef _WIN32
  if (state_->job != nullptr) {
    TerminateJobObject(state_->job, 1);
    CloseHandle(state_->job);
    state_->job = nullptr;
  }
  state_->started = nullptr;
#else
  if (state_->pid > 0) {
    // What it started and left behind, also outside its group (setsid), found by the mark
    // while alive; then stragglers in its group (the group id stays reserved while any live).
    EndMarkedDescendants(state_->mark);
    ::kill(-pid_t(state_->pid), SIGKILL);
    EndMarkedDescendants(state_->mark);
  }
#endif
  state_->onStop.reset();
  if (state_->counted) {
    state_->counted = false;
    ConverterGone();
  }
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
  p.setProgram(QtFileName(program));
  p.setArguments(Arguments(args));
#ifdef _WIN32
  if (mode == WindowMode::Minimised) SetShowWindow(p, SW_SHOWMINIMIZED, false);
#else
  (void)mode;
#endif
  return p.startDetached();
}

std::string ExecutableDir() {
#ifndef _WIN32
  // The system's own bytes of the name, which Qt's text could not keep for every name.
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path().string() + "/";
#endif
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
#endif
  }
  if (dir.isEmpty()) return {};
  return NativeFileName(QDir::toNativeSeparators(dir) + QDir::separator());
}

std::string FindProgram(const std::string& name) {
  return U(QDir::toNativeSeparators(QStandardPaths::findExecutable(Q(name))));
}

bool IsProgramFile(const std::string& path) {
  const QFileInfo file(QtFileName(path));
#ifdef _WIN32
  if (file.suffix().compare(QStringLiteral("exe"), Qt::CaseInsensitive) != 0) return false;
#endif
  return !path.empty() && file.isAbsolute() && file.isFile() && file.isExecutable();
}

}  // namespace kesmar
