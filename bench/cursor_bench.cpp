// Reading 1,000-frame desktop cursors: our .ani reader beside gdk-pixbuf's ANI loader, our X
// cursor reader beside libXcursor, each from the same file and to every frame's pixels.
//
//   cursor_bench [benchmark flags]     runs the Google Benchmark cases
//   cursor_bench --write-ani FILE N    writes an .ani of N frames of a test pattern
//   cursor_bench --read-ani FILE       reads FILE into frames as convert does (for hyperfine)
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "texture/cursor_files.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xcursor/Xcursor.h>
#undef None
#undef Bool
#undef Status

namespace {

constexpr int kFrames = 1000;

std::vector<std::unique_ptr<kesmar::CBitMap>> Pattern(int n) {
  std::vector<std::unique_ptr<kesmar::CBitMap>> frames;
  for (int k = 0; k < n; ++k) {
    auto f = std::make_unique<kesmar::CBitMap>(32, 32, kesmar::PixelColor{});
    std::uint8_t* p = f->Pixels();
    for (std::size_t i = 0; i < f->PixelBytes(); ++i) p[i] = static_cast<std::uint8_t>(i * 31 + k * 7 + 1);
    frames.push_back(std::move(f));
  }
  return frames;
}

bool Write(const std::string& path, kesmar::CursorFileKind kind, int n) {
  const auto frames = Pattern(n);
  std::vector<const kesmar::CBitMap*> all;
  for (const auto& f : frames) all.push_back(f.get());
  return static_cast<bool>(kesmar::WriteDesktopCursor(path, kind, all, {}));
}

// The two files, made once.
const std::string& File(kesmar::CursorFileKind kind) {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("kesmar-cursor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  static const std::string ani = (dir / "walk.ani").string(), xcursor = (dir / "walk").string();
  static const bool made =
      Write(ani, kesmar::CursorFileKind::Ani, kFrames) && Write(xcursor, kesmar::CursorFileKind::Xcursor, kFrames);
  if (!made) std::abort();
  return kind == kesmar::CursorFileKind::Ani ? ani : xcursor;
}

void PerFrame(benchmark::State& state) {
  state.counters["time_per_frame"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Ani_Ours(benchmark::State& state) {
  const std::string& file = File(kesmar::CursorFileKind::Ani);
  for (auto _ : state) {
    const kesmar::ImportedCursor read = kesmar::ImportDesktopCursor(file, {});
    if (read.Frames.size() != kFrames) state.SkipWithError("frames missing");
    benchmark::DoNotOptimize(read.Frames.back()->Pixels());
  }
  PerFrame(state);
}
BENCHMARK(BM_Ani_Ours)->Unit(benchmark::kMillisecond);

// gdk-pixbuf decodes every frame when it loads an animation.
void BM_Ani_GdkPixbuf(benchmark::State& state) {
  const std::string& file = File(kesmar::CursorFileKind::Ani);
  for (auto _ : state) {
    GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(file.c_str(), nullptr);
    if (animation == nullptr) state.SkipWithError("gdk-pixbuf refused the file");
    benchmark::DoNotOptimize(animation);
    g_object_unref(animation);
  }
  PerFrame(state);
}
BENCHMARK(BM_Ani_GdkPixbuf)->Unit(benchmark::kMillisecond);

void BM_Xcursor_Ours(benchmark::State& state) {
  const std::string& file = File(kesmar::CursorFileKind::Xcursor);
  for (auto _ : state) {
    const kesmar::ImportedCursor read = kesmar::ImportDesktopCursor(file, {});
    if (read.Frames.size() != kFrames) state.SkipWithError("frames missing");
    benchmark::DoNotOptimize(read.Frames.back()->Pixels());
  }
  PerFrame(state);
}
BENCHMARK(BM_Xcursor_Ours)->Unit(benchmark::kMillisecond);

void BM_Xcursor_LibXcursor(benchmark::State& state) {
  const std::string& file = File(kesmar::CursorFileKind::Xcursor);
  for (auto _ : state) {
    XcursorImages* images = XcursorFilenameLoadImages(file.c_str(), 32);
    if (images == nullptr || images->nimage != kFrames) state.SkipWithError("libXcursor refused the file");
    benchmark::DoNotOptimize(images);
    XcursorImagesDestroy(images);
  }
  PerFrame(state);
}
BENCHMARK(BM_Xcursor_LibXcursor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-ani") == 0)
    return Write(argv[2], kesmar::CursorFileKind::Ani, std::atoi(argv[3])) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "--read-ani") == 0)
    return kesmar::ImportDesktopCursor(argv[2], {}).Frames.empty() ? 1 : 0;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::filesystem::path dir = std::filesystem::path(File(kesmar::CursorFileKind::Ani)).parent_path();
  std::filesystem::remove_all(dir);
  return 0;
}
