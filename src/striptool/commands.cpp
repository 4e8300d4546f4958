#include "striptool/commands.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "common/message_sink.h"
#include "common/paths.h"
#include "common/text.h"
#include "frames/frames.h"
#include "frames/strip.h"
#include "image/bitmap.h"
#include "image/bmp_codec.h"
#include "platform/files.h"
#include "striptool/messages.h"
#include "striptool/progress.h"
#include "texture/image_files.h"
#include "texture/texture.h"

#ifndef KESMAR_VERSION
#define KESMAR_VERSION "unknown"
#endif

namespace kesmar::strip {
namespace {

constexpr const char* kUsage =
    "Использование:\n"
    "  kesmar-strip info ТЕКСТУРА...\n"
    "  kesmar-strip split ТЕКСТУРА [-o ПАПКА] [--name ИМЯ] [--force]\n"
    "  kesmar-strip join ВЫХОД КАДР... [--force]\n"
    "  kesmar-strip sheet ТЕКСТУРА ЛИСТ [--layout vertical|horizontal] [--fps N] [--force]\n"
    "  kesmar-strip unsheet ЛИСТ ВЫХОД [--layout vertical|horizontal|grid] [--frames N] [--force]\n"
    "  kesmar-strip --help | --version\n"
    "\n"
    "info   для каждого файла: вид по содержимому (bmp, dds, mmp, unknown, missing),\n"
    "       ширина x высота и число кадров (высота / 32).\n"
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

void Print(Context& context, const std::string& text) {
  if (context.Out != nullptr) *context.Out << text << std::flush;
}

int UsageError(const std::string& problem) {
  ShowMessage("kesmar-strip: " + problem + "\r\n" + kMsgSeeHelp);
  return kExitUsage;
}

const char* KindName(TextureKind kind) {
  switch (kind) {
    case TextureKind::Mmp: return "mmp";
    case TextureKind::Dds: return "dds";
    case TextureKind::Bmp: return "bmp";
    case TextureKind::Unknown: return "unknown";
    case TextureKind::Missing: return "missing";
  }
  return "unknown";
}

// Tells why `path` cannot be read: missing, or what it is instead of a readable file.
void TellUnreadable(const std::string& path) {
  const std::string cause = UnreadableFileCause(path);
  ShowMessage(cause.empty() || cause == kCauseMissing ? kMsgMissing + path : kMsgUnreadable + path + ": " + cause);
}

// A speed as the --fps option takes it: the shortest digits that read back as the same number.
std::string FpsText(double fps) {
  char text[32];
  std::snprintf(text, sizeof text, "%.8g", fps);
  return text;
}

// A name already taken, by a file or a folder.
bool Exists(const std::string& path) { return IsFile(path) || IsFolder(path); }

std::string JoinPath(const std::string& dir, const std::string& name) {
  return Utf8FromPath(PathFromUtf8(dir) / PathFromUtf8(name));
}

// Tells what the save did; without `force` a file that is there by the time the result is
// placed is kept.
bool SaveTelling(const std::string& output, const CBitMap& image, const ConverterSetup& setup, bool force) {
  const SaveOutcome outcome = SaveTexture(output, image, setup, force ? Overwrite::Replace : Overwrite::Never);
  if (outcome.Existed) {
    // It appeared after the check at the start of the run.
    ShowMessage(kMsgOutputExists + outcome.File);
    return false;
  }
  const std::string text = outcome.Text();
  ShowMessage(text.empty() ? kMsgConverterFailed + output : text);
  return outcome.Saved;
}

// The cause of a failed open on a line of its own, or "".
std::string Why(const std::string& converterFailure, const std::string& detail) {
  const std::string& why = converterFailure.empty() ? detail : converterFailure;
  return why.empty() ? "" : "\r\n" + why;
}

// The converters report to a progress line named after the file they work on.
ConverterSetup SetupWith(const Context& context, ConversionObserver& observer) {
  ConverterSetup setup = context.Converters;
  setup.Observer = &observer;
  return setup;
}

// A texture as Open takes it, or null after telling why; the reader has spoken first.
std::unique_ptr<CBitMap> LoadStrip(const std::string& path, Context& context) {
  if (DetectTextureKind(path) == TextureKind::Missing) {
    TellUnreadable(path);
    return nullptr;
  }
  ConversionProgress progress(path, context.ShowProgress, context.Start);
  LoadOutcome loaded = LoadTexture(path, SetupWith(context, progress));
  if (!loaded.Reason.empty()) ShowMessage(loaded.Reason);
  std::unique_ptr<CBitMap> image = std::move(loaded.Image);
  if (!image || !image->HasPixels()) {
    ShowMessage(path + ": " + kMsgLoadFailed + Why(loaded.ConverterFailure, loaded.Detail));
    return nullptr;
  }
  return image;
}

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

std::string FrameFileName(const std::string& base, std::int64_t index) { return base + ZeroPad(index, 3) + ".bmp"; }

int RunInfo(const std::vector<std::string>& textures, Context& context) {
  int result = kExitOk;
  ProgressMeter meter("info", static_cast<std::int64_t>(textures.size()), context.ShowProgress, context.Start);
  std::int64_t done = 0;
  for (const std::string& path : textures) {
    const TextureKind kind = DetectTextureKind(path);
    std::string line = path + ": " + KindName(kind);
    // The header is enough: the pixels of a large (or sparse) file are not read.
    bool read = false;
    FramesOutcome header;
    if (kind == TextureKind::Missing) {
      TellUnreadable(path);
    } else {
      ConversionProgress progress(path, context.ShowProgress, context.Start);
      header = LoadFrames(path, SetupWith(context, progress), false);
      if (!header.Reason.empty()) ShowMessage(header.Reason);
      read = header.Read;
      if (!read) ShowMessage(path + ": " + kMsgLoadFailed + Why(header.ConverterFailure, header.Detail));
    }
    if (read) {
      const std::int32_t height = std::max(0, header.Height);
      line += ", " + std::to_string(header.Width) + "x" + std::to_string(header.Height) +
              ", кадров: " + std::to_string(height / kFrameSize);
      if (height % kFrameSize != 0) line += ", лишних строк: " + std::to_string(height % kFrameSize);
    } else {
      result = kExitFailed;
    }
    BreakProgressLine();
    Print(context, line + "\n");
    meter.Update(++done);
  }
  return result;
}

int RunSplit(const SplitOptions& options, Context& context) {
  // The frames are cut while the texture is read; the strip is never held whole.
  std::vector<std::unique_ptr<CBitMap>> frames;
  struct {
    std::int32_t Height = 0, Rows = 0;
  } leftover;
  {
    if (DetectTextureKind(options.Texture) == TextureKind::Missing) {
      TellUnreadable(options.Texture);
      return kExitFailed;
    }
    ConversionProgress progress(options.Texture, context.ShowProgress, context.Start);
    FramesOutcome loaded = LoadFrames(options.Texture, SetupWith(context, progress));
    if (!loaded.Reason.empty()) ShowMessage(loaded.Reason);
    if (!loaded.Read) {
      ShowMessage(options.Texture + ": " + kMsgLoadFailed + Why(loaded.ConverterFailure, loaded.Detail));
      return kExitFailed;
    }
    if (loaded.Width != kFrameSize) {
      ShowMessage(options.Texture + ": " + kMsgWrongWidth);
      return kExitFailed;
    }
    frames = std::move(loaded.Frames);
    leftover = {loaded.Height, loaded.LeftoverRows};
  }
  if (frames.empty()) {
    ShowMessage(options.Texture + ": " + kMsgNoFrames);
    return kExitFailed;
  }
  const auto count = static_cast<std::int32_t>(frames.size());

  const std::string base = options.Base.empty() ? PathWithoutExtension(FileNamePart(options.Texture)) : options.Base;
  std::vector<std::string> names;
  names.reserve(frames.size());
  std::string clashes;
  for (std::int32_t i = 1; i <= count; ++i) {
    names.push_back(JoinPath(options.OutDir, FrameFileName(base, i)));
    if (!options.Force && Exists(names.back())) clashes += "\r\n" + names.back();
  }
  if (!clashes.empty()) {
    ShowMessage(kMsgClashes + clashes);
    return kExitFailed;
  }

  if (!MakeFolders(options.OutDir)) {
    ShowMessage(kMsgCannotMakeDir + options.OutDir);
    return kExitFailed;
  }

  // Every frame goes to a temporary first and all are flushed at once; only then are they put
  // in place. Without --force a file that appeared since the check is kept.
  std::vector<bool> existed(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) existed[i] = Exists(names[i]);
  std::vector<const CBitMap*> images;
  images.reserve(frames.size());
  for (const auto& frame : frames) images.push_back(frame.get());
  const BatchOutcome saved = SaveBmpFiles(names, images, options.Force ? Overwrite::Replace : Overwrite::Never);
  const std::size_t written = saved.Written;
  if (!saved.Failure) {
    // All or nothing: the frames this run added go again.
    std::size_t removed = 0;
    bool replaced = false;
    for (std::size_t i = 0; i < written; ++i) {
      if (existed[i])
        replaced = true;
      else
        removed += RemoveFile(names[i]) ? 1 : 0;
    }
    BreakProgressLine();
    ShowMessage(kMsgWriteFailed + names[saved.FailedAt] + "\r\n" + saved.Failure.Reason + "\r\n" + kMsgSplitUndone +
                std::to_string(removed) + (replaced ? kMsgSplitReplaced : ""));
    return kExitFailed;
  }
  BreakProgressLine();
  ShowMessage(kMsgExportedFirst + std::to_string(written) + kMsgExportedSecond);
  if (leftover.Rows > 0) ShowMessage(options.Texture + ": " + LeftoverRowsText(leftover.Height, leftover.Rows));
  return kExitOk;
}

int RunJoin(const JoinOptions& options, Context& context) {
  const TextureKind target = TargetKindOf(options.Output);
  if (target == TextureKind::Unknown || target == TextureKind::Missing)
    return UsageError(kMsgTargetKind + options.Output);
  if (options.Frames.empty()) return UsageError("нет ни одного кадра");
  const std::string produced = FileWrittenBySave(options.Output);
  if (!options.Force && Exists(produced)) {
    ShowMessage(kMsgOutputExists + produced);
    return kExitFailed;
  }

  // An animated GIF gives each of its frames; the count is known before any frame is read.
  std::int64_t total = 0;
  for (const std::string& name : options.Frames)
    total += IsFile(name) && DetectTextureKind(name) != TextureKind::Bmp ? PictureCountOf(name) : 1;
  // Refusals that need no frame (extension, the surface's height limit, missing converters)
  // come before anything is read.
  if (const std::string refusal = SaveRefusal(options.Output, total, context.Converters); !refusal.empty()) {
    ShowMessage(refusal);
    return kExitFailed;
  }
  if (total > std::numeric_limits<std::int32_t>::max() / kFrameSize) return UsageError("слишком много кадров");

  // Each frame goes into the strip as it is read, so frames and strip are never held together.
  StripBuilder builder(static_cast<std::int32_t>(total));
  bool allFit = true;
  std::int32_t at = 0;  // the next frame of the strip
  {
    ProgressMeter meter(options.Output, static_cast<std::int64_t>(options.Frames.size()), context.ShowProgress,
                        context.Start);
    std::int32_t done = 0;
    for (const std::string& name : options.Frames) {
      if (!IsFile(name)) {
        BreakProgressLine();
        TellUnreadable(name);
        allFit = false;
      } else {
        // Bitmaps through our reader, as always (a refused one keeps its header's size for the
        // message); other pictures through Qt's.
        std::vector<std::unique_ptr<CBitMap>> images;
        std::string reason;
        if (DetectTextureKind(name) == TextureKind::Bmp) {
          ReadOutcome read = ReadBmpFile(name);
          if (!read.Reason.empty()) ShowMessage(read.Reason);
          images.push_back(std::move(read.Image));
        } else {
          ImageFilePictures read = ReadImagePictures(name);
          images = std::move(read.Images);
          reason = std::move(read.Reason);
        }
        if (images.empty()) images.push_back(nullptr);
        for (const auto& image : images) {
          if (!image || !image->HasPixels() || image->Width() != kFrameSize || image->Height() != kFrameSize) {
            BreakProgressLine();
            if (!reason.empty()) ShowMessage(reason);
            ShowMessage(kMsgNotFrame + name + " (" + std::to_string(image ? image->Width() : 0) + "x" +
                        std::to_string(image ? image->Height() : 0) + ")");
            allFit = false;
            break;
          }
          if (at >= total) allFit = false;  // the file changed since it was counted
          if (allFit) builder.Put(at++, *image);
        }
      }
      meter.Update(++done);
    }
  }
  if (allFit && at != total) {
    ShowMessage(kMsgNotFrame + options.Frames.back() + ": файлы изменились во время чтения");
    allFit = false;
  }
  if (!allFit) return kExitFailed;

  const std::unique_ptr<CBitMap> strip = builder.Take();
  ConversionProgress progress(options.Output, context.ShowProgress, context.Start);
  return SaveTelling(options.Output, *strip, SetupWith(context, progress), options.Force) ? kExitOk : kExitFailed;
}

int RunSheet(const SheetOptions& options, Context& context) {
  const PictureKind kind = PictureKindOf(options.Output);
  if (!IsSheetName(options.Output)) return UsageError(kMsgSheetKind + options.Output);
  if (!options.Force && Exists(options.Output)) {
    ShowMessage(kMsgOutputExists + options.Output);
    return kExitFailed;
  }
  const std::unique_ptr<CBitMap> image = LoadStrip(options.Texture, context);
  if (!image) return kExitFailed;
  if (image->Width() != kFrameSize) {
    ShowMessage(options.Texture + ": " + kMsgWrongWidth);
    return kExitFailed;
  }
  CFrames frames;
  SliceStrip(frames, *image);
  if (frames.Count() == 0) {
    ShowMessage(options.Texture + ": " + kMsgNoFrames);
    return kExitFailed;
  }
  std::vector<const CBitMap*> all;
  for (std::int32_t p = 1; p <= frames.Count(); ++p) all.push_back(frames.Find(p));
  // Without --force a file that appeared since the check is kept.
  const Overwrite mode = options.Force ? Overwrite::Replace : Overwrite::Never;
  const WriteOutcome written = kind == PictureKind::Gif
                                   ? WriteAnimatedGif(options.Output, all, options.FramesPerSecond, mode)
                                   : WriteImageFile(options.Output, *BuildSheet(all, options.Layout), mode);
  if (written.Existed) {
    ShowMessage(kMsgOutputExists + options.Output);
    return kExitFailed;
  }
  if (!written) {
    ShowMessage(kMsgWriteFailed + options.Output + WhyNotWritten(written));
    return kExitFailed;
  }
  ShowMessage(kMsgSheetWritten + options.Output + " (" + std::to_string(all.size()) + ")");
  return kExitOk;
}

int RunUnsheet(const UnsheetOptions& options, Context& context) {
  const TextureKind target = TargetKindOf(options.Output);
  if (target == TextureKind::Unknown || target == TextureKind::Missing)
    return UsageError(kMsgTargetKind + options.Output);
  const std::string produced = FileWrittenBySave(options.Output);
  if (!options.Force && Exists(produced)) {
    ShowMessage(kMsgOutputExists + produced);
    return kExitFailed;
  }
  if (!IsFile(options.Sheet)) {
    TellUnreadable(options.Sheet);
    return kExitFailed;
  }
  const ImageFileRead read = ReadImageFile(options.Sheet);
  if (!read.Image) {
    if (!read.Reason.empty()) ShowMessage(read.Reason);
    return kExitFailed;
  }
  const SheetLayout layout = options.Layout.value_or(GuessSheetLayout(read.Image->Width(), read.Image->Height()));
  std::vector<std::unique_ptr<CBitMap>> cut =
      CutSheet(*read.Image, layout, options.Frames > 0 ? options.Frames : std::numeric_limits<std::int32_t>::max());
  if (cut.empty()) {
    ShowMessage(kMsgNoCells + options.Sheet);
    return kExitFailed;
  }
  CFrames frames;
  frames.Append(std::move(cut));
  const std::unique_ptr<CBitMap> strip = AssembleStrip(frames);
  ConversionProgress progress(options.Output, context.ShowProgress, context.Start);
  return SaveTelling(options.Output, *strip, SetupWith(context, progress), options.Force) ? kExitOk : kExitFailed;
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
