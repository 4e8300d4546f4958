// kesmar-strip: the command-line companion of the editor. Messages go to standard error.
#include <QCoreApplication>
#include <QStringList>

#include <iostream>
#include <string>
#include <vector>

#include "common/message_sink.h"
#include "platform/console.h"
#include "platform/process.h"
#include "strip/commands.h"
#include "strip/progress.h"

namespace {

// A message as one block of lines on standard error; "\r\n" is the sink's line break.
void PrintToStandardError(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  kesmar::strip::BreakProgressLine();
  std::cerr << out << '\n' << std::flush;
}

}  // namespace

int main(int argc, char* argv[]) {
  const auto start = std::chrono::steady_clock::now();
  QCoreApplication app(argc, argv);
  kesmar::UseUtf8Console();
  kesmar::SetMessageSink(PrintToStandardError);

  // Arguments through Qt, so that file names arrive as UTF-8 on every platform.
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());

  kesmar::strip::Context context;
  context.Start = start;
  context.Converters.ToolDir = kesmar::ExecutableDir();
  context.Out = &std::cout;
  context.ShowProgress = kesmar::StandardErrorIsTerminal();
  return kesmar::strip::RunCommandLine(args, context);
}
