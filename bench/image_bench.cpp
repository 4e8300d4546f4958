// Image core, frame list and strip layout: slicing and assembling strips of 1 to 10,000
// frames, and reading a 10,000-frame bitmap into frames.
//
//   image_bench [benchmark flags]        runs the Google Benchmark cases
//   image_bench --write-strip FILE N     writes a 32 x 32 N bitmap of a test pattern
//   image_bench --read-slice FILE        reads FILE whole, decodes it and slices it (for hyperfine)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frames/strip.h"
#include "image/bitmap.h"
#include "image/bmp_codec.h"
#include "platform/file_io.h"

namespace {

using kesmar::CBitMap;
using kesmar::CFrames;
using kesmar::PixelColor;
using kesmar::WriteFileAtomically;

std::unique_ptr<CBitMap> PatternStrip(std::int32_t frames) {
  auto strip = std::make_unique<CBitMap>(32, 32 * frames, PixelColor{});
  std::uint8_t* p = strip->Pixels();
  for (std::size_t i = 0; i < strip->PixelBytes(); ++i) p[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return strip;
}

void PerFrame(benchmark::State& state, std::int64_t frames) {
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["time_per_frame"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SliceStrip(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto strip = PatternStrip(n);
  for (auto _ : state) {
    CFrames frames;
    kesmar::SliceStrip(frames, *strip);
    benchmark::DoNotOptimize(frames.Find(1));
  }
  PerFrame(state, n);
}
BENCHMARK(BM_SliceStrip)->Arg(1)->Arg(100)->Arg(1'000)->Arg(10'000);

void BM_AssembleStrip(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  CFrames frames;
  kesmar::SliceStrip(frames, *PatternStrip(n));
  for (auto _ : state) {
    auto strip = kesmar::AssembleStrip(frames);
    benchmark::DoNotOptimize(strip->Pixels());
  }
  PerFrame(state, n);
}
BENCHMARK(BM_AssembleStrip)->Arg(1)->Arg(100)->Arg(1'000)->Arg(10'000);

// The floor set by the memory system: one plain copy of a strip's pixel bytes. Its time per
// frame grows from 100 to 10,000 frames as the strip leaves the caches, like the cases above.
void BM_CopyStripBytes(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const auto strip = PatternStrip(n);
  CBitMap copy(32, 32 * n, PixelColor{});
  for (auto _ : state) {
    std::memcpy(copy.Pixels(), strip->Pixels(), strip->PixelBytes());
    benchmark::ClobberMemory();
  }
  PerFrame(state, n);
}
BENCHMARK(BM_CopyStripBytes)->Arg(1)->Arg(100)->Arg(1'000)->Arg(10'000);

// Reads the bitmap file of a strip of `range(0)` frames and slices it, as Open does.
void BM_ReadAndSlice(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kesmar-bench-" + std::to_string(n) + ".bmp");
  if (!WriteFileAtomically(file.string(), kesmar::EncodeBmp(*PatternStrip(n)))) {
    state.SkipWithError("cannot write the strip file");
    return;
  }
  for (auto _ : state) {
    CFrames frames;
    const auto bytes = kesmar::ReadWholeFile(file.string());
    const CBitMap strip(bytes->Span(), file.string());
    kesmar::SliceStrip(frames, strip);
    benchmark::DoNotOptimize(frames.Find(1));
  }
  PerFrame(state, n);
  std::filesystem::remove(file);
}
BENCHMARK(BM_ReadAndSlice)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write-strip") {
    return WriteFileAtomically(argv[2], kesmar::EncodeBmp(*PatternStrip(std::atoi(argv[3])))) ? 0 : 1;
  }
  if (argc == 3 && std::string(argv[1]) == "--read-slice") {
    CFrames frames;
    const auto bytes = kesmar::ReadWholeFile(argv[2]);
    if (!bytes) return 1;
    const CBitMap strip(bytes->Span(), argv[2]);
    kesmar::SliceStrip(frames, strip);
    if (!strip.HasPixels() || frames.Count() != strip.Height() / 32) return 1;
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
