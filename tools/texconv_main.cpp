// texconv.exe: DirectDraw Surface to 24-bit bitmap and back. The surface codec lives in
// d3dref9.dll beside this program.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/bmp_codec.h"
#include "pixel_formats.h"
#include "surface_codec.h"
#include "platform/console.h"
#include "tool_cli.h"

namespace {

using namespace kesmar;

constexpr const char* kProgram = "texconv.exe";

constexpr const char* kUsage =
    "Использование: texconv.exe [-f ФОРМАТ] [-ft BMP|DDS] [-o ПАПКА] [-y] [-v] [-nologo] ФАЙЛ...\n"
    "  -ft BMP   поверхность DirectDraw в 24-битный точечный рисунок (-f R8G8B8, RGB24)\n"
    "  -ft DDS   24-битный точечный рисунок в 32-битную поверхность DirectDraw\n"
    "            (-f A8R8G8B8, BGRA, B8G8R8A8_UNORM)\n"
    "  -o ПАПКА  писать результат в эту папку, а не рядом с исходным файлом\n"
    "  -y        заменять существующий результат\n"
    "  -v        сообщать о каждом записанном файле\n"
    "  -nologo   принимается для совместимости\n"
    "  -h, --help  эта справка\n"
    "Имена параметров и их значения можно писать в любом регистре.\n";

enum class Target { Bmp, Dds };

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, problem.c_str(), kUsage);
  return 1;
}

// Rows converted at once into the small buffer that is written.
constexpr std::size_t kRowsAtOnce = 256;

// A row of 32-bit pixels as 24-bit ones, alpha dropped. Each pixel is one four-byte store whose
// last byte the next pixel overwrites; the last pixel goes byte by byte, so nothing past the row
// is written. (Byte by byte throughout, the conversion was a fifth of the program's time.)
void RowToBgr(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst, std::size_t width) {
  std::size_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 1 < width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 4);
  }
  for (; x < width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
}

// A row of 24-bit pixels as 32-bit ones with alpha 255: four pixels from three four-byte loads,
// put together by shifts; the pixels left over byte by byte, so nothing past the row is read.
void RowToBgra(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst, std::size_t width) {
  std::size_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint32_t kOpaque = 0xFF000000u;
    for (; x + 4 <= width; x += 4) {
      std::uint32_t a, b, c;
      std::memcpy(&a, src + 3 * x, 4);
      std::memcpy(&b, src + 3 * x + 4, 4);
      std::memcpy(&c, src + 3 * x + 8, 4);
      const std::uint64_t low = (a | kOpaque) | std::uint64_t{a >> 24 | b << 8 | kOpaque} << 32;
      const std::uint64_t high = (b >> 16 | c << 16 | kOpaque) | std::uint64_t{c >> 8 | kOpaque} << 32;
      std::memcpy(dst + 4 * x, &low, 8);
      std::memcpy(dst + 4 * x + 8, &high, 8);
    }
  }
  for (; x < width; ++x) {
    std::memcpy(dst + 4 * x, src + 3 * x, 3);
    dst[4 * x + 3] = 255;
  }
}

// The 24-bit bitmap of a surface's top level; alpha is dropped. The bitmap is made row by row
// while it is written; the input is let go once decoded.
bool SurfaceToBitmap(const std::string& input, tools::Output& out, std::string& reason) {
  auto image = std::make_shared<dds::Image>();
  {
    FileBytes file;
    if (!tools::ReadInput(input, file, reason)) return false;
    if (!dds::DecodeTopLevel(file.Span(), *image, reason)) return false;
  }
  out.Produce = [image](const ByteSink& emit) {
    const auto width = static_cast<std::int32_t>(image->width);
    const auto header = EncodeBmpHeader(width, static_cast<std::int32_t>(image->height));
    if (!emit(header)) return false;
    const std::size_t stride = 3 * static_cast<std::size_t>(width) + static_cast<std::size_t>(width % 4);
    std::vector<std::uint8_t> rows(stride * kRowsAtOnce, 0);  // the filler bytes stay zero
    const std::size_t w = image->width;
    for (std::uint32_t y = 0; y < image->height;) {
      const std::uint32_t n = std::min<std::uint32_t>(kRowsAtOnce, image->height - y);
      for (std::uint32_t r = 0; r < n; ++r, ++y) {
        // Bitmaps run from the bottom, surfaces from the top.
        const std::uint8_t* src = image->bgra.data() + (image->height - 1 - y) * w * 4;
        RowToBgr(src, rows.data() + r * stride, w);
      }
      if (!emit({rows.data(), n * stride})) return false;
    }
    return true;
  };
  return true;
}

// The A8R8G8B8 surface of a 24-bit bitmap, every alpha 255, made row by row from the mapped
// file while it is written.
bool BitmapToSurface(const std::string& input, tools::Output& out, std::string& reason) {
  auto file = std::make_shared<FileBytes>();
  if (!tools::ReadInput(input, *file, reason)) return false;
  const BmpLayout layout = ReadBmpLayout(file->Span(), file->Size, input);
  if (!layout.Readable) {
    reason = layout.Reason.empty() ? "точечный рисунок не прочитан: он обрезан, повреждён или записан сверху вниз"
                                   : layout.Reason;
    return false;
  }
  if (layout.Width < 1 || layout.Height < 1 || layout.Width > static_cast<int>(dds::kMaxSide) ||
      layout.Height > static_cast<int>(dds::kMaxSide)) {
    reason = "размер " + std::to_string(layout.Width) + " x " + std::to_string(layout.Height) +
             " вне допустимого от 1 x 1 до 16384 x 16384";
    return false;
  }
  out.Produce = [file, layout](const ByteSink& emit) {
    const auto width = static_cast<std::uint32_t>(layout.Width);
    const auto height = static_cast<std::uint32_t>(layout.Height);
    if (!emit(dds::EncodeSurface(dds::Argb8888(), width, height, 1, {}))) return false;  // the header alone
    std::vector<std::uint8_t> rows(std::size_t{width} * 4 * kRowsAtOnce);
    const std::uint8_t* pixels = file->Span().data() + layout.PixelOffset;
    for (std::uint32_t y = 0; y < height;) {
      const std::uint32_t n = std::min<std::uint32_t>(kRowsAtOnce, height - y);
      for (std::uint32_t r = 0; r < n; ++r, ++y) {
        // Surfaces run from the top, bitmaps from the bottom.
        const std::uint8_t* src =
            pixels + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(layout.Stride);
        RowToBgra(src, rows.data() + std::size_t{r} * width * 4, width);
      }
      if (!emit({rows.data(), std::size_t{n} * width * 4})) return false;
    }
    return true;
  };
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  UseUtf8Console();
  tools::Arguments args;
  std::string problem;
  if (!tools::ParseArguments(argc, argv, {"-f", "-ft", "-o"}, {"-y", "-v", "-nologo", "-h", "--help"}, args, problem)) {
    return UsageError(problem);
  }
  if (args.flags.count("-h") || args.flags.count("--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.inputs.empty()) return UsageError("не указан входной файл");

  // The pixel format names the output as much as the file type does; either may be left out.
  const std::string format = args.values.count("-f") ? tools::Lowered(args.values["-f"]) : "";
  const std::string type = args.values.count("-ft") ? tools::Lowered(args.values["-ft"]) : "";
  Target target = Target::Dds;
  if (type == "bmp") {
    target = Target::Bmp;
  } else if (type == "dds") {
    target = Target::Dds;
  } else if (!type.empty()) {
    return UsageError("неизвестный тип файла " + args.values["-ft"]);
  } else if (const PixelFormatInfo* f = FormatByTexconvName(format); f != nullptr && f->Container == mmp::Format::Rgb) {
    target = Target::Bmp;
  }
  if (!format.empty()) {
    const PixelFormatInfo* named = FormatByTexconvName(format);
    const bool is24 = named != nullptr && named->Container == mmp::Format::Rgb;
    const bool is32 = named != nullptr && named->Container == mmp::Format::Argb;
    if (!is24 && !is32) return UsageError("неподдерживаемый формат пикселей " + args.values["-f"]);
    if (is24 != (target == Target::Bmp)) {
      return UsageError("формат " + args.values["-f"] + " нельзя записать как " +
                        (target == Target::Bmp ? "BMP" : "DDS"));
    }
  }
  return tools::ConvertEach(
      kProgram, args,
      [target](const std::string& input, tools::Output& out, std::string& extension, std::string& reason) {
        extension = target == Target::Bmp ? ".bmp" : ".dds";
        return target == Target::Bmp ? SurfaceToBitmap(input, out, reason) : BitmapToSurface(input, out, reason);
      });
}
