// The editor set up as its main() does, running one command through its window while a test
// attacks it from outside: editor_probe TOOL_FOLDER (open|save FILE)... [edit FILE]. "edit"
// hands the current frame to the paint program, writes the folder it went to into FILE and
// keeps the window up until the probe is ended.
#include <fstream>
#include <QCoreApplication>
#include <QSettings>
#include <iostream>
#include <string>

#include "common/message_sink.h"
#include "editor/external_edit.h"
#include "editor/kesmar.h"
#include "platform/termination.h"
#include "toolkit/application.h"
#include "toolkit/dialogs.h"

int main(int argc, char** argv) {
  using namespace kesmar;
  if (argc < 4 || argc % 2 != 0) return 2;
  TApplication app(argc, argv);
  // Settings nowhere: a folder inside the program's own file, so the user's are never touched.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::applicationFilePath() + "/settings");
  app.SetTitle(kTitle);
  // Messages to standard error: a message box would wait for a click nobody gives.
  SetMessageSink([](const std::string& text) { std::cerr << text << std::endl; });
  InstallTerminationCleanup();
  CleanUpAfterEarlierRuns();
  FormPtr<TKesmar> form = CreateForm<TKesmar>();
  form->SetExeDir(argv[1]);
  form->Show();
  ScriptedDialogs dialogs;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "edit") {
      form->mnuEdit->Click();
      std::ofstream(argv[i + 1]) << form->Edits().Folder();
      return app.Run(*form);
    }
    dialogs.Choose(argv[i + 1]);
    (std::string(argv[i]) == "save" ? form->mnuSaveAs : form->mnuOpen)->Click();
  }
  return 0;
}
