// Open as a fresh process: a texture file to frames in memory, nothing else (for hyperfine).
//
//   open_bench FILE [FRAMES]   LoadFrames(FILE) with the converters beside the program;
//                              exit 0 when it gave FRAMES frames (any number when not given)
//   open_bench --peak          with either form: print the peak resident size in kB on stderr
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/process.h"
#include "texture/texture.h"

namespace {

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  bool peak = false;
  if (argc > 1 && std::strcmp(argv[1], "--peak") == 0) {
    peak = true;
    --argc;
    ++argv;
  }
  if (argc < 2) return 2;
  kesmar::ConverterSetup setup;
  setup.ToolDir = kesmar::ExecutableDir();
  const kesmar::FramesOutcome loaded = kesmar::LoadFrames(argv[1], setup);
  if (peak) std::fprintf(stderr, "%ld\n", PeakKilobytes());
  if (!loaded.Read) return 1;
  if (argc > 2 && loaded.Frames.size() != std::strtoul(argv[2], nullptr, 10)) return 1;
  return 0;
}
