// texconv.exe: DirectDraw Surface to 24-bit bitmap and back. The surface codec lives in
// d3dref9.dll beside this program.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/bmp_codec.h"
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

// The 24-bit bitmap of a surface's top level; alpha is dropped.
bool SurfaceToBitmap(const std::string& input, std::vector<std::uint8_t>& out, std::string& reason) {
  FileBytes file;
  if (!tools::ReadInput(input, file, reason)) return false;
  const std::span<const std::uint8_t> bytes = file.Span();
  dds::Image image;
  if (!dds::DecodeTopLevel(bytes, image, reason)) return false;
  CBitMap bitmap(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), {});
  const std::size_t w = image.width;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* src = image.bgra.data() + (image.height - 1 - y) * w * 4;
    std::uint8_t* dst = bitmap.Pixels() + static_cast<std::size_t>(y) * bitmap.RowStride();
    for (std::size_t x = 0; x < w; ++x) {
      dst[3 * x] = src[4 * x];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
    }
  }
  out = EncodeBmp(bitmap);
  return true;
}

// The A8R8G8B8 surface of a 24-bit bitmap, every alpha 255.
bool BitmapToSurface(const std::string& input, std::vector<std::uint8_t>& out, std::string& reason) {
  FileBytes file;
  if (!tools::ReadInput(input, file, reason)) return false;
  const std::span<const std::uint8_t> bytes = file.Span();
  const ReadOutcome read = DecodeBmp(bytes, input);
  const CBitMap& bitmap = *read.Image;
  if (!bitmap.HasPixels()) {
    reason = read.Reason.empty() ? "точечный рисунок не прочитан: он обрезан, повреждён или записан сверху вниз" : read.Reason;
    return false;
  }
  if (bitmap.Width() < 1 || bitmap.Height() < 1 || bitmap.Width() > static_cast<int>(dds::kMaxSide) ||
      bitmap.Height() > static_cast<int>(dds::kMaxSide)) {
    reason = "размер " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) +
             " вне допустимого от 1 x 1 до 16384 x 16384";
    return false;
  }
  dds::Image image;
  image.width = static_cast<std::uint32_t>(bitmap.Width());
  image.height = static_cast<std::uint32_t>(bitmap.Height());
  image.bgra.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  const std::size_t w = image.width;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* src = bitmap.Pixels() + static_cast<std::size_t>(y) * bitmap.RowStride();
    std::uint8_t* dst = image.bgra.data() + (image.height - 1 - y) * w * 4;
    for (std::size_t x = 0; x < w; ++x) {
      dst[4 * x] = src[3 * x];
      dst[4 * x + 1] = src[3 * x + 1];
      dst[4 * x + 2] = src[3 * x + 2];
      dst[4 * x + 3] = 255;
    }
  }
  out = dds::EncodeArgbSurface(image);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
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
  } else if (format == "r8g8b8" || format == "rgb24") {
    target = Target::Bmp;
  }
  if (!format.empty()) {
    const bool is24 = format == "r8g8b8" || format == "rgb24";
    const bool is32 = format == "a8r8g8b8" || format == "bgra" || format == "b8g8r8a8_unorm";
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
