// kesmar-strip: the command-line companion of the editor. Messages go to standard error.
#include <QCoreApplication>
#include <QStringList>

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "common/message_sink.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/termination.h"
#include "striptool/commands.h"
#include "striptool/progress.h"

namespace {

// A message as one block of lines on standard error.
void PrintToStandardError(const std::string& text) {
  kesmar::strip::BreakProgressLine();
  std::cerr << text << '\n' << std::flush;
}

int Run(int argc, char* argv[], std::chrono::steady_clock::time_point start) {
  QCoreApplication app(argc, argv);
  kesmar::UseUtf8Console();
  kesmar::SetMessageSink(PrintToStandardError);
  kesmar::InstallTerminationCleanup();
  kesmar::CleanUpAfterEarlierRuns();

  std::vector<std::string> args;
#ifdef _WIN32
  // Through Qt, so that file names arrive as UTF-8.
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
#else
  // The system's bytes as they are: a name that is not UTF-8 must reach the same file.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif

  kesmar::strip::Context context;
  context.Start = start;
  context.Converters.ToolDir = kesmar::ExecutableDir();
  context.Out = &std::cout;
  context.ShowProgress = kesmar::StandardErrorIsTerminal();
  return kesmar::strip::RunCommandLine(args, context);
}

}  // namespace

int main(int argc, char* argv[]) {
  const auto start = std::chrono::steady_clock::now();
  // Whatever escapes is told and ends with the failure code, never with an abort.
  try {
    return Run(argc, argv, start);
  } catch (const std::bad_alloc&) {
    PrintToStandardError("Не хватает памяти, команда не выполнена.");
  } catch (const std::exception& e) {
    PrintToStandardError(std::string("Внутренняя ошибка, команда не выполнена: ") + e.what());
  } catch (...) {
    PrintToStandardError("Внутренняя ошибка, команда не выполнена.");
  }
  return 1;
}
