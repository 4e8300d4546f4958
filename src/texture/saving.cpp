// Saving a texture: a bitmap written directly, the other kinds through the converters in a
// scratch folder, their result checked and placed in one step.
#include <algorithm>
#include <vector>

#include "common/paths.h"
#include "common/text.h"
#include "image/bmp_codec.h"
#include "mmp_container.h"
#include "platform/files.h"
#include "surface_codec.h"
#include "texture/texture.h"
#include "texture/texture_parts.h"

namespace kesmar {

using namespace texture_parts;

namespace {

constexpr std::int64_t kMaxSurfaceFrames = dds::kMaxSide / kFrameRows;
constexpr char kKnownExtensions[] = "Сохранить можно в файлы .mmp, .dds и .bmp.";
constexpr char kSaveFailed[] = "Не удалось сохранить файл:\n";

// Checks the A8R8G8B8 surface texconv.exe made of a `width` x `height` bitmap by its header and
// length; `bytes` gets the whole file only when `whole` (it is the result), else MMPS.exe reads
// its pixels.
ConverterResult CheckSurface(const std::string& path, std::uint32_t width, std::uint32_t height, bool whole,
                             FileBytes& bytes) {
  const std::size_t size = dds::kHeaderBytes + std::size_t(width) * height * 4;
  // Both headers, so that a DX10 one is judged like the rest.
  const std::size_t keep = whole ? size : dds::kHeaderBytes + dds::kDx10HeaderBytes;
  if (auto read = ReadOutput(kTexconv, path, size, bytes, keep); !read) return read;
  dds::SurfaceInfo info;
  std::string reason;
  if (!dds::ReadSurfaceHeader(bytes.Span(), info, reason)) return Failed(Invalid(kTexconv, reason));
  if (info.width != width || info.height != height || info.levels != 1 || !(info.format == dds::Argb8888()) ||
      info.dataOffset != dds::kHeaderBytes)
    return Failed(Invalid(kTexconv, "не тот размер или формат пикселей"));
  return {true, {}};
}

// Checks the container MMPS.exe made of such a surface; `bytes` gets the whole file.
ConverterResult CheckContainer(const std::string& path, std::uint32_t width, std::uint32_t height, FileBytes& bytes) {
  const std::size_t pixels = std::size_t(width) * height * 4;
  if (auto read = ReadOutput(kMmps, path, mmp::kHeaderBytes + pixels, bytes); !read) return read;
  mmp::Texture texture;
  std::string reason;
  if (!mmp::ReadTexture(bytes.Span(), texture, reason)) return Failed(Invalid(kMmps, reason));
  if (texture.width != width || texture.height != height || texture.levels != 1 || texture.format != mmp::Format::Argb)
    return Failed(Invalid(kMmps, "не тот размер или формат пикселей"));
  return {true, {}};
}

// The converters' result for `image`, read and checked into `bytes`. The scratch folder they
// worked in is gone when it returns, before the result is placed: its files are never flushed,
// and removing them before the placement's flushes keeps them out of that wait.
ConverterResult ConvertInScratch(TextureKind target, const CBitMap& image, const ConverterSetup& setup,
                                 FileBytes& bytes) {
  ScratchFolder scratch(setup.ScratchRoot);
  if (!scratch.IsValid()) return Failed(kNoScratch);
  const std::string dir = scratch.Path();
  const std::string bmp = dir + kWorkBmp;
  if (const WriteOutcome written = SaveBmpFile(bmp, image); !written)
    return Failed("Не удаётся записать временный файл в папку для временных файлов: " + written.Reason);
  const std::string dds = dir + kWorkDds;
  const auto width = static_cast<std::uint32_t>(image.Width());
  const auto height = static_cast<std::uint32_t>(image.Height());
  if (auto run = RunConverter(setup.ToolDir + kTexconv, {"-f", "A8R8G8B8", "-ft", "DDS", bmp}, dir, dds, setup); !run)
    return run;
  if (auto check = CheckSurface(dds, width, height, target == TextureKind::Dds, bytes); !check) return check;
  if (target == TextureKind::Mmp) {
    const std::string mmp = dir + kWorkMmp;
    if (auto run = RunConverter(setup.ToolDir + kMmps, {dds}, dir, mmp, setup); !run) return run;
    if (auto check = CheckContainer(mmp, width, height, bytes); !check) return check;
  }
  return {true, {}};
}

// Ok once the result is in place; else why not. What is placed is the very bytes checked.
ConverterResult SaveThroughConverters(const std::string& result, TextureKind target, const CBitMap& image,
                                      const ConverterSetup& setup, Overwrite mode, bool& existed) {
  FileBytes checked;
  if (auto made = ConvertInScratch(target, image, setup, checked); !made) return made;
  if (const WriteOutcome placed = WriteFileAtomically(result, checked.Span(), mode); !placed) {
    existed = placed.Existed;
    return Failed(placed.Reason);
  }
  return {true, {}};
}

}  // namespace

TextureKind TargetKindOf(const std::string& path) {
  const std::string name = FileNamePart(path);
  const std::string tail = LowerCp1251(name.size() < 4 ? name : name.substr(name.size() - 4));
  if (tail == ".mmp") return TextureKind::Mmp;
  if (tail == ".dds") return TextureKind::Dds;
  if (tail == ".bmp") return TextureKind::Bmp;
  return TextureKind::Unknown;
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
  const std::string head = kSaveFailed + path + "\n";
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
           " кадров (высота не больше " + std::to_string(dds::kMaxSide) + " пикселей), а кадров " +
           std::to_string(frameCount) + ". В файл .bmp можно сохранить сколько угодно кадров.";
  }
  std::vector<const char*> needed = {kTexconv, kD3dRef};
  if (target == TextureKind::Mmp) needed.push_back(kMmps);
  for (const char* tool : needed) {
    if (!IsFile(setup.ToolDir + tool)) {
      return head + "Не найдена программа-конвертер " + tool + " в папке:\n" +
             (setup.ToolDir.empty() ? std::string(".") : setup.ToolDir);
    }
  }
  return {};
}

SaveOutcome SaveTexture(const std::string& path, const CBitMap& image, const ConverterSetup& setup, Overwrite mode) {
  SaveOutcome outcome;
  outcome.File = FileWrittenBySave(path);
  const TextureKind target = TargetKindOf(path);
  if (target == TextureKind::Unknown) return outcome;
  if (target == TextureKind::Bmp) {
    const WriteOutcome written = SaveBmpFile(path, image, mode);
    outcome.Saved = written.Ok;
    outcome.Existed = written.Existed;
    if (!outcome.Saved) outcome.Reason = kSaveFailed + path + (written.Reason.empty() ? "" : "\n" + written.Reason);
    return outcome;
  }
  if (!image.HasPixels()) {
    outcome.Reason = kSaveFailed + outcome.File;
    return outcome;
  }
  outcome.Reason = SaveRefusal(path, (std::int64_t{image.Height()} + kFrameRows - 1) / kFrameRows, setup);
  if (!outcome.Reason.empty()) return outcome;
  // The scratch folder is gone before the user sees the outcome.
  bool existed = false;
  const ConverterResult placed = SaveThroughConverters(outcome.File, target, image, setup, mode, existed);
  outcome.Saved = placed.Ok;
  outcome.Existed = existed;
  if (!placed.Ok && !placed.Cancelled)
    outcome.Reason = kSaveFailed + outcome.File + (placed.Reason.empty() ? "" : "\n" + placed.Reason);
  return outcome;
}

}  // namespace kesmar
