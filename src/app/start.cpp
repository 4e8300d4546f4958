#include "app/start.h"

#include <QGuiApplication>

#include "platform/termination.h"
#include "toolkit/messages.h"

namespace kesmar {

FormPtr<TKesmar> StartEditor(TApplication& app) {
  app.SetTitle(kTitle);
  QGuiApplication::setDesktopFileName("org.kesmar.Kesmar");  // the menu entry's icon and name
  InstallMessageBoxSink();
  // A stop request ends the converters and removes our scratch folders; a too-large write
  // fails with a message instead of killing the editor with its frames.
  InstallTerminationCleanup();
  FormPtr<TKesmar> form = CreateForm<TKesmar>();
  // Nothing of ours depends on it, so the window need not wait for it.
  form->AfterFirstPaint([] { CleanUpAfterEarlierRuns(); });
  return form;
}

}  // namespace kesmar
