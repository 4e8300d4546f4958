#include "texture/texture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "image/bmp_codec.h"
#include "common/bytes.h"
#include "common/paths.h"
#include "common/text.h"
#include "frames/strip.h"
#include "platform/files.h"
#include "platform/process.h"
#include "mmp_container.h"
#include "surface_codec.h"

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

// The leftover rows of a loaded strip.
LoadOutcome Finish(LoadOutcome outcome) {
  if (outcome.Image && outcome.Image->HasPixels() && outcome.Image->Height() > 0)
    outcome.LeftoverRows = outcome.Image->Height() % kFrameRows;
  return outcome;
}

ConverterResult Failed(std::string reason) { return {false, std::move(reason)}; }

// The last line that is not blank of the text file `path` (at most its last 4 KB), or "".
std::string LastLine(const std::string& path) {
  const auto size = FileSize(path).value_or(0);
  FileReader file(path);
  if (!file.IsOpen() || size == 0) return {};
  const std::uint64_t from = size > 4096 ? size - 4096 : 0;
  if (!file.Seek(from)) return {};
  std::string text(static_cast<std::size_t>(size - from), '\0');
  text.resize(file.Read(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const auto start = text.find_last_of('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

std::string Invalid(const char* tool, const std::string& why) {
  return std::string("Конвертер ") + tool + " записал негодный файл: " + why + ".";
}

// Reads a converter's output of exactly `expected` bytes; one byte more is read to see trailing
// bytes, never the rest of a file that is far too long.
ConverterResult ReadOutput(const char* tool, const std::string& path, std::size_t expected, FileBytes& bytes) {
  auto read = ReadWholeFile(path, expected + 1);
  if (!read) return Failed(std::string("Не удаётся прочитать результат конвертера ") + tool + ".");
  if (read->Size < expected)
    return Failed(
        Invalid(tool, "он обрезан (" + std::to_string(read->Size) + " байт из " + std::to_string(expected) + ")"));
  if (read->Size > expected) return Failed(Invalid(tool, "после данных лишние байты"));
  bytes = std::move(*read);
  return {true, {}};
}

// Width and height a surface or game-format file claims, from its header alone.
ConverterResult SourceSize(const std::string& path, bool gameFormat, std::uint32_t& width, std::uint32_t& height,
                           std::uintmax_t& fileBytes) {
  const auto size = FileSize(path);
  if (!size) return Failed("Не удаётся прочитать файл.");
  fileBytes = *size;
  const auto head = ReadFileBytes(path, gameFormat ? mmp::kHeaderBytes : dds::kHeaderBytes + dds::kDx10HeaderBytes);
  if (!head) return Failed("Не удаётся прочитать файл.");
  std::string reason;
  if (gameFormat) {
    // The container's own check wants the whole file; the header's size fields come first.
    if (head->size() < mmp::kHeaderBytes) return Failed("Файл повреждён: файл обрезан: заголовок неполон.");
    width = LoadLe32(head->data() + mmp::kWidthOffset);
    height = LoadLe32(head->data() + mmp::kHeightOffset);
    return {true, {}};
  }
  dds::SurfaceInfo info;
  if (!dds::ReadSurfaceHeader(*head, info, reason)) return Failed("Файл повреждён: " + reason + ".");
  width = info.width;
  height = info.height;
  return {true, {}};
}

// True when the top level of the surface file `path` holds any alpha below 255.
bool SurfaceIsTransparent(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) return false;
  dds::SurfaceInfo info;
  std::string reason;
  if (!dds::ReadSurfaceHeader(*bytes, info, reason)) return false;
  const bool mayHoldAlpha = info.format.compression != dds::Compression::None || info.format.aMask != 0;
  if (!mayHoldAlpha) return false;
  dds::Image image;
  if (!dds::DecodeTopLevel(*bytes, image, reason)) return false;
  for (std::size_t i = 3; i < image.bgra.size(); i += 4)
    if (image.bgra[i] != 255) return true;
  return false;
}

// Checks the A8R8G8B8 surface texconv.exe made of a `width` x `height` bitmap.
ConverterResult CheckSurface(const std::string& path, std::uint32_t width, std::uint32_t height) {
  const std::size_t pixels = std::size_t(width) * height * 4;
  FileBytes bytes;
  if (auto read = ReadOutput(kTexconv, path, dds::kHeaderBytes + pixels, bytes); !read) return read;
  dds::SurfaceInfo info;
  std::string reason;
  if (!dds::ReadSurfaceHeader(bytes.Span(), info, reason)) return Failed(Invalid(kTexconv, reason));
  if (info.width != width || info.height != height || info.levels != 1 || !(info.format == dds::Argb8888()) ||
      info.dataOffset != dds::kHeaderBytes)
    return Failed(Invalid(kTexconv, "не тот размер или формат пикселей"));
  return {true, {}};
}

// Checks the container MMPS.exe made of such a surface.
ConverterResult CheckContainer(const std::string& path, std::uint32_t width, std::uint32_t height) {
  const std::size_t pixels = std::size_t(width) * height * 4;
  FileBytes bytes;
  if (auto read = ReadOutput(kMmps, path, mmp::kHeaderBytes + pixels, bytes); !read) return read;
  mmp::Texture texture;
  std::string reason;
  if (!mmp::ReadTexture(bytes.Span(), texture, reason)) return Failed(Invalid(kMmps, reason));
  if (texture.width != width || texture.height != height || texture.levels != 1 || texture.format != mmp::Format::Argb)
    return Failed(Invalid(kMmps, "не тот размер или формат пикселей"));
  return {true, {}};
}

// Ok once the result is in place; else why not.
ConverterResult SaveThroughConverters(const std::string& result, TextureKind target, const CBitMap& image,
                                      const ConverterSetup& setup, Overwrite mode, bool& existed) {
  ScratchFolder scratch(setup.ScratchRoot);
  if (!scratch.IsValid())
    return Failed(
        "Не удаётся создать временную папку (папка для временных файлов недоступна для записи или заполнена).");
  const std::string dir = scratch.Path();
  const std::string bmp = dir + kWorkBmp;
  if (const WriteOutcome written = SaveBmpFile(bmp, image); !written)
    return Failed("Не удаётся записать временный файл в папку для временных файлов: " + written.Reason);
  const std::string dds = dir + kWorkDds;
  const auto width = static_cast<std::uint32_t>(image.Width());
  const auto height = static_cast<std::uint32_t>(image.Height());
  if (auto run = RunConverter(setup.ToolDir + kTexconv, {"-f", "A8R8G8B8", "-ft", "DDS", bmp}, dir, dds, setup); !run)
    return run;
  if (auto check = CheckSurface(dds, width, height); !check) return check;
  std::string produced = dds;
  if (target == TextureKind::Mmp) {
    produced = dir + kWorkMmp;
    if (auto run = RunConverter(setup.ToolDir + kMmps, {dds}, dir, produced, setup); !run) return run;
    if (auto check = CheckContainer(produced, width, height); !check) return check;
  }
  if (auto placed = PlaceFileAtomically(produced, result, mode); !placed) {
    existed = placed.Existed;
    return Failed(placed.Reason);
  }
  return {true, {}};
}

}  // namespace

ReadOutcome ReadBmpFile(const std::string& path) {
  const auto bytes = ReadWholeFile(path);
  if (!bytes) return {std::make_unique<CBitMap>(), {}, {}};
  return DecodeBmp(bytes->Span(), path);
}

WriteOutcome SaveBmpFile(const std::string& path, const CBitMap& image, Overwrite mode) {
  if (!image.HasPixels()) return {false, false, "Нет картинки для записи."};
  // The header and the image's own pixel block, without a copy of the whole file.
  const auto header = EncodeBmpHeader(image);
  const std::span<const std::uint8_t> pieces[] = {header, {image.Pixels(), image.PixelBytes()}};
  return WriteFileAtomically(path, pieces, mode);
}

BatchOutcome SaveBmpFiles(const std::vector<std::string>& paths, const std::vector<const CBitMap*>& images,
                          Overwrite mode) {
  std::size_t n = std::min(paths.size(), images.size());
  // An image without pixels ends the batch there: the ones before it are written.
  const auto empty = std::find_if(images.begin(), images.begin() + static_cast<std::ptrdiff_t>(n),
                                  [](const CBitMap* image) { return image == nullptr || !image->HasPixels(); });
  const bool stopsEarly = empty != images.begin() + static_cast<std::ptrdiff_t>(n);
  n = static_cast<std::size_t>(empty - images.begin());
  std::vector<std::array<std::uint8_t, kBmpHeaderSize>> headers(n);
  std::vector<FileToWrite> files(n);
  for (std::size_t i = 0; i < n; ++i) {
    headers[i] = EncodeBmpHeader(*images[i]);
    files[i] = {paths[i], {headers[i], {images[i]->Pixels(), images[i]->PixelBytes()}}};
  }
  BatchOutcome outcome = WriteFilesAtomically(files, mode);
  if (outcome.Failure && stopsEarly) {
    outcome.FailedAt = n;
    outcome.Failure = {false, false, "Нет картинки для записи."};
  }
  return outcome;
}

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

ConverterResult WaitForOutput(ChildProcess& converter, const std::string& name, const std::string& output,
                              const ConverterSetup& setup) {
  // Blocks in the system's wait, a slice at a time, so a window can repaint and cancel.
  const auto start = std::chrono::steady_clock::now();
  bool ended = false;
  bool cancelled = false;
  for (;;) {
    const auto elapsed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    if (elapsed >= setup.Timeout) break;
    if (converter.WaitForEnd(std::min(kSlice, setup.Timeout - elapsed))) {
      ended = true;
      break;
    }
    if (setup.Observer != nullptr &&
        setup.Observer->OnWaiting(std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start))) {
      cancelled = true;
      break;
    }
  }
  converter.Kill();
  if (setup.Observer != nullptr) setup.Observer->OnFinished();
  // Tested once, after the end: a file still being written never counts, nor the leftovers
  // of a converter that crashed, failed or was ended.
  const std::string who = "Конвертер " + name;
  if (cancelled) return {false, {}, true};  // the user asked for it: nothing to explain
  if (!ended) {
    const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(setup.Timeout).count();
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return Failed(who + " не закончил работу за " + text + " с и был остановлен.");
  }
  if (!converter.ExitedNormally()) return Failed(who + " аварийно завершился.");
  if (converter.ExitCode() != 0)
    return Failed(who + " завершился с кодом " + std::to_string(converter.ExitCode()) + ".");
  if (!IsFile(output)) return Failed(who + " ничего не записал.");
  return {true, {}};
}

ConverterResult RunConverter(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workDir, const std::string& output, const ConverterSetup& setup) {
  ChildProcess converter;
  const std::string name = FileNamePart(program);
  // What it says on standard error is kept in the work folder, for the reason of a failure.
  const std::string errors = workDir.empty() ? std::string() : workDir + "converter-errors.txt";
  if (!converter.Start(program, args, workDir, errors))
    return Failed("Не удаётся запустить конвертер " + program + ".");
  ConverterResult result = WaitForOutput(converter, name, output, setup);
  if (!result && !result.Cancelled && !errors.empty()) {
    const std::string last = LastLine(errors);
    if (!last.empty()) result.Reason += "\r\nЕго последнее сообщение: " + last;
    RemoveFile(errors);
  }
  return result;
}

namespace {

// The bitmap a texture comes down to: the user's file itself, or the converters' result in the
// scratch folder, which must then be exactly the 24-bit bitmap of the source's size.
struct BitmapSource {
  bool Ok = false;
  std::string Path;
  std::string Name;  // the name the reader's messages use
  bool Converted = false;
  std::uint32_t Width = 0, Height = 0;  // of a converted one
  std::uint64_t Size = 0;               // of a converted one
  bool Transparent = false;
  std::string Failure;
};

constexpr char kNotATexture[] = "это не текстура (по содержимому не битмап, не .dds и не .mmp)";

BitmapSource Failure(std::string reason) {
  BitmapSource source;
  source.Failure = std::move(reason);
  return source;
}

// A bitmap is read where it lies; the others are converted in `scratch`, made here. A file of
// no known kind, or none that can be read, fails with its cause.
BitmapSource BitmapOf(const std::string& path, std::optional<ScratchFolder>& scratch, const ConverterSetup& setup) {
  const TextureKind kind = DetectTextureKind(path);
  if (kind == TextureKind::Unknown || kind == TextureKind::Missing) {
    const std::string cause = UnreadableFileCause(path);
    return Failure(path + ": " + (cause.empty() ? kNotATexture : cause));
  }
  if (kind == TextureKind::Bmp) {
    BitmapSource source;
    source.Ok = true;
    source.Path = source.Name = path;
    return source;
  }
  scratch.emplace(setup.ScratchRoot);
  if (!scratch->IsValid())
    return Failure(
        "Не удаётся создать временную папку (папка для временных файлов недоступна для записи или заполнена).");
  const std::string dir = scratch->Path();
  std::string current = dir + (kind == TextureKind::Mmp ? kWorkMmp : kWorkDds);
  if (!CopyNewFile(path, current))
    return Failure(
        "Не удаётся скопировать файл в папку для временных файлов (она недоступна для записи или заполнена).");
  // A converter's words name the scratch folder's files: the one it converts is told as the
  // user's file, the others as those the chain stands for beside it.
  const std::string base = PathWithoutExtension(path);
  auto told = [&](std::string reason) {
    reason = ReplaceAll(std::move(reason), current, path);
    reason = ReplaceAll(std::move(reason), dir + kWorkDds, base + ".dds");
    return Failure(ReplaceAll(std::move(reason), dir + kWorkBmp, base + ".bmp"));
  };

  // Without MMPS.exe the surface step runs on the game-format file itself.
  bool gameFormat = kind == TextureKind::Mmp;
  if (gameFormat && IsFile(setup.ToolDir + kMmps)) {
    const std::string dds = dir + kWorkDds;
    const auto size = FileSize(current).value_or(0);
    if (auto run = RunConverter(setup.ToolDir + kMmps, {current}, dir, dds, setup); !run) return told(run.Reason);
    // The surface holds the container's levels behind a longer header, nothing more.
    if (FileSize(dds).value_or(0) > size + dds::kHeaderBytes + dds::kDx10HeaderBytes)
      return Failure(Invalid(kMmps, "он больше, чем может получиться из исходного файла"));
    current = dds;
    gameFormat = false;
  }
  if (!TexconvReady(setup)) {
    return Failure("Не найдена программа-конвертер " +
                   std::string(IsFile(setup.ToolDir + kTexconv) ? kD3dRef : kTexconv) + " в папке:\r\n" +
                   (setup.ToolDir.empty() ? std::string(".") : setup.ToolDir));
  }
  // texconv.exe has its say on a source whose header we cannot read; its output is then not used.
  BitmapSource source;
  std::uintmax_t sourceBytes = 0;
  const ConverterResult sized = SourceSize(current, gameFormat, source.Width, source.Height, sourceBytes);
  if (sized && !gameFormat) source.Transparent = SurfaceIsTransparent(current);
  const std::string bitmap = dir + kWorkBmp;
  if (auto run = RunConverter(setup.ToolDir + kTexconv, {"-f", "R8G8B8", "-ft", "BMP", current}, dir, bitmap, setup);
      !run)
    return told(run.Reason);
  if (!sized) return Failure(sized.Reason);
  source.Ok = true;
  source.Converted = true;
  source.Path = bitmap;
  // The reader's messages name the bitmap the chain stands for beside the source.
  source.Name = PathWithoutExtension(path) + ".bmp";
  source.Size = kBmpHeaderSize + (3 * std::uint64_t{source.Width} + source.Width % 4) * source.Height;
  return source;
}

// A converted bitmap must have the source's size.
bool FitsSource(const BitmapSource& source, std::int32_t width, std::int32_t height) {
  return !source.Converted ||
         (width == static_cast<std::int32_t>(source.Width) && height == static_cast<std::int32_t>(source.Height));
}

constexpr char kWrongSize[] = "размер картинки не тот, что в исходном файле";

}  // namespace

LoadOutcome LoadTexture(const std::string& path, const ConverterSetup& setup) {
  LoadOutcome outcome;
  std::optional<ScratchFolder> scratch;  // lives while the converted bitmap is read
  const BitmapSource source = BitmapOf(path, scratch, setup);
  if (!source.Ok) {
    outcome.ConverterFailure = source.Failure;
    return outcome;
  }
  outcome.Transparent = source.Transparent;
  FileBytes bytes;
  if (source.Converted) {
    // A 24-bit bitmap of the source's size, and not one byte more.
    if (auto read = ReadOutput(kTexconv, source.Path, source.Size, bytes); !read) {
      outcome.ConverterFailure = read.Reason;
      return outcome;
    }
  } else if (auto read = ReadWholeFile(source.Path)) {
    bytes = std::move(*read);
  }
  ReadOutcome read = DecodeBmp(bytes.Span(), source.Name);
  if (read.Image->HasPixels() && !FitsSource(source, read.Image->Width(), read.Image->Height())) {
    outcome.ConverterFailure = Invalid(kTexconv, kWrongSize);
    return outcome;
  }
  outcome.Image = std::move(read.Image);
  outcome.Reason = std::move(read.Reason);
  outcome.Detail = std::move(read.Detail);
  return Finish(std::move(outcome));
}

FramesOutcome LoadFrames(const std::string& path, const ConverterSetup& setup, bool cut) {
  FramesOutcome outcome;
  std::optional<ScratchFolder> scratch;  // lives while the converted bitmap is read
  const BitmapSource source = BitmapOf(path, scratch, setup);
  if (!source.Ok) {
    outcome.ConverterFailure = source.Failure;
    return outcome;
  }
  outcome.Transparent = source.Transparent;
  FileReader file(source.Path);
  if (!file.IsOpen()) return outcome;
  if (source.Converted && file.Size() != source.Size) {
    outcome.ConverterFailure =
        Invalid(kTexconv, file.Size() < source.Size ? "он обрезан" : "после данных лишние байты");
    return outcome;
  }
  std::uint8_t head[kBmpHeaderSize];
  const std::size_t got = file.Read(head, sizeof head);
  const BmpLayout layout = ReadBmpLayout({head, got}, file.Size(), source.Name);
  outcome.Decoded = true;
  outcome.Width = layout.Width;
  outcome.Height = layout.Height;
  outcome.BitCount = layout.BitCount;
  outcome.Reason = layout.Reason;
  outcome.Detail = layout.Detail;
  if (!layout.Readable) return outcome;
  if (!FitsSource(source, layout.Width, layout.Height)) {
    outcome.ConverterFailure = Invalid(kTexconv, kWrongSize);
    return outcome;
  }
  outcome.LeftoverRows = layout.Height % kFrameRows;
  outcome.Read = true;
  if (!cut || layout.Width != kFrameRows) return outcome;  // no frames (the caller tells the width)
  // Rows go from a small buffer straight into their frames; the strip never exists whole.
  if (!file.Seek(layout.PixelOffset)) {
    outcome.Read = false;
    return outcome;
  }
  StripCutter cutter(layout.Height);
  constexpr std::size_t kRowsAtOnce = 1024;
  const std::size_t stride = static_cast<std::size_t>(layout.Stride);
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kRowsAtOnce * stride);
  for (std::int64_t left = layout.Height; left > 0;) {
    const std::size_t rows = static_cast<std::size_t>(std::min<std::int64_t>(left, kRowsAtOnce));
    if (file.Read(buffer.get(), rows * stride) != rows * stride) {
      outcome.Read = false;  // the file shrank under us
      return outcome;
    }
    cutter.Feed(buffer.get(), static_cast<std::int64_t>(rows));
    left -= static_cast<std::int64_t>(rows);
  }
  outcome.Frames = cutter.Take();
  return outcome;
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

SaveOutcome SaveTexture(const std::string& path, const CBitMap& image, const ConverterSetup& setup, Overwrite mode) {
  SaveOutcome outcome;
  outcome.File = FileWrittenBySave(path);
  const TextureKind target = TargetKindOf(path);
  if (target == TextureKind::Unknown) return outcome;
  if (target == TextureKind::Bmp) {
    const WriteOutcome written = SaveBmpFile(path, image, mode);
    outcome.Saved = written.Ok;
    outcome.Existed = written.Existed;
    if (!outcome.Saved) outcome.Reason = kSaveFailed + path + (written.Reason.empty() ? "" : "\r\n" + written.Reason);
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
    outcome.Reason = kSaveFailed + outcome.File + (placed.Reason.empty() ? "" : "\r\n" + placed.Reason);
  return outcome;
}

}  // namespace kesmar
