// The window's side of a conversion: the texture layer reports its waits here, and the
// window shows them as a busy cursor and, for a long one, a progress window with Cancel.
#pragma once

#include <chrono>
#include <memory>

#include "editor/kesmar.h"
#include "texture/texture.h"
#include "toolkit/busy_wait.h"

namespace kesmar {

// One per command. The busy state lasts from a converter's first report to its end, so that
// messages shown after a conversion take input again; the delay of the progress window counts
// from the command's start, so the second converter of a chain does not start it over. For
// its whole life the command holds the window's changes from elsewhere (TKesmar::CommandHold).
class EditorConversionProgress : public ConversionObserver {
 public:
  explicit EditorConversionProgress(TKesmar& window);
  ~EditorConversionProgress() override;

  // Keeps the window painted; true (end the converter) once the user has pressed Cancel.
  bool OnWaiting(std::chrono::milliseconds elapsed) override;
  // Gives the window its input and its cursor back.
  void OnFinished() override;

  // A converter setup for the tools in `toolDir` that reports to this object.
  ConverterSetup Setup(const std::string& toolDir);

 private:
  TKesmar::CommandHold hold_;  // first, so that it ends after the wait
  TForm& window_;
  std::chrono::steady_clock::time_point start_;
  std::unique_ptr<TBusyWait> wait_;  // made at the first report
  bool cancelled_ = false;
};

}  // namespace kesmar
