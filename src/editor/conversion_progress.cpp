#include "editor/conversion_progress.h"

#include <algorithm>

namespace kesmar {

EditorConversionProgress::EditorConversionProgress(TKesmar& window)
    : hold_(window), window_(window), start_(std::chrono::steady_clock::now()) {}

EditorConversionProgress::~EditorConversionProgress() = default;

bool EditorConversionProgress::OnWaiting(std::chrono::milliseconds elapsed) {
  if (!wait_) wait_ = std::make_unique<TBusyWait>(window_);
  const auto sinceStart =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
  if (wait_->Pump(std::max(elapsed, sinceStart))) cancelled_ = true;
  return cancelled_;
}

void EditorConversionProgress::OnFinished() { wait_.reset(); }

ConverterSetup EditorConversionProgress::Setup(const std::string& toolDir) {
  ConverterSetup setup;
  setup.ToolDir = toolDir;
  setup.Observer = this;
  return setup;
}

}  // namespace kesmar
