// The writer's cost in Export all: N frame files of 3,126 bytes each, written as the editor
// writes them (WriteFileAtomically: temporary, flush, rename, folder flush) or by a plain C
// loop (open, write, close), for hyperfine side by side.
//
//   export_bench --atomic DIR N
//   export_bench --batch DIR N    WriteFilesAtomically: the same promise, one flush for all
//   export_bench --plain DIR N
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/text.h"
#include "image/bitmap.h"
#include "image/bmp_codec.h"
#include "platform/file_io.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  const std::string dir = argv[2];
  const int n = std::atoi(argv[3]);
  const kesmar::CBitMap frame(32, 32, kesmar::PixelColor{1, 2, 3});
  const std::vector<std::uint8_t> bytes = kesmar::EncodeBmp(frame);
  if (mode == "--batch") {
    std::vector<kesmar::FileToWrite> files;
    files.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
      files.push_back({dir + "/frame" + kesmar::ZeroPad(i, 3) + ".bmp", {std::span<const std::uint8_t>(bytes)}});
    return kesmar::WriteFilesAtomically(files).Failure ? 0 : 1;
  }
  for (int i = 1; i <= n; ++i) {
    const std::string name = dir + "/frame" + kesmar::ZeroPad(i, 3) + ".bmp";
    if (mode == "--atomic") {
      if (!kesmar::WriteFileAtomically(name, bytes)) return 1;
    } else if (mode == "--plain") {
      std::FILE* f = std::fopen(name.c_str(), "wb");
      if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
      std::fclose(f);
    } else {
      return 2;
    }
  }
  return 0;
}
