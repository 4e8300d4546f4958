#include "striptool/convert.h"

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <limits>
#include <memory>
#include <utility>

#include "common/message_sink.h"
#include "common/paths.h"
#include "common/text.h"
#include "frames/frames.h"
#include "frames/sheet.h"
#include "frames/strip.h"
#include "platform/files.h"
#include "striptool/messages.h"
#include "striptool/progress.h"
#include "striptool/usage.h"
#include "texture/cursor_files.h"
#include "texture/image_files.h"
#include "texture/texture.h"

namespace kesmar::strip {

const char* const kConvertUsage =
    "convert ВХОД ВЫХОД [--to mmp|dds|bmp|png|gif|ani|cur|xcursor] [--fps N]\n"
    "       [--hotspot X,Y] [--transparent '#RRGGBB'|none] [--scale nearest|smooth]\n"
    "       [--frame N] [--keep-durations] [--with-64] [--force]\n"
    "       переводит между видами: текстура (mmp, dds, bmp), лист PNG, GIF, курсоры\n"
    "       .ani, .cur, .ico и X cursor. Вид ВХОДА по содержимому, ВЫХОДА - по\n"
    "       расширению или --to (у X cursor расширения нет). Курсор читается размером\n"
    "       32x32, иначе ближайший больший размер сжимается до 32x32 (--scale);\n"
    "       пиксель - как он виден на чёрном фоне. Один кадр на шаг анимации;\n"
    "       --keep-durations повторяет шаг, сохраняя его длительность при --fps.\n"
    "       Запись курсора: --fps (по умолчанию 10), горячая точка --hotspot (по\n"
    "       умолчанию из входного курсора, иначе 0,0), прозрачный цвет --transparent\n"
    "       (по умолчанию #000000), --frame N - кадр для .cur (по умолчанию 1),\n"
    "       --with-64 - X cursor ещё и размером 64 (каждый пиксель удвоен).\n";

namespace {

struct Loaded {
  std::vector<std::unique_ptr<CBitMap>> Frames;
  std::int32_t HotX = 0;
  std::int32_t HotY = 0;
  bool Ok = false;
};

// A texture cut as split cuts it.
Loaded LoadTextureFrames(const std::string& path, Context& context) {
  Loaded out;
  ConverterSetup setup = context.Converters;
  ConversionProgress progress(path, context.ShowProgress, context.Start);
  setup.Observer = &progress;
  FramesOutcome loaded = LoadFrames(path, setup);
  if (!loaded.Reason.empty()) ShowMessage(loaded.Reason);
  if (!loaded.Read) {
    const std::string& why = loaded.ConverterFailure.empty() ? loaded.Detail : loaded.ConverterFailure;
    ShowMessage(path + ": " + kMsgLoadFailed + (why.empty() ? "" : "\n" + why));
    return out;
  }
  if (loaded.Width != kFrameSize) {
    ShowMessage(path + ": " + kMsgWrongWidth);
    return out;
  }
  out.Frames = std::move(loaded.Frames);
  out.Ok = true;
  return out;
}

// A picture: each image of an animation a frame, else a sheet cut by the layout its size suggests.
Loaded LoadPictureFrames(const std::string& path) {
  Loaded out;
  ImageFilePictures pictures = ReadImagePictures(path);
  if (pictures.Images.empty()) {
    if (!pictures.Reason.empty()) ShowMessage(pictures.Reason);
    return out;
  }
  if (pictures.Images.size() > 1) {
    for (const auto& frame : pictures.Images) {
      if (frame->Width() != kFrameSize || frame->Height() != kFrameSize) {
        ShowMessage(kMsgNotFrame + path + " (" + std::to_string(frame->Width()) + "x" +
                    std::to_string(frame->Height()) + ")");
        return out;
      }
    }
    out.Frames = std::move(pictures.Images);
    out.Ok = true;
    return out;
  }
  const CBitMap& sheet = *pictures.Images.front();
  out.Frames =
      CutSheet(sheet, GuessSheetLayout(sheet.Width(), sheet.Height()), std::numeric_limits<std::int32_t>::max());
  if (out.Frames.empty()) {
    ShowMessage(kMsgNoCells + path);
    return out;
  }
  out.Ok = true;
  return out;
}

Loaded LoadAny(const ConvertOptions& options, Context& context) {
  if (DesktopCursorKindOf(options.Input) != CursorKind::None) {
    CursorImportOptions import;
    import.Scale = options.Scale;
    import.KeepDurations = options.KeepDurations;
    import.FramesPerSecond = options.FramesPerSecond;
    ImportedCursor imported = ImportDesktopCursor(options.Input, import);
    Loaded out;
    if (imported.Frames.empty()) {
      ShowMessage(imported.Reason);
      return out;
    }
    out.Frames = std::move(imported.Frames);
    out.HotX = imported.HotX;
    out.HotY = imported.HotY;
    out.Ok = true;
    return out;
  }
  const TextureKind kind = DetectTextureKind(options.Input);
  if (kind == TextureKind::Mmp || kind == TextureKind::Dds || kind == TextureKind::Bmp)
    return LoadTextureFrames(options.Input, context);
  return LoadPictureFrames(options.Input);
}

bool IsTexture(ConvertKind kind) {
  return kind == ConvertKind::Mmp || kind == ConvertKind::Dds || kind == ConvertKind::Bmp;
}

// The name a texture save needs for its converters: the kind's extension where --to asked for
// one the name does not have.
bool TextureNameFits(const std::string& path, ConvertKind kind) {
  const TextureKind byName = TargetKindOf(path);
  return (kind == ConvertKind::Mmp && byName == TextureKind::Mmp) ||
         (kind == ConvertKind::Dds && byName == TextureKind::Dds) ||
         (kind == ConvertKind::Bmp && byName == TextureKind::Bmp);
}

}  // namespace

std::optional<ConvertKind> ConvertKindNamed(const std::string& name) {
  static const std::pair<const char*, ConvertKind> kNames[] = {
      {"mmp", ConvertKind::Mmp}, {"dds", ConvertKind::Dds},        {"bmp", ConvertKind::Bmp},
      {"png", ConvertKind::Png}, {"gif", ConvertKind::Gif},        {"ani", ConvertKind::Ani},
      {"cur", ConvertKind::Cur}, {"xcursor", ConvertKind::Xcursor}};
  for (const auto& [n, kind] : kNames)
    if (name == n) return kind;
  return std::nullopt;
}

std::optional<ConvertKind> ConvertKindOf(const std::string& path) {
  if (CursorFileKindOf(path) == CursorFileKind::Xcursor) return ConvertKind::Xcursor;  // no extension
  const std::string name = LowerCp1251(FileNamePart(path));
  return ConvertKindNamed(name.substr(name.rfind('.') + 1));
}

int RunConvert(const ConvertOptions& options, Context& context) {
  const std::optional<ConvertKind> target = options.To ? options.To : ConvertKindOf(options.Output);
  if (!target)
    return UsageError("неизвестный вид выходного файла " + options.Output +
                      " (расширения .mmp, .dds, .bmp, .png, .gif, .ani, .cur, без расширения - X cursor; "
                      "или --to)");
  if (IsTexture(*target) && !TextureNameFits(options.Output, *target))
    return UsageError(kMsgTargetKind + options.Output);
  const std::string produced = IsTexture(*target) ? FileWrittenBySave(options.Output) : options.Output;
  if (!options.Force && (IsFile(produced) || IsFolder(produced))) {
    ShowMessage(kMsgOutputExists + produced);
    return kExitFailed;
  }
  if (!IsFile(options.Input)) {
    ShowMessage(kMsgMissing + options.Input);
    return kExitFailed;
  }
  Loaded loaded = LoadAny(options, context);
  if (!loaded.Ok) return kExitFailed;
  if (loaded.Frames.empty()) {
    ShowMessage(options.Input + ": " + kMsgNoFrames);
    return kExitFailed;
  }
  std::vector<const CBitMap*> frames;
  frames.reserve(loaded.Frames.size());
  for (const auto& f : loaded.Frames) frames.push_back(f.get());
  const Overwrite mode = options.Force ? Overwrite::Replace : Overwrite::Never;

  if (IsTexture(*target)) {
    if (const std::string refusal =
            SaveRefusal(options.Output, static_cast<std::int64_t>(frames.size()), context.Converters);
        !refusal.empty()) {
      ShowMessage(refusal);
      return kExitFailed;
    }
    StripBuilder builder(static_cast<std::int32_t>(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i) builder.Put(static_cast<std::int32_t>(i), *frames[i]);
    loaded.Frames.clear();  // the strip holds them now
    const std::unique_ptr<CBitMap> strip = builder.Take();
    ConverterSetup setup = context.Converters;
    ConversionProgress progress(options.Output, context.ShowProgress, context.Start);
    setup.Observer = &progress;
    const SaveOutcome saved = SaveTexture(options.Output, *strip, setup, mode);
    if (saved.Existed) {
      ShowMessage(kMsgOutputExists + saved.File);
      return kExitFailed;
    }
    const std::string text = saved.Text();
    ShowMessage(text.empty() ? kMsgConverterFailed + options.Output : text);
    return saved.Saved ? kExitOk : kExitFailed;
  }

  WriteOutcome written;
  if (*target == ConvertKind::Png) {
    written = WriteImageFile(options.Output, *BuildSheet(frames, SheetLayout::Vertical), mode);
  } else if (*target == ConvertKind::Gif) {
    written = WriteAnimatedGif(options.Output, frames, options.FramesPerSecond, mode);
  } else {
    CursorExportOptions cursor;
    cursor.HotX = options.HotSpot ? options.HotSpot->first : loaded.HotX;
    cursor.HotY = options.HotSpot ? options.HotSpot->second : loaded.HotY;
    cursor.Transparent = options.Transparent;
    cursor.FramesPerSecond = options.FramesPerSecond;
    CursorFileKind kind = CursorFileKind::Xcursor;
    if (*target == ConvertKind::Ani) kind = CursorFileKind::Ani;
    if (*target == ConvertKind::Cur) {
      kind = CursorFileKind::Cur;
      if (static_cast<std::size_t>(options.Frame) > frames.size()) {
        ShowMessage(options.Input + ": нет кадра " + std::to_string(options.Frame) + ", кадров " +
                    std::to_string(frames.size()));
        return kExitFailed;
      }
      frames = {frames[static_cast<std::size_t>(options.Frame) - 1]};
    }
    written = WriteDesktopCursor(options.Output, kind, frames, cursor, options.WithDouble, mode);
  }
  if (written.Existed) {
    ShowMessage(kMsgOutputExists + options.Output);
    return kExitFailed;
  }
  if (!written) {
    ShowMessage(kMsgWriteFailed + options.Output + (written.Reason.empty() ? "" : "\n" + written.Reason));
    return kExitFailed;
  }
  ShowMessage(kMsgConverted + options.Output + " (кадров: " + std::to_string(frames.size()) + ")");
  return kExitOk;
}

namespace {

// "X,Y" with both in 0..31.
std::optional<std::pair<std::int32_t, std::int32_t>> ParseHotSpot(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  std::int32_t v[2];
  const std::string parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
  for (int i = 0; i < 2; ++i) {
    char* end = nullptr;
    const long n = std::strtol(parts[i].c_str(), &end, 10);
    if (parts[i].empty() || *end != '\0' || n < 0 || n >= kFrameSize) return std::nullopt;
    v[i] = static_cast<std::int32_t>(n);
  }
  return std::pair{v[0], v[1]};
}

// "#RRGGBB" (any case), or "none" for nothing transparent; false for anything else.
bool ParseTransparent(const std::string& text, std::optional<PixelColor>& out) {
  if (text == "none") {
    out.reset();
    return true;
  }
  if (text.size() != 7 || text[0] != '#') return false;
  std::uint8_t c[3];
  for (int i = 0; i < 3; ++i) {
    const std::string hex = text.substr(1 + 2 * i, 2);
    char* end = nullptr;
    const long v = std::strtol(hex.c_str(), &end, 16);
    if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[1])))
      return false;
    c[i] = static_cast<std::uint8_t>(v);
  }
  out = PixelColor{c[0], c[1], c[2]};
  return true;
}

}  // namespace

int RunConvertCommandLine(const std::vector<std::string>& args, Context& context) {
  ConvertOptions options;
  std::vector<std::string> positional;
  bool optionsEnd = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnd || arg == "-" || !arg.starts_with("-")) {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      if (context.Out != nullptr) *context.Out << "kesmar-strip " << kConvertUsage << std::flush;
      return kExitOk;
    }
    if (arg == "--force" || arg == "-f") {
      options.Force = true;
      continue;
    }
    if (arg == "--keep-durations") {
      options.KeepDurations = true;
      continue;
    }
    if (arg == "--with-64") {
      options.WithDouble = true;
      continue;
    }
    // Options with a value: "--name V" or "--name=V".
    std::string name = arg, value;
    const std::size_t eq = arg.find('=');
    bool inline_value = false;
    if (eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_value = true;
    }
    static const char* const kValued[] = {"--to", "--fps", "--hotspot", "--transparent", "--scale", "--frame"};
    bool known = false;
    for (const char* v : kValued) known = known || name == v;
    if (!known) return UsageError("неизвестный ключ " + arg + " для команды convert");
    if (!inline_value) {
      if (i + 1 >= args.size()) return UsageError("после " + arg + " нужно значение");
      value = args[++i];
    }
    if (name == "--to") {
      options.To = ConvertKindNamed(value);
      if (!options.To) return UsageError("неизвестный вид " + value);
    } else if (name == "--fps") {
      char* end = nullptr;
      options.FramesPerSecond = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0' || !(options.FramesPerSecond > 0) || options.FramesPerSecond > 100)
        return UsageError("скорость --fps должна быть от 0 до 100 кадров в секунду");
    } else if (name == "--hotspot") {
      options.HotSpot = ParseHotSpot(value);
      if (!options.HotSpot) return UsageError("горячая точка --hotspot - два числа от 0 до 31: X,Y");
    } else if (name == "--transparent") {
      if (!ParseTransparent(value, options.Transparent))
        return UsageError("прозрачный цвет --transparent - '#RRGGBB' или none");
    } else if (name == "--scale") {
      if (value == "nearest")
        options.Scale = CursorScale::Nearest;
      else if (value == "smooth")
        options.Scale = CursorScale::Smooth;
      else
        return UsageError("сжатие --scale - nearest или smooth");
    } else {
      char* end = nullptr;
      const long frame = std::strtol(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || frame < 1 || frame > std::numeric_limits<std::int32_t>::max())
        return UsageError("номер кадра --frame должен быть целым больше 0");
      options.Frame = static_cast<std::int32_t>(frame);
    }
  }
  if (positional.size() != 2) return UsageError("нужны входной и выходной файлы");
  options.Input = positional[0];
  options.Output = positional[1];
  return RunConvert(options, context);
}

}  // namespace kesmar::strip
