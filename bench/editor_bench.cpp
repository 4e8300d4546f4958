// The editor's figures on the real, shown window (offscreen): a slider step from the key press
// to the painted window, Open from the dialog's OK to the band drawn beside a copy of the same
// file, Export all per frame, and the peak memory of opening a strip.
//
//   editor_bench [benchmark flags]       the Google Benchmark cases (needs --strip FILE first
//                                        for the Open cases; made in a temporary folder if absent)
//   editor_bench --write-strip FILE N    writes a 32 x 32 N bitmap of a test pattern
//   editor_bench --memory FILE           opens FILE once in a fresh window and reports memory
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "texture/texture.h"
#include "editor/kesmar.h"
#include "frames/strip.h"
#include "toolkit/application.h"
#include "toolkit/dialogs.h"
#include "toolkit/messages.h"

namespace {

using namespace kesmar;

std::unique_ptr<CBitMap> PatternStrip(std::int32_t frames) {
  auto strip = std::make_unique<CBitMap>(32, 32 * frames, PixelColor{});
  std::uint8_t* p = strip->Pixels();
  for (std::size_t i = 0; i < strip->PixelBytes(); ++i) p[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return strip;
}

std::string g_strip;  // the 10,000-frame bitmap the Open cases read
QTemporaryDir* g_dir = nullptr;

const std::string& Strip() {
  if (g_strip.empty()) {
    g_strip = g_dir->filePath("strip10000.bmp").toStdString();
    SaveBmpFile(g_strip, *PatternStrip(10'000));
  }
  return g_strip;
}

void Settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

FormPtr<TKesmar> ShownWindow() {
  FormPtr<TKesmar> form = CreateForm<TKesmar>();
  form->Show();
  Settle();
  return form;
}

void Load(TKesmar& w, int count, int position) {
  CFrames frames;
  std::vector<std::unique_ptr<CBitMap>> images;
  for (int i = 1; i <= count; ++i) {
    images.push_back(std::make_unique<CBitMap>(32, 32, PixelColor{std::uint8_t(i), std::uint8_t(i >> 8), 100}));
  }
  frames.Append(std::move(images));
  w.Cursor().Load(std::move(frames), w.Cursor().Name());
  w.Cursor().SetPosition(position);
  Settle();
}

// Right and left arrow in turn on the focused slider, each until the window has painted.
void BM_SliderKeyStep(benchmark::State& state) {
  FormPtr<TKesmar> form = ShownWindow();
  const int count = static_cast<int>(state.range(0));
  Load(*form, count, count / 2);
  QWidget* slider = form->Track->Widget();
  slider->setFocus();
  Settle();
  bool right = true;
  for (auto _ : state) {
    const int key = right ? Qt::Key_Right : Qt::Key_Left;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &press);
    QCoreApplication::sendEvent(slider, &release);
    Settle();  // the slider's own repaint
    right = !right;
  }
  state.counters["tick_interval"] = form->Track->TickInterval();
}
BENCHMARK(BM_SliderKeyStep)->ArgName("frames")->Arg(20)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// Open through the menu with the dialog answered at once: read, slice, band drawn.
void BM_OpenFromDialog(benchmark::State& state) {
  const std::string& path = Strip();
  FormPtr<TKesmar> form = ShownWindow();
  MessageRecorder messages;
  for (auto _ : state) {
    ScriptedDialogs dialogs;
    dialogs.Choose(path);
    form->mnuOpen->Click();
    Settle();
  }
  if (form->Cursor().Frames().Count() != 10'000) state.SkipWithError("the strip did not open");
}
BENCHMARK(BM_OpenFromDialog)->Unit(benchmark::kMillisecond);

// What cp does with the same file: read it in 128 KiB blocks and write a new copy.
void BM_CopyFile(benchmark::State& state) {
  const std::string& path = Strip();
  const std::string copy = g_dir->filePath("copy.bmp").toStdString();
  std::vector<char> block(128 * 1024);
  for (auto _ : state) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::FILE* out = std::fopen(copy.c_str(), "wb");
    std::size_t n = 0;
    while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) std::fwrite(block.data(), 1, n, out);
    std::fclose(out);
    std::fclose(in);
  }
}
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond);

// Export all through the menu, the replace question answered yes; time per frame.
void BM_ExportAll(benchmark::State& state) {
  FormPtr<TKesmar> form = ShownWindow();
  const int count = static_cast<int>(state.range(0));
  Load(*form, count, 1);
  QTemporaryDir out;
  const std::string target = out.filePath("walk.bmp").toStdString();
  MessageRecorder messages;
  ScriptedQuestions questions(TAnswer::Yes);
  for (auto _ : state) {
    ScriptedDialogs dialogs;
    dialogs.Choose(target);
    form->mnuExportAll->Click();
  }
  state.counters["time_per_frame"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExportAll)
    ->ArgName("frames")
    ->Arg(10'000)
    ->Arg(30'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The floor under Export all: a plain loop that writes the same files (open, write, close).
void BM_PlainWriteLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  QTemporaryDir out;
  const std::vector<std::uint8_t> bytes(3126, 7);  // the size of one 32 x 32 bitmap file
  for (auto _ : state) {
    for (int i = 1; i <= count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "walk%03d.bmp", i);
      std::FILE* f = std::fopen(out.filePath(name).toLocal8Bit().constData(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  state.counters["time_per_frame"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainWriteLoop)
    ->ArgName("frames")
    ->Arg(10'000)
    ->Arg(30'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The process's resident memory and its peak, in bytes, from /proc/self/status.
std::pair<long long, long long> Memory() {
  std::ifstream status("/proc/self/status");
  long long rss = 0, peak = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::stoll(line.substr(6)) * 1024;
    if (line.rfind("VmHWM:", 0) == 0) peak = std::stoll(line.substr(6)) * 1024;
  }
  return {rss, peak};
}

int ReportMemory(const std::string& path) {
  FormPtr<TKesmar> form = ShownWindow();
  MessageRecorder messages;
  const auto [start, startPeak] = Memory();
  ScriptedDialogs dialogs;
  dialogs.Choose(path);
  form->mnuOpen->Click();
  Settle();
  const auto [now, peak] = Memory();
  const long long raw = 3072LL * form->Cursor().Frames().Count();
  std::printf("frames %d\nstart-up %.1f MB (peak so far %.1f MB)\nafter open %.1f MB, peak %.1f MB\n",
              form->Cursor().Frames().Count(), start / 1e6, startPeak / 1e6, now / 1e6, peak / 1e6);
  std::printf("raw pixels %.1f MB\npeak - start-up = %.2f x raw (goal <= 1.3)\n", raw / 1e6,
              static_cast<double>(peak - start) / static_cast<double>(raw));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 4 && std::strcmp(argv[1], "--write-strip") == 0) {
    return SaveBmpFile(argv[2], *PatternStrip(std::atoi(argv[3]))) ? 0 : 1;
  }
  TApplication app(argc, argv);
  app.SetTitle("Kesmar");
  if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return ReportMemory(argv[2]);
  QTemporaryDir dir;
  g_dir = &dir;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
