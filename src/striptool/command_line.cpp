// kesmar-strip's command line: the command, its options and their values, checked before any
// command runs; a usage error exits with kExitUsage and the reason.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/message_sink.h"
#include "frames/sheet.h"
#include "striptool/commands.h"
#include "striptool/convert.h"
#include "striptool/messages.h"
#include "striptool/usage.h"
#include "texture/image_files.h"

#ifndef KESMAR_VERSION
#define KESMAR_VERSION "unknown"
#endif

namespace kesmar::strip {
namespace {

constexpr const char* kUsage =
    "Использование:\n"
    "  kesmar-strip info ФАЙЛ...\n"
    "  kesmar-strip split ТЕКСТУРА [-o ПАПКА] [--name ИМЯ] [--force]\n"
    "  kesmar-strip join ВЫХОД КАДР... [--force]\n"
    "  kesmar-strip sheet ТЕКСТУРА ЛИСТ [--layout vertical|horizontal] [--fps N] [--force]\n"
    "  kesmar-strip unsheet ЛИСТ ВЫХОД [--layout vertical|horizontal|grid] [--frames N] [--force]\n"
    "  kesmar-strip convert ВХОД ВЫХОД [ключи] (подробно: kesmar-strip convert --help)\n"
    "  kesmar-strip --help | --version\n"
    "\n"
    "info   для каждого файла: вид по содержимому (bmp, dds, mmp, ani, cur, ico,\n"
    "       xcursor, unknown, missing); у текстуры ширина x высота и число кадров\n"
    "       (высота / 32), у курсора его размеры, число кадров (у .ani и шагов),\n"
    "       горячая точка и длительность шага.\n"
    "split  режет текстуру на кадры 32x32, как «Открыть» в редакторе, и пишет их\n"
    "       в ПАПКУ (по умолчанию текущую) как ИМЯ001.bmp, ИМЯ002.bmp, ...;\n"
    "       ИМЯ по умолчанию - имя файла текстуры без расширения.\n"
    "join   собирает битмапы 32x32 в заданном порядке в одну текстуру, как «Сохранить»\n"
    "       в редакторе; формат по расширению ВЫХОДА: .mmp, .dds или .bmp.\n"
    "       Кадры - битмапы 24 бита или рисунки PNG и других форматов (прозрачное\n"
    "       ложится на чёрное).\n"
    "sheet  пишет все кадры текстуры одним листом: вертикальной (по умолчанию) или\n"
    "       горизонтальной полосой в .png или .bmp, или анимацией .gif со скоростью\n"
    "       --fps кадров в секунду (по умолчанию 10).\n"
    "unsheet режет лист (png, bmp, ...) на клетки 32x32 и сохраняет их текстурой ВЫХОД:\n"
    "       vertical - столбец сверху вниз, horizontal - строка слева направо,\n"
    "       grid - все клетки по строкам; по умолчанию по размеру листа (ширина 32 -\n"
    "       vertical, высота 32 - horizontal, иначе grid); --frames N - не больше N кадров.\n"
    "--force  заменять существующие файлы (без него ничего не перезаписывается).\n"
    "\n"
    "Коды выхода: 0 - успех, 1 - ошибка, 2 - неверная командная строка.\n";

// Value of an option that takes one: "--name X", "--name=X"; nullopt when `arg` is not it.
// Advances `i` past a separate value; sets `missing` when there is none.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                       std::initializer_list<const char*> names, bool& missing) {
  const std::string& arg = args[i];
  for (const char* name : names) {
    const std::string n = name;
    if (arg == n) {
      if (i + 1 >= args.size()) {
        missing = true;
        return std::string();
      }
      return args[++i];
    }
    if (n.starts_with("--") && arg.starts_with(n + "=")) return arg.substr(n.size() + 1);
  }
  return std::nullopt;
}

// A speed as the --fps option takes it: the shortest digits that read back as the same number.
std::string FpsText(double fps) {
  char text[32];
  std::snprintf(text, sizeof text, "%.8g", fps);
  return text;
}

struct Parsed {
  std::vector<std::string> Positional;
  std::string OutDir;
  std::string Name;
  std::optional<std::string> Layout, Fps, Frames;  // nullopt when not given
  bool HasOutDir = false;
  bool HasName = false;
  bool Force = false;
  bool Help = false;
};

// Parses the arguments after the command: --force where it writes files, -o and --name for
// split. Returns an exit code when it has already reported a usage error.
std::optional<int> Parse(const std::vector<std::string>& args, Parsed& out) {
  const bool writes = args[0] != "info";
  const bool takesPaths = args[0] == "split";
  const bool sheets = args[0] == "sheet" || args[0] == "unsheet";
  bool optionsEnd = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnd || arg == "-" || !arg.starts_with("-")) {
      out.Positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      out.Help = true;
      continue;
    }
    if (writes && (arg == "--force" || arg == "-f")) {
      out.Force = true;
      continue;
    }
    if (takesPaths) {
      bool missing = false;
      if (auto v = OptionValue(args, i, {"-o", "--output"}, missing)) {
        if (missing) return UsageError("после " + arg + " нужна папка");
        out.OutDir = *v;
        out.HasOutDir = true;
        continue;
      }
      if (auto v = OptionValue(args, i, {"--name"}, missing)) {
        if (missing) return UsageError("после " + arg + " нужно имя");
        out.Name = *v;
        out.HasName = true;
        continue;
      }
    }
    if (sheets) {
      bool missing = false;
      std::optional<std::string>* target = nullptr;
      std::optional<std::string> v = OptionValue(args, i, {"--layout"}, missing);
      if (v) target = &out.Layout;
      if (!v && args[0] == "sheet" && (v = OptionValue(args, i, {"--fps"}, missing))) target = &out.Fps;
      if (!v && args[0] == "unsheet" && (v = OptionValue(args, i, {"--frames"}, missing))) target = &out.Frames;
      if (v) {
        if (missing) return UsageError("после " + arg + " нужно значение");
        *target = *v;
        continue;
      }
    }
    return UsageError("неизвестный ключ " + arg + " для команды " + args[0]);
  }
  return std::nullopt;
}

}  // namespace

void Print(Context& context, const std::string& text) {
  if (context.Out != nullptr) *context.Out << text << std::flush;
}

int UsageError(const std::string& problem) {
  ShowMessage("kesmar-strip: " + problem + "\n" + kMsgSeeHelp);
  return kExitUsage;
}

int RunCommandLine(const std::vector<std::string>& args, Context& context) {
  if (args.empty()) return UsageError("не задана команда");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    Print(context, kUsage);
    return kExitOk;
  }
  if (command == "--version") {
    Print(context, std::string("kesmar-strip ") + KESMAR_VERSION + "\n");
    return kExitOk;
  }
  if (command == "convert") return RunConvertCommandLine(args, context);
  if (command != "info" && command != "split" && command != "join" && command != "sheet" && command != "unsheet")
    return UsageError("неизвестная команда " + command);

  Parsed parsed;
  if (auto code = Parse(args, parsed)) return *code;
  if (parsed.Help) {
    Print(context, kUsage);
    return kExitOk;
  }
  if (command == "info") {
    if (parsed.Positional.empty()) return UsageError("не задано ни одной текстуры");
    return RunInfo(parsed.Positional, context);
  }
  if (command == "split") {
    if (parsed.Positional.size() != 1)
      return UsageError(parsed.Positional.empty() ? "не задана текстура" : "split режет одну текстуру за раз");
    if (parsed.HasOutDir && parsed.OutDir.empty()) return UsageError("пустое имя папки");
    if (parsed.HasName && parsed.Name.empty()) return UsageError("пустое имя кадров");
    SplitOptions options;
    options.Texture = parsed.Positional[0];
    if (parsed.HasOutDir) options.OutDir = parsed.OutDir;
    options.Base = parsed.Name;
    options.Force = parsed.Force;
    return RunSplit(options, context);
  }
  if (command == "sheet" || command == "unsheet") {
    if (parsed.Positional.size() != 2)
      return UsageError(command == "sheet" ? "нужны текстура и имя листа" : "нужны лист и имя текстуры");
    std::optional<SheetLayout> layout;
    if (parsed.Layout) {
      if (parsed.Layout->empty()) return UsageError("пустое расположение --layout");
      layout = SheetLayoutNamed(*parsed.Layout);
      if (!layout || (command == "sheet" && *layout == SheetLayout::Grid))
        return UsageError("неизвестное расположение " + *parsed.Layout);
    }
    if (command == "sheet") {
      SheetOptions options;
      options.Texture = parsed.Positional[0];
      options.Output = parsed.Positional[1];
      options.Layout = layout.value_or(SheetLayout::Vertical);
      options.Force = parsed.Force;
      if (parsed.Fps) {
        const std::string& fps = *parsed.Fps;
        char* end = nullptr;
        options.FramesPerSecond = std::strtod(fps.c_str(), &end);
        if (fps.empty() || end == fps.c_str() || *end != '\0' || !(options.FramesPerSecond >= kMinGifFramesPerSecond) ||
            options.FramesPerSecond > kMaxGifFramesPerSecond)
          return UsageError("скорость --fps должна быть от " + FpsText(kMinGifFramesPerSecond) + " до " +
                            FpsText(kMaxGifFramesPerSecond) + " кадров в секунду");
      }
      return RunSheet(options, context);
    }
    UnsheetOptions options;
    options.Sheet = parsed.Positional[0];
    options.Output = parsed.Positional[1];
    options.Layout = layout;
    options.Force = parsed.Force;
    if (parsed.Frames) {
      const std::string& given = *parsed.Frames;
      char* end = nullptr;
      const long frames = std::strtol(given.c_str(), &end, 10);
      if (given.empty() || end == given.c_str() || *end != '\0' || frames < 1 ||
          frames > std::numeric_limits<std::int32_t>::max())
        return UsageError("число кадров --frames должно быть целым больше 0");
      options.Frames = static_cast<std::int32_t>(frames);
    }
    return RunUnsheet(options, context);
  }
  if (parsed.Positional.empty()) return UsageError("не задан выходной файл");
  JoinOptions options;
  options.Output = parsed.Positional[0];
  options.Frames.assign(parsed.Positional.begin() + 1, parsed.Positional.end());
  options.Force = parsed.Force;
  return RunJoin(options, context);
}

}  // namespace kesmar::strip
