// The animation preview on a shown window, beside a 10,000-frame cursor:
// - SwitchFrame: the next frame comes on screen at 16 x (playback's tick, the view's paint
//   and its flush to the display). Goal: under 1 ms.
// - Playback: 60 frames a second for 10 s on the system's clock; the editor's CPU time
//   over the wall time, and the frames that came late. Goal: under 3 % of one core, none
//   skipped on an idle machine.
// Run it under Xvfb (xvfb-run) to count the X11 side; without a display it runs offscreen.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "editor/kesmar.h"
#include "editor/preview.h"
#include "toolkit/application.h"

namespace {

using namespace kesmar;
constexpr int kFrames = 10000;

// The main window with kFrames distinct frames, and the preview open: at its first size
// (the zoom that fits) for zoom 0, else large enough for `zoom`.
FormPtr<TKesmar> EditorWithPreview(int zoom) {
  // Fresh settings for each case: a zoom stored by one case must not carry into the next.
  static std::vector<std::unique_ptr<QTemporaryDir>> settings;
  settings.push_back(std::make_unique<QTemporaryDir>());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.back()->path());
  FormPtr<TKesmar> form = CreateForm<TKesmar>();
  form->Show();
  std::vector<std::unique_ptr<CBitMap>> images;
  for (int i = 1; i <= kFrames; ++i) {
    images.push_back(std::make_unique<CBitMap>(32, 32, PixelColor{std::uint8_t(i), std::uint8_t(i >> 8), 100}));
  }
  CFrames frames;
  frames.Append(std::move(images));
  form->Cursor().Load(std::move(frames), "bench");
  form->mnuPreview->Click();
  TPreview& p = *form->Preview;
  if (zoom > 0) {
    const int side = 32 * zoom + 48;
    p.Form->SetPlacement({form->Window()->frameGeometry().right() + 10, 40, side, 146 + side});
    p.ZoomBy(zoom - p.View->Zoom());
  }
  p.Speed->SetValue(60);
  p.Speed->OnChange(p.Speed);
  QEventLoop settle;
  QTimer::singleShot(300, &settle, &QEventLoop::quit);  // shown and painted once
  settle.exec();
  return form;
}

void SwitchFrame(benchmark::State& state) {
  FormPtr<TKesmar> form = EditorWithPreview(int(state.range(0)));
  TPreview& p = *form->Preview;
  ManualClock clock;
  p.UseClock(clock);
  p.PlayPause();
  const std::int32_t first = p.Player().Shown();
  for (auto _ : state) {
    clock.Advance(std::chrono::nanoseconds(16'666'667));  // one period at 60 frames a second
    p.Tick();
    QCoreApplication::sendPostedEvents();  // the update the tick asked for: painted and flushed
  }
  state.counters["zoom"] = p.View->Zoom();
  state.counters["frames_moved"] = double((p.Player().Shown() - first + kFrames) % kFrames);
  state.counters["skipped"] = double(p.Player().FramesSkipped());
  p.PlayPause();
  form.reset();
}
BENCHMARK(SwitchFrame)->ArgName("zoom")->Arg(0)->Arg(16)->Unit(benchmark::kMicrosecond);

void Playback(benchmark::State& state) {
  FormPtr<TKesmar> form = EditorWithPreview(int(state.range(0)));
  TPreview& p = *form->Preview;
  for (auto _ : state) {
    const std::clock_t cpu0 = std::clock();
    QElapsedTimer wall;
    wall.start();
    p.PlayPause();
    QEventLoop loop;
    QTimer::singleShot(10'000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double played = double(p.Player().FramesPlayed()), skipped = double(p.Player().FramesSkipped());
    p.PlayPause();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    state.counters["cpu_percent"] = 100.0 * cpu / seconds;
    state.counters["played"] = played;
    state.counters["skipped"] = skipped;
    state.counters["fps"] = played / seconds;
    state.counters["zoom"] = p.View->Zoom();
  }
  form.reset();
}
BENCHMARK(Playback)->ArgName("zoom")->Arg(0)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  TApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
