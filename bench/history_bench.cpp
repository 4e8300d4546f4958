// The cursor model's history: undo and redo of a delete, a move and an insert at 10,000
// frames, and the history's memory over a run of 10,000 edits.
//
//   history_bench [benchmark flags]   the Google Benchmark cases (each iteration: undo + redo)
//   history_bench --memory            10,000 edits of large frames; reports the history's bytes
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/cursor.h"

namespace {

using namespace kesmar;

void Prepare(CCursor& cursor, int count, std::int32_t position) {
  CFrames frames;
  std::vector<std::unique_ptr<CBitMap>> images;
  for (int i = 0; i < count; ++i) images.push_back(std::make_unique<CBitMap>(32, 32, PixelColor{}));
  frames.Append(std::move(images));
  cursor.Load(std::move(frames), "bench");
  cursor.SetPosition(position);
}

template <class Command>
void UndoRedo(benchmark::State& state, Command command) {
  CCursor cursor;
  Prepare(cursor, 10'000, 5'000);
  command(cursor);
  for (auto _ : state) {
    cursor.Undo();
    cursor.Redo();
  }
  state.counters["per_undo_or_redo"] =
      benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UndoRedoDelete(benchmark::State& state) {
  UndoRedo(state, [](CCursor& c) { c.DeleteCurrent(); });
}
void BM_UndoRedoMove(benchmark::State& state) {
  UndoRedo(state, [](CCursor& c) { c.MoveFrame(2, 9'999); });
}
void BM_UndoRedoInsert(benchmark::State& state) {
  UndoRedo(state, [](CCursor& c) {
    std::vector<std::unique_ptr<CBitMap>> images;
    for (int i = 0; i < 10; ++i) images.push_back(std::make_unique<CBitMap>(32, 32, PixelColor{}));
    c.InsertAfterCurrent(std::move(images));
  });
}
BENCHMARK(BM_UndoRedoDelete)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoInsert)->Unit(benchmark::kMicrosecond);

long long PeakBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

// 10,000 edits, deletes and inserts in turn, of 256 x 256 frames (192 KB): without the bound
// the deletes alone would keep about 960 MB.
int ReportMemory() {
  CCursor cursor;
  CFrames frames;
  std::vector<std::unique_ptr<CBitMap>> images;
  for (int i = 0; i < 100; ++i) images.push_back(std::make_unique<CBitMap>(256, 256, PixelColor{}));
  frames.Append(std::move(images));
  cursor.Load(std::move(frames), "bench");
  cursor.SetPosition(50);
  const long long start = PeakBytes();
  std::size_t most = 0;
  for (int edit = 0; edit < 10'000; ++edit) {
    if (edit % 2 == 0) {
      cursor.DeleteCurrent();
    } else {
      std::vector<std::unique_ptr<CBitMap>> one;
      one.push_back(std::make_unique<CBitMap>(256, 256, PixelColor{}));
      cursor.InsertAfterCurrent(std::move(one));
    }
    most = std::max(most, cursor.HistoryBytes());
  }
  std::printf("edits 10000, steps kept %zu\nhistory: at most %.1f MB held, bound %.1f MB\n", cursor.UndoCount(),
              most / 1e6, kHistoryLimitBytes / 1e6);
  std::printf("process peak grew by %.1f MB (frames in the list: %.1f MB)\n", (PeakBytes() - start) / 1e6,
              cursor.Frames().Count() * 196608 / 1e6);
  return most <= kHistoryLimitBytes ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--memory") == 0) return ReportMemory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
