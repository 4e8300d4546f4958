// What the scratch folder and the wait cost: loading a 100-frame surface through the chain
// against running texconv.exe alone on it and reading its bitmap; and the editor's CPU time
// while a converter runs for one second. Needs texconv.exe, d3dref9.dll and MMPS.exe beside
// this program (the build puts them there).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/paths.h"
#include "image/bitmap.h"
#include "platform/files.h"
#include "platform/process.h"
#include "texture/texture.h"

namespace {

using namespace kesmar;

constexpr int kFrames = 100;

// One scratch root for the whole run, holding the surface every case loads.
struct Fixture {
  Fixture() {
    tools = ExecutableDir();
    setup.ToolDir = tools;
    setup.ScratchRoot = root.Path().substr(0, root.Path().size() - 1);
    CBitMap strip(32, 32 * kFrames, PixelColor{});
    for (int y = 0; y < strip.Height(); ++y) {
      for (int x = 0; x < 32; ++x) strip.SetPixel(x, y, PixelColor{std::uint8_t(x), std::uint8_t(y), 7});
    }
    surface = root.Path() + "cursor.dds";
    ready = SaveTexture(surface, strip, setup).Saved;
  }
  ScratchFolder root;
  std::string tools;
  std::string surface;
  ConverterSetup setup;
  bool ready = false;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void CountCpu(benchmark::State& state, std::clock_t cpu, std::chrono::steady_clock::duration wall) {
  const double cpuSeconds = double(cpu) / CLOCKS_PER_SEC;
  const double wallSeconds = std::chrono::duration<double>(wall).count();
  state.counters["editor_cpu_%"] = wallSeconds > 0 ? 100.0 * cpuSeconds / wallSeconds : 0.0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Side by side, alternating in every iteration so that both see the same machine: the whole
// chain (sniffing, scratch folder, copy, texconv.exe, reading, clean-up) against the bare
// minimum, texconv.exe run on the file where it lies, waited for, and its bitmap read.
void BM_ChainVersusTexconvAlone(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.ready) return state.SkipWithError("no converters beside the benchmark");
  const std::string bitmap = PathWithoutExtension(f.surface) + ".bmp";
  std::vector<double> chain, alone;
  const auto runChain = [&] {
    const auto start = std::chrono::steady_clock::now();
    auto loaded = LoadFrames(f.surface, f.setup, LoadDepth::Strip);
    chain.push_back(MillisecondsSince(start));
    return loaded.Image && loaded.Image->Height() == 32 * kFrames;
  };
  const auto runAlone = [&] {
    const auto start = std::chrono::steady_clock::now();
    {
      ChildProcess texconv;
      if (!texconv.Start(f.tools + "texconv.exe", {"-f", "R8G8B8", "-ft", "BMP", f.surface})) return false;
      while (!texconv.WaitForEnd(std::chrono::milliseconds(1000))) {
      }
    }
    auto read = ReadBmpFile(bitmap).Image;
    alone.push_back(MillisecondsSince(start));
    std::filesystem::remove(PathFromUtf8(bitmap));
    return read->Height() == 32 * kFrames;
  };
  bool chainFirst = true;
  for (auto _ : state) {
    // Each goes first every other time, so neither gains from the other's leftovers.
    const bool ok = chainFirst ? runChain() && runAlone() : runAlone() && runChain();
    if (!ok) return state.SkipWithError("a conversion failed");
    chainFirst = !chainFirst;
  }
  state.counters["chain_ms"] = Median(chain);
  state.counters["alone_ms"] = Median(alone);
  state.counters["ratio"] = Median(alone) > 0 ? Median(chain) / Median(alone) : 0.0;
}

class Idle : public ConversionObserver {
 public:
  bool OnWaiting(std::chrono::milliseconds) override { return false; }
};

// A converter that takes one second; the editor's own CPU time over the whole wait,
// with and without an observer called every slice.
void BM_WaitForOneSecondConverter(benchmark::State& state) {
  Fixture& f = Shared();
#ifdef _WIN32
  return state.SkipWithError("the slow converter is a shell script");
#endif
  const std::string slow = f.root.Path() + "slow converter";
  std::ofstream(PathFromUtf8(slow)) << "#!/bin/sh\nsleep 1\n: > \"$1.out\"\n";
  std::filesystem::permissions(PathFromUtf8(slow), std::filesystem::perms::owner_all);
  Idle idle;
  ConverterSetup setup = f.setup;
  setup.Observer = state.range(0) ? &idle : nullptr;
  const std::string input = f.root.Path() + "input";
  std::clock_t cpu = 0;
  std::chrono::steady_clock::duration wall{};
  for (auto _ : state) {
    std::filesystem::remove(PathFromUtf8(input + ".out"));
    const std::clock_t c0 = std::clock();
    const auto w0 = std::chrono::steady_clock::now();
    if (!RunConverter(slow, {input}, f.root.Path(), input + ".out", setup)) {
      return state.SkipWithError("the slow converter failed");
    }
    cpu += std::clock() - c0;
    wall += std::chrono::steady_clock::now() - w0;
  }
  CountCpu(state, cpu, wall);
}

BENCHMARK(BM_ChainVersusTexconvAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_WaitForOneSecondConverter)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
