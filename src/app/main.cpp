// Program start: the command line, the application object, the main window, the message loop.
#include <QCoreApplication>
#include <QStringList>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/start.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

// The arguments as Qt read them: UTF-8 on every platform.
std::vector<std::string> QtArguments() {
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kesmar;
  // Help, version and a wrong line are answered before a display is needed.
  const CommandLine early = ParseCommandLine(Arguments(argc, argv));
  switch (early.What) {
    case CommandLine::Action::Help: std::cout << HelpText(); return 0;
    case CommandLine::Action::Version: std::cout << VersionText(); return 0;
    case CommandLine::Action::Error:
      std::cerr << "kesmar: " << early.Problem << "\nСправка: kesmar --help\n";
      return kExitUsage;
    case CommandLine::Action::Run: break;
  }

  TApplication app(argc, argv);
  const std::string file = ParseCommandLine(QtArguments()).File;
  // A failure while the window is made, or in the loop itself, is shown; the program
  // ends with 0 as it does after a normal close.
  try {
    FormPtr<TKesmar> form = StartEditor(app);
    if (!file.empty()) {
      form->Show();  // the open's progress and messages appear over the window
      form->OpenTexture(file);
    }
    app.Run(*form);
  } catch (const std::exception& e) {
    app.ShowException(e.what());
  } catch (...) {
    app.ShowException("");
  }
  return 0;
}
