// MMPS.exe: the game's texture container to DirectDraw Surface and back, chosen by content.
#include <cstdio>
#include <string>
#include <vector>

#include "mmp_container.h"
#include "mmp_convert.h"
#include "platform/console.h"
#include "tool_cli.h"

namespace {

using namespace kesmar;

constexpr const char* kProgram = "MMPS.exe";

constexpr const char* kUsage =
    "Использование: MMPS.exe [-o ПАПКА] [-y] [-v] [-nologo] ФАЙЛ...\n"
    "  Текстура игры (MMP) становится поверхностью DirectDraw (.dds) рядом с ней,\n"
    "  поверхность DirectDraw становится текстурой игры (.mmp); вид файла узнаётся по содержимому.\n"
    "  -o ПАПКА  писать результат в эту папку, а не рядом с исходным файлом\n"
    "  -y        заменять существующий результат\n"
    "  -v        сообщать о каждом записанном файле\n"
    "  -nologo   принимается для совместимости\n"
    "  -h, --help  эта справка\n"
    "Имена параметров можно писать в любом регистре.\n";

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, problem.c_str(), kUsage);
  return 1;
}

bool StartsWith(std::span<const std::uint8_t> bytes, const char* prefix, std::size_t n) {
  if (bytes.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(prefix[i])) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  UseUtf8Console();
  tools::Arguments args;
  std::string problem;
  if (!tools::ParseArguments(argc, argv, {"-o"}, {"-y", "-v", "-nologo", "-h", "--help"}, args, problem)) {
    return UsageError(problem);
  }
  if (args.flags.count("-h") || args.flags.count("--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.inputs.empty()) return UsageError("не указан входной файл");
  return tools::ConvertEach(
      kProgram, args, [](const std::string& input, tools::Output& out, std::string& extension, std::string& reason) {
        FileBytes file;
        if (!tools::ReadInput(input, file, reason)) return false;
        const std::span<const std::uint8_t> bytes = file.Span();
        if (StartsWith(bytes, "MMP", 3)) {
          extension = ".dds";
          return mmp::ContainerToSurface(bytes, out.Bytes, reason);
        }
        if (StartsWith(bytes, "DDS ", 4)) {
          extension = ".mmp";
          return mmp::SurfaceToContainer(bytes, out.Bytes, reason);
        }
        reason = "не текстура игры и не поверхность DirectDraw";
        return false;
      });
}
