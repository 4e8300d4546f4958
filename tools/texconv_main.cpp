// texconv.exe: DirectDraw Surface to 24-bit bitmap and back. The surface codec lives in
// d3dref9.dll beside this program.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/bmp_codec.h"
#include "pixel_formats.h"
#include "surface_codec.h"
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

// The 24-bit bitmap of a surface's top level; alpha is dropped. Each byte of the output is
// written once, and the input is let go once decoded.
bool SurfaceToBitmap(const std::string& input, std::vector<std::uint8_t>& out, std::string& reason) {
  dds::Image image;
  {
    FileBytes file;
    if (!tools::ReadInput(input, file, reason)) return false;
    if (!dds::DecodeTopLevel(file.Span(), image, reason)) return false;
  }
  const auto width = static_cast<std::int32_t>(image.width);
  const auto height = static_cast<std::int32_t>(image.height);
  const auto header = EncodeBmpHeader(width, height);
  const std::size_t padding = static_cast<std::size_t>(width % 4);
  const std::size_t stride = 3 * static_cast<std::size_t>(width) + padding;
  out.clear();
  out.reserve(kBmpHeaderSize + stride * image.height);
  out.insert(out.end(), header.begin(), header.end());
  std::vector<std::uint8_t> row(stride, 0);
  const std::size_t w = image.width;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* src = image.bgra.data() + (image.height - 1 - y) * w * 4;
    for (std::size_t x = 0; x < w; ++x) {
      row[3 * x] = src[4 * x];
      row[3 * x + 1] = src[4 * x + 1];
      row[3 * x + 2] = src[4 * x + 2];
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return true;
}

// The A8R8G8B8 surface of a 24-bit bitmap, every alpha 255, made straight from the file's rows.
bool BitmapToSurface(const std::string& input, std::vector<std::uint8_t>& out, std::string& reason) {
  FileBytes file;
  if (!tools::ReadInput(input, file, reason)) return false;
  const BmpLayout layout = ReadBmpLayout(file.Span(), file.Size, input);
  if (!layout.Readable) {
    reason = layout.Reason.empty() ? "точечный рисунок не прочитан: он обрезан, повреждён или записан сверху вниз" : layout.Reason;
    return false;
  }
  if (layout.Width < 1 || layout.Height < 1 || layout.Width > static_cast<int>(dds::kMaxSide) ||
      layout.Height > static_cast<int>(dds::kMaxSide)) {
    reason = "размер " + std::to_string(layout.Width) + " x " + std::to_string(layout.Height) +
             " вне допустимого от 1 x 1 до 16384 x 16384";
    return false;
  }
  const auto width = static_cast<std::uint32_t>(layout.Width);
  const auto height = static_cast<std::uint32_t>(layout.Height);
  out = dds::EncodeSurface(dds::Argb8888(), width, height, 1, {});  // the header alone
  out.reserve(out.size() + std::size_t{width} * height * 4);
  std::vector<std::uint8_t> row(std::size_t{width} * 4);
  const std::uint8_t* pixels = file.Span().data() + layout.PixelOffset;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Surfaces run from the top, bitmaps from the bottom.
    const std::uint8_t* src = pixels + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(layout.Stride);
    for (std::size_t x = 0; x < width; ++x) {
      row[4 * x] = src[3 * x];
      row[4 * x + 1] = src[3 * x + 1];
      row[4 * x + 2] = src[3 * x + 2];
      row[4 * x + 3] = 255;
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  tools::UseUtf8Console();
  tools::Arguments args;
  std::string problem;
  if (!tools::ParseArguments(argc, argv, {"-f", "-ft", "-o"},
                             {"-y", "-v", "-nologo", "-h", "--help"}, args, problem)) {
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
  return tools::ConvertEach(kProgram, args, [target](const std::string& input, std::vector<std::uint8_t>& out,
                                                     std::string& extension, std::string& reason) {
    extension = target == Target::Bmp ? ".bmp" : ".dds";
    return target == Target::Bmp ? SurfaceToBitmap(input, out, reason) : BitmapToSurface(input, out, reason);
  });
}
