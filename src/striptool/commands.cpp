#include "striptool/commands.h"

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
#include "striptool/cursor_info.h"
#include "striptool/messages.h"
#include "striptool/progress.h"
#include "striptool/usage.h"
#include "texture/cursor_files.h"
#include "texture/image_files.h"
#include "texture/texture.h"

namespace kesmar::strip {
namespace {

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
  return why.empty() ? "" : "\n" + why;
}

// The converters report to a progress line named after the file they work on.
ConverterSetup SetupWith(const Context& context, ConversionObserver& observer) {
  ConverterSetup setup = context.Converters;
  setup.Observer = &observer;
  return setup;
}

// Tells why `path` cannot be read: missing, or what it is instead of a readable file.
void TellUnreadable(const std::string& path) {
  const std::string cause = UnreadableFileCause(path);
  ShowMessage(cause.empty() || cause == kCauseMissing ? kMsgMissing + path : kMsgUnreadable + path + ": " + cause);
}

// A texture's frames as Open takes them, or nothing after telling why; the reader has spoken
// first. `leftover`, when given, gets the rows below the last frame and the strip's height.
std::optional<std::vector<std::unique_ptr<CBitMap>>> LoadStripFrames(
    const std::string& path, Context& context, std::pair<std::int32_t, std::int32_t>* leftover = nullptr) {
  if (DetectTextureKind(path) == TextureKind::Missing) {
    TellUnreadable(path);
    return std::nullopt;
  }
  ConversionProgress progress(path, context.ShowProgress, context.Start);
  FramesOutcome loaded = LoadFrames(path, SetupWith(context, progress));
  if (!loaded.Reason.empty()) ShowMessage(loaded.Reason);
  if (!loaded.Read) {
    ShowMessage(path + ": " + kMsgLoadFailed + Why(loaded.ConverterFailure, loaded.Detail));
    return std::nullopt;
  }
  if (loaded.Width != kFrameSize) {
    ShowMessage(path + ": " + kMsgWrongWidth);
    return std::nullopt;
  }
  if (leftover != nullptr) *leftover = {loaded.Height, loaded.LeftoverRows};
  return std::move(loaded.Frames);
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
    bool read = false;
    std::string details;  // what follows the kind once the file is read
    if (const CursorKind cursor = kind == TextureKind::Unknown ? DesktopCursorKindOf(path) : CursorKind::None;
        cursor != CursorKind::None) {
      // A cursor is read whole, within its reader's bounds: its sizes and steps are all through it.
      line = path + ": " + CursorKindName(cursor);
      const CursorReadOutcome outcome = ReadDesktopCursor(path);
      read = outcome.Cursor != nullptr;
      if (read)
        details = DescribeCursor(*outcome.Cursor);
      else
        ShowMessage(outcome.Reason);
    } else if (kind == TextureKind::Missing) {
      TellUnreadable(path);
    } else {
      // The header is enough: the pixels of a large (or sparse) file are not read.
      ConversionProgress progress(path, context.ShowProgress, context.Start);
      const FramesOutcome header = LoadFrames(path, SetupWith(context, progress), LoadDepth::Header);
      if (!header.Reason.empty()) ShowMessage(header.Reason);
      read = header.Read;
      if (!read) ShowMessage(path + ": " + kMsgLoadFailed + Why(header.ConverterFailure, header.Detail));
      const std::int32_t height = std::max(0, header.Height);
      details = ", " + std::to_string(header.Width) + "x" + std::to_string(header.Height) +
                ", кадров: " + std::to_string(height / kFrameSize);
      if (height % kFrameSize != 0) details += ", лишних строк: " + std::to_string(height % kFrameSize);
    }
    if (read)
      line += details;
    else
      result = kExitFailed;
    BreakProgressLine();
    Print(context, line + "\n");
    meter.Update(++done);
  }
  return result;
}

int RunSplit(const SplitOptions& options, Context& context) {
  // The frames are cut while the texture is read; the strip is never held whole.
  std::pair<std::int32_t, std::int32_t> leftover;  // height, rows below the last frame
  auto loaded = LoadStripFrames(options.Texture, context, &leftover);
  if (!loaded) return kExitFailed;
  std::vector<std::unique_ptr<CBitMap>> frames = std::move(*loaded);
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
    if (!options.Force && Exists(names.back())) clashes += "\n" + names.back();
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
    ShowMessage(kMsgWriteFailed + names[saved.FailedAt] + "\n" + saved.Failure.Reason + "\n" + kMsgSplitUndone +
                std::to_string(removed) + (replaced ? kMsgSplitReplaced : ""));
    return kExitFailed;
  }
  BreakProgressLine();
  ShowMessage(kMsgExportedFirst + std::to_string(written) + kMsgExportedSecond);
  if (leftover.second > 0) ShowMessage(options.Texture + ": " + LeftoverRowsText(leftover.first, leftover.second));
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
    total += IsFile(name) && DetectTextureKind(name) == TextureKind::Unknown ? PictureCountOf(name) : 1;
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
        // The one rule for frame files (a refused bitmap keeps its header's size for the
        // message, and the bitmap reader's refusal is told in its own words); each frame of an
        // animation is a frame.
        for (ReadOutcome& read : ReadFramePictures(name)) {
          if (!read.Image->HasPixels() && !read.Reason.empty()) ShowMessage(read.Reason);
          const std::unique_ptr<CBitMap> image = std::move(read.Image);
          if (!image->HasPixels() || image->Width() != kFrameSize || image->Height() != kFrameSize) {
            BreakProgressLine();
            ShowMessage(kMsgNotFrame + name + " (" + std::to_string(image->Width()) + "x" +
                        std::to_string(image->Height()) + ")");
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
  auto loaded = LoadStripFrames(options.Texture, context);
  if (!loaded) return kExitFailed;
  if (loaded->empty()) {
    ShowMessage(options.Texture + ": " + kMsgNoFrames);
    return kExitFailed;
  }
  std::vector<const CBitMap*> all;
  for (const auto& frame : *loaded) all.push_back(frame.get());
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

}  // namespace kesmar::strip
