#include "texture/texture.h"

#include <algorithm>
#include <array>

#include "common/message_sink.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/process.h"

namespace kesmar {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kSlice{50};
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
enum class SaveOutcome { Placed, WriteFailed, ConverterFailed };

SaveOutcome SaveThroughConverters(const std::string& result, TextureKind target, const CBitMap& image,
                                  const ConverterSetup& setup) {
  ScratchFolder scratch(setup.ScratchRoot);
  if (!scratch.IsValid()) return SaveOutcome::WriteFailed;
  const std::string dir = scratch.Path();
  const std::string bmp = dir + kWorkBmp;
  if (!image.SaveToFile(bmp)) return SaveOutcome::WriteFailed;
  if (!TexconvReady(setup)) return SaveOutcome::ConverterFailed;
  const std::string dds = dir + kWorkDds;
  if (!RunConverter(setup.ToolDir + kTexconv, {"-f", "A8R8G8B8", "-ft", "DDS", bmp}, dir, dds, setup)) {
    return SaveOutcome::ConverterFailed;
  }
  std::string produced = dds;
  if (target == TextureKind::Mmp) {
    // Not tested first: a missing MMPS.exe simply fails to start.
    produced = dir + kWorkMmp;
    if (!RunConverter(setup.ToolDir + kMmps, {dds}, dir, produced, setup)) return SaveOutcome::ConverterFailed;
  }
  return PlaceFileAtomically(produced, result) ? SaveOutcome::Placed : SaveOutcome::WriteFailed;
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

std::unique_ptr<CBitMap> LoadTexture(const std::string& path, const ConverterSetup& setup) {
  const TextureKind kind = DetectTextureKind(path);
  if (kind == TextureKind::Unknown || kind == TextureKind::Missing) return nullptr;
  if (kind == TextureKind::Bmp) return std::make_unique<CBitMap>(path);

  ScratchFolder scratch(setup.ScratchRoot);
  if (!scratch.IsValid()) return nullptr;
  const std::string dir = scratch.Path();
  std::string current = dir + (kind == TextureKind::Mmp ? kWorkMmp : kWorkDds);
  if (!CopyNewFile(path, current)) return nullptr;

  // Without MMPS.exe the surface step runs on the game-format file itself.
  if (kind == TextureKind::Mmp && IsFile(setup.ToolDir + kMmps)) {
    const std::string dds = dir + kWorkDds;
    if (!RunConverter(setup.ToolDir + kMmps, {current}, dir, dds, setup)) return nullptr;
    current = dds;
  }
  const std::string bitmap = dir + kWorkBmp;
  if (TexconvReady(setup) &&
      !RunConverter(setup.ToolDir + kTexconv, {"-f", "R8G8B8", "-ft", "BMP", current}, dir, bitmap, setup)) {
    return nullptr;
  }
  const auto bytes = ReadFileBytes(bitmap);
  if (!bytes) return nullptr;
  // The reader's messages name the bitmap the chain stands for beside the source.
  return std::make_unique<CBitMap>(std::span<const std::uint8_t>(*bytes), PathWithoutExtension(path) + ".bmp");
}

bool SaveTexture(const std::string& path, const CBitMap& image, const ConverterSetup& setup) {
  const TextureKind target = TargetKindOf(path);
  if (target == TextureKind::Unknown) return false;
  if (target == TextureKind::Bmp) {
    const bool saved = image.SaveToFile(path);
    ShowMessage(saved ? "Saved " + path : kSaveFailed + path);
    return saved;
  }
  const std::string result = PathWithoutExtension(path) + (target == TextureKind::Dds ? ".dds" : ".mmp");
  // The scratch folder is gone before the user sees the outcome.
  switch (SaveThroughConverters(result, target, image, setup)) {
    case SaveOutcome::Placed:
      ShowMessage("Saved " + result);
      return true;
    case SaveOutcome::WriteFailed:
      ShowMessage(kSaveFailed + result);
      return false;
    case SaveOutcome::ConverterFailed:
      return false;
  }
  return false;
}

}  // namespace kesmar
