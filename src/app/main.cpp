// Program start: the command line, the application object, the main window, the message loop.
#include <QCoreApplication>
#include <QStringList>
#include <QtGlobal>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/start.h"
#include "platform/native_names.h"

namespace {

constexpr char kNoDisplay[] =
    "kesmar: нет дисплея: окну негде показаться (DISPLAY или WAYLAND_DISPLAY не задан, или к нему не "
    "подключиться).\n"
    "Без дисплея редактор запускают под виртуальным X-сервером:\n"
    "  xvfb-run -a -s \"-screen 0 1024x768x24\" kesmar [ФАЙЛ]\n";

// Qt's messages while the application object is made are held back: when no display can be had
// Qt ends with a fatal message and an abort, and the user is told ours instead; otherwise they
// are let through once it stands.
std::vector<std::pair<QtMsgType, QString>> heldMessages;

void HoldWhileStarting(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    std::cerr << kNoDisplay << std::flush;
    std::_Exit(1);
  }
  heldMessages.emplace_back(type, text);
}

void LetHeldMessagesThrough() {
  for (const auto& [type, text] : heldMessages) {
    QMessageLogger logger;
    switch (type) {
      case QtDebugMsg: logger.debug("%s", qUtf8Printable(text)); break;
      case QtInfoMsg: logger.info("%s", qUtf8Printable(text)); break;
      default: logger.warning("%s", qUtf8Printable(text)); break;
    }
  }
  heldMessages.clear();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kesmar;
  // Help, version and a wrong line are answered before a display is needed.
  const CommandLine early = ParseCommandLine(ProgramArguments(argc, argv));
  switch (early.What) {
    case CommandLine::Action::Help: std::cout << HelpText(); return 0;
    case CommandLine::Action::Version: std::cout << VersionText(); return 0;
    case CommandLine::Action::Error:
      std::cerr << "kesmar: " << early.Problem << "\nСправка: kesmar --help\n";
      return kExitUsage;
    case CommandLine::Action::Run: break;
  }

  // Qt is given no argument of the user's: a file named "-reverse" or "-style" is a file.
  int qtArgc = argc > 0 ? 1 : 0;
  char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  const QtMessageHandler previous = qInstallMessageHandler(&HoldWhileStarting);
  TApplication app(qtArgc, qtArgv);
  qInstallMessageHandler(previous);
  LetHeldMessagesThrough();
  const std::string file = ParseCommandLine(ProgramArguments(argc, argv)).File;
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
