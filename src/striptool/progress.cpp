#include "striptool/progress.h"

#include <iostream>
#include <utility>

namespace kesmar::strip {
namespace {

constexpr std::chrono::seconds kQuietTime{1};
constexpr std::chrono::milliseconds kRedrawEvery{100};

bool& LineOpen() {
  static bool open = false;
  return open;
}

void DrawLine(const std::string& text) {
  std::cerr << '\r' << text << std::flush;
  LineOpen() = true;
}

}  // namespace

void BreakProgressLine() {
  if (!LineOpen()) return;
  std::cerr << '\n' << std::flush;
  LineOpen() = false;
}

ProgressMeter::ProgressMeter(std::string label, std::int64_t total, bool enabled,
                             std::chrono::steady_clock::time_point start)
    : label_(std::move(label)), total_(total), enabled_(enabled), start_(start) {}

ProgressMeter::~ProgressMeter() {
  if (enabled_) BreakProgressLine();
}

void ProgressMeter::Update(std::int64_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < kQuietTime) return;
  if (done != total_ && now - lastDraw_ < kRedrawEvery) return;
  lastDraw_ = now;
  DrawLine(label_ + ": " + std::to_string(done) + " / " + std::to_string(total_));
}

ConversionProgress::ConversionProgress(std::string label, bool enabled, std::chrono::steady_clock::time_point start)
    : label_(std::move(label)), enabled_(enabled), start_(start) {}

bool ConversionProgress::OnWaiting(std::chrono::milliseconds elapsed) {
  if (enabled_ && std::chrono::steady_clock::now() - start_ >= kQuietTime) {
    const auto tenths = elapsed.count() / 100;
    DrawLine(label_ + ": " + std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " с");
  }
  return false;
}

void ConversionProgress::OnFinished() {
  if (enabled_) BreakProgressLine();
}

}  // namespace kesmar::strip
