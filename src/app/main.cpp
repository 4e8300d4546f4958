// Program start: the application object, the main window, the message loop.
#include <exception>

#include "editor/kesmar.h"
#include "platform/termination.h"
#include "toolkit/application.h"
#include "toolkit/messages.h"

int main(int argc, char** argv) {
  using namespace kesmar;
  TApplication app(argc, argv);
  app.SetTitle(kTitle);
  InstallMessageBoxSink();
  // A stop request ends the converters and removes our scratch folders; a too-large write
  // fails with a message instead of killing the editor with its frames.
  InstallTerminationCleanup();
  CleanUpAfterEarlierRuns();
  // A failure while the window is made, or in the loop itself, is shown; the program
  // ends with 0 as it does after a normal close.
  try {
    FormPtr<TKesmar> form = CreateForm<TKesmar>();
    app.Run(*form);
  } catch (const std::exception& e) {
    app.ShowException(e.what());
  } catch (...) {
    app.ShowException("");
  }
  return 0;
}
