#include "texture/texture.h"

#include <algorithm>
#include <array>

#include "image/bmp_codec.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/process.h"

namespace kesmar {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kSlice{50};
constexpr std::int32_t kFrameRows = 32;
constexpr std::int64_t kMaxSurfaceRows = 16384;  // the surface format's limit
constexpr std::int64_t kMaxSurfaceFrames = kMaxSurfaceRows / kFrameRows;
constexpr char kKnownExtensions[] = "Сохранить можно в файлы .mmp, .dds и .bmp.";
constexpr char kTexconv[] = "texconv.exe";
constexpr char kD3dRef[] = "d3dref9.dll";
constexpr char kMmps[] = "MMPS.exe";
constexpr char kSaveFailed[] = "Не удалось сохранить файл:\r\n";

// Working names inside the scratch folder: ours, so no blanks and no leading "-".
constexpr char kWorkMmp[] = "texture.mmp";
constexpr char kWorkDds[] = "texture.dds";
constexpr char kWorkBmp[] = "texture.bmp";

bool TexconvReady(const ConverterSetup& setup) {
  // d3dref9.dll matters only when texconv.exe is there.
  return IsFile(setup.ToolDir + kTexconv) && IsFile(setup.ToolDir + kD3dRef);
}

// Outcome of the converting part of a save, before anything is told to the user.
enum class Step { Placed, WriteFailed, ConverterFailed };

// The leftover rows of a loaded strip.
LoadOutcome Finish(LoadOutcome outcome) {
  if (outcome.Image && outcome.Image->HasPixels() && outcome.Image->Height() > 0)
    outcome.LeftoverRows = outcome.Image->Height() % kFrameRows;
  return outcome;
}

Step SaveThroughConverters(const std::string& result, TextureKind target, const CBitMap& image,
                                  const ConverterSetup& setup) {
  ScratchFolder scratch(setup.ScratchRoot);
  if (!scratch.IsValid()) return Step::WriteFailed;
  const std::string dir = scratch.Path();
  const std::string bmp = dir + kWorkBmp;
  if (!image.SaveToFile(bmp)) return Step::WriteFailed;
  if (!TexconvReady(setup)) return Step::ConverterFailed;
  const std::string dds = dir + kWorkDds;
  if (!RunConverter(setup.ToolDir + kTexconv, {"-f", "A8R8G8B8", "-ft", "DDS", bmp}, dir, dds, setup)) {
    return Step::ConverterFailed;
  }
  std::string produced = dds;
  if (target == TextureKind::Mmp) {
    // Not tested first: a missing MMPS.exe simply fails to start.
    produced = dir + kWorkMmp;
    if (!RunConverter(setup.ToolDir + kMmps, {dds}, dir, produced, setup)) return Step::ConverterFailed;
  }
  return PlaceFileAtomically(produced, result) ? Step::Placed : Step::WriteFailed;
}

}  // namespace

TextureKind DetectTextureKind(const std::string& path) {
  const auto bytes = ReadFileBytes(path, 3);
  if (!bytes) return TextureKind::Missing;
  // Bytes the file does not supply keep these letters, which complete no signature.
  std::string sig = "SUX";
  std::copy(bytes->begin(), bytes->end(), sig.begin());
  sig = LowerCp1251(sig);
  if (sig == "mmp") return TextureKind::Mmp;
  if (sig == "dds") return TextureKind::Dds;
  if (sig.compare(0, 2, "bm") == 0) return TextureKind::Bmp;
  return TextureKind::Unknown;
}

TextureKind TargetKindOf(const std::string& path) {
  const std::string name = FileNamePart(path);
  const std::string tail = LowerCp1251(name.size() < 4 ? name : name.substr(name.size() - 4));
  if (tail == ".mmp") return TextureKind::Mmp;
  if (tail == ".dds") return TextureKind::Dds;
  if (tail == ".bmp") return TextureKind::Bmp;
  return TextureKind::Unknown;
}

bool WaitForOutput(ChildProcess& converter, const std::string& output, const ConverterSetup& setup) {
  // Blocks in the system's wait, a slice at a time, so a window can repaint and cancel.
  const auto start = std::chrono::steady_clock::now();
  bool ended = false;
  for (;;) {
    const auto elapsed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    if (elapsed >= setup.Timeout) break;
    if (converter.WaitForEnd(std::min(kSlice, setup.Timeout - elapsed))) {
      ended = true;
      break;
    }
    if (setup.Observer != nullptr &&
        setup.Observer->OnWaiting(
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start))) {
      break;
    }
  }
  converter.Kill();
  if (setup.Observer != nullptr) setup.Observer->OnFinished();
  // Tested once, after the end: a file still being written never counts, nor the leftovers
  // of a converter that crashed or was ended.
  return ended && converter.ExitedNormally() && IsFile(output);
}

bool RunConverter(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                  const std::string& output, const ConverterSetup& setup) {
  ChildProcess converter;
  if (!converter.Start(program, args, workDir)) return false;
  return WaitForOutput(converter, output, setup);
}

LoadOutcome LoadTexture(const std::string& path, const ConverterSetup& setup) {
  LoadOutcome outcome;
  const TextureKind kind = DetectTextureKind(path);
  if (kind == TextureKind::Unknown || kind == TextureKind::Missing) return outcome;
  if (kind == TextureKind::Bmp) {
    ReadOutcome read = ReadBmpFile(path);
    outcome.Image = std::move(read.Image);
    outcome.Reason = std::move(read.Reason);
    return Finish(std::move(outcome));
  }

  ScratchFolder scratch(setup.ScratchRoot);
  if (!scratch.IsValid()) return outcome;
  const std::string dir = scratch.Path();
  std::string current = dir + (kind == TextureKind::Mmp ? kWorkMmp : kWorkDds);
  if (!CopyNewFile(path, current)) return outcome;

  // Without MMPS.exe the surface step runs on the game-format file itself.
  if (kind == TextureKind::Mmp && IsFile(setup.ToolDir + kMmps)) {
    const std::string dds = dir + kWorkDds;
    if (!RunConverter(setup.ToolDir + kMmps, {current}, dir, dds, setup)) return outcome;
    current = dds;
  }
  const std::string bitmap = dir + kWorkBmp;
  if (TexconvReady(setup) &&
      !RunConverter(setup.ToolDir + kTexconv, {"-f", "R8G8B8", "-ft", "BMP", current}, dir, bitmap, setup)) {
    return outcome;
  }
  const auto bytes = ReadFileBytes(bitmap);
  if (!bytes) return outcome;
  // The reader's messages name the bitmap the chain stands for beside the source.
  ReadOutcome read = DecodeBmp(*bytes, PathWithoutExtension(path) + ".bmp");
  outcome.Image = std::move(read.Image);
  outcome.Reason = std::move(read.Reason);
  return Finish(std::move(outcome));
}

std::string SaveOutcome::Text() const { return Saved ? "Saved " + File : Reason; }

std::string FileWrittenBySave(const std::string& path) {
  switch (TargetKindOf(path)) {
    case TextureKind::Dds: return PathWithoutExtension(path) + ".dds";
    case TextureKind::Mmp: return PathWithoutExtension(path) + ".mmp";
    default: return path;
  }
}

std::string SaveRefusal(const std::string& path, std::int64_t frameCount, const ConverterSetup& setup) {
  const std::string head = kSaveFailed + path + "\r\n";
  const TextureKind target = TargetKindOf(path);
  if (target == TextureKind::Unknown) {
    const std::string name = FileNamePart(path);
    const std::size_t dot = name.rfind('.');
    const std::string cause = dot == std::string::npos || dot == 0 || dot + 1 == name.size()
                                  ? "У имени файла нет расширения."
                                  : "Расширение «" + name.substr(dot) + "» не поддерживается.";
    return head + cause + " " + kKnownExtensions;
  }
  if (target == TextureKind::Bmp) return {};
  const char* ext = target == TextureKind::Dds ? ".dds" : ".mmp";
  if (frameCount > kMaxSurfaceFrames) {
    return head + "В файл " + ext + " можно сохранить не больше " + std::to_string(kMaxSurfaceFrames) +
           " кадров (высота не больше " + std::to_string(kMaxSurfaceRows) + " пикселей), а кадров " +
           std::to_string(frameCount) + ". В файл .bmp можно сохранить сколько угодно кадров.";
  }
  std::vector<const char*> needed = {kTexconv, kD3dRef};
  if (target == TextureKind::Mmp) needed.push_back(kMmps);
  for (const char* tool : needed) {
    if (!IsFile(setup.ToolDir + tool)) {
      return head + "Не найдена программа-конвертер " + tool + " в папке:\r\n" +
             (setup.ToolDir.empty() ? std::string(".") : setup.ToolDir);
    }
  }
  return {};
}

SaveOutcome SaveTexture(const std::string& path, const CBitMap& image, const ConverterSetup& setup) {
  SaveOutcome outcome;
  outcome.File = FileWrittenBySave(path);
  const TextureKind target = TargetKindOf(path);
  if (target == TextureKind::Unknown) return outcome;
  if (target == TextureKind::Bmp) {
    outcome.Saved = image.SaveToFile(path);
    if (!outcome.Saved) outcome.Reason = kSaveFailed + path;
    return outcome;
  }
  // The scratch folder is gone before the user sees the outcome.
  switch (SaveThroughConverters(outcome.File, target, image, setup)) {
    case Step::Placed:
      outcome.Saved = true;
      break;
    case Step::WriteFailed:
      outcome.Reason = kSaveFailed + outcome.File;
      break;
    case Step::ConverterFailed:
      break;
  }
  return outcome;
}

}  // namespace kesmar
