// RefreshBand on the real, shown window (offscreen): status text, eleven slots, the
// outline and the immediate repaint. Goal: under 50 microseconds, so a drag never lags.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "editor/kesmar.h"
#include "toolkit/application.h"

namespace {

using namespace kesmar;

void Load(TKesmar* w, int count, int position) {
  std::vector<std::unique_ptr<CBitMap>> frames;
  for (int i = 1; i <= count; ++i) {
    frames.push_back(std::make_unique<CBitMap>(32, 32, PixelColor{std::uint8_t(i), std::uint8_t(i >> 8), 100}));
  }
  CFrames list;
  list.Append(std::move(frames));
  w->Cursor().Load(std::move(list), w->Cursor().Name());
  w->Cursor().SetPosition(position);
}

void RefreshBand(benchmark::State& state) {
  FormPtr<TKesmar> form = CreateForm<TKesmar>();
  form->Show();
  Load(form.get(), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    form->RefreshBand();
    benchmark::ClobberMemory();
  }
  form.reset();
}
BENCHMARK(RefreshBand)
    ->ArgNames({"frames", "p"})
    ->Args({20, 10})
    ->Args({20, 15})
    ->Args({10000, 5000})
    ->Unit(benchmark::kMicrosecond);

// One step of a drag: the slider moves by one and the band follows through TrackChange.
void SliderStep(benchmark::State& state) {
  FormPtr<TKesmar> form = CreateForm<TKesmar>();
  form->Show();
  const int count = static_cast<int>(state.range(0));
  Load(form.get(), count, count / 2);
  int step = 1;
  for (auto _ : state) {
    form->Track->SetPosition(form->Track->Position() + step);
    step = -step;
  }
  form.reset();
}
BENCHMARK(SliderStep)->ArgName("frames")->Arg(20)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
