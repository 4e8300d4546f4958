// Progress of a long run on standard error: drawn only on a terminal, and only once the run
// has taken more than a second, so short and piped runs print nothing extra.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "texture/texture.h"

namespace kesmar::strip {

// Ends a drawn progress line, so a message that follows starts on a line of its own.
void BreakProgressLine();

class ProgressMeter {
 public:
  // `enabled` false draws nothing; `start` is when the whole run began.
  ProgressMeter(std::string label, std::int64_t total, bool enabled, std::chrono::steady_clock::time_point start);
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;
  ~ProgressMeter();  // ends the line when one was drawn

  // `done` of the total are finished; redraws at most ten times a second.
  void Update(std::int64_t done);

 private:
  std::string label_;
  std::int64_t total_;
  bool enabled_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_{};
};

// Shows the seconds a converter has been running, on the same terms as ProgressMeter.
class ConversionProgress : public ConversionObserver {
 public:
  ConversionProgress(std::string label, bool enabled, std::chrono::steady_clock::time_point start);
  bool OnWaiting(std::chrono::milliseconds elapsed) override;
  void OnFinished() override;

 private:
  std::string label_;
  bool enabled_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace kesmar::strip
