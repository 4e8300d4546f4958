// Opening a texture: its kind by content, the converters' way down to a 24-bit bitmap in a
// scratch folder, and the bitmap read and cut into frames on the way.
#include <algorithm>
#include <bit>
#include <optional>
#include <span>

#include "common/bytes.h"
#include "common/paths.h"
#include "common/text.h"
#include "frames/strip.h"
#include "image/bmp_codec.h"
#include "mmp_container.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "surface_codec.h"
#include "texture/texture.h"
#include "texture/texture_parts.h"

namespace kesmar {

using namespace texture_parts;

namespace {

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

// True when the top level of the surface file `path` holds any alpha below 255. Uncompressed
// pixels are looked at where they lie in the file, read in pieces through a small buffer; only
// compressed ones are decoded (before, every surface was read whole and decoded a second time
// beside the converter's decode: about 2 ms of a 512-frame Open).
bool SurfaceIsTransparent(const std::string& path) {
  FileReader file(path);
  if (!file.IsOpen()) return false;
  std::vector<std::uint8_t> head(dds::kHeaderBytes + dds::kDx10HeaderBytes);
  head.resize(file.Read(head.data(), head.size()));
  dds::SurfaceInfo info;
  std::string reason;
  if (!dds::ReadSurfaceHeader(head, info, reason)) return false;
  const dds::SurfaceFormat& format = info.format;
  if (format.compression == dds::Compression::None && format.aMask == 0) return false;
  const std::size_t need = dds::LevelBytes(format, info.width, info.height);
  if (file.Size() < info.dataOffset || file.Size() - info.dataOffset < need) return false;  // the decode refuses it
  if (format.compression != dds::Compression::None) {
    const auto bytes = ReadFileBytes(path);
    dds::Image image;
    if (!bytes || !dds::DecodeTopLevel(*bytes, image, reason)) return false;
    for (std::size_t i = 3; i < image.bgra.size(); i += 4)
      if (image.bgra[i] != 255) return true;
    return false;
  }
  // A pixel's alpha decodes to 255 from `opaque` up (the codec scales it to 8 bits, rounded).
  const int shift = std::countr_zero(format.aMask);
  const std::uint64_t max = format.aMask >> shift;
  const std::uint64_t opaque = (255 * max - max / 2 + 254) / 255;
  const std::size_t pixelBytes = format.bitCount / 8;
  if (pixelBytes == 0) return false;
  std::vector<std::uint8_t> piece(pixelBytes * 16384);
  if (!file.Seek(info.dataOffset)) return false;
  for (std::size_t left = need; left > 0;) {
    const std::size_t n = file.Read(piece.data(), std::min(piece.size(), left));
    if (n == 0 || n % pixelBytes != 0) return false;
    for (std::size_t at = 0; at < n; at += pixelBytes) {
      std::uint32_t pixel = 0;
      for (std::size_t k = 0; k < pixelBytes; ++k) pixel |= std::uint32_t{piece[at + k]} << (8 * k);
      if (((pixel & format.aMask) >> shift) < opaque) return true;
    }
    left -= n;
  }
  return false;
}

// The kind a file's first three bytes say.
TextureKind KindOf(std::span<const std::uint8_t> bytes) {
  // Bytes the file does not supply keep these letters, which complete no signature.
  std::string sig = "SUX";
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 3), sig.begin());
  sig = LowerCp1251(sig);
  if (sig == "mmp") return TextureKind::Mmp;
  if (sig == "dds") return TextureKind::Dds;
  if (sig.compare(0, 2, "bm") == 0) return TextureKind::Bmp;
  return TextureKind::Unknown;
}

// What one read of a texture's first bytes tells: its kind, and how many of its bytes the
// converters get. Only what the header declares is copied into the scratch folder, so that a
// file far longer than its header says (a sparse one of gigabytes) costs no more than its
// declared size; a header the codecs refuse is copied alone, which is all they look at then.
struct SourceHead {
  TextureKind Kind = TextureKind::Missing;
  std::uint64_t Used = 0;  // bytes from the start to copy
  std::string Refusal;     // why the converters never see it; "" when they may
};

SourceHead ReadSourceHead(const std::string& path) {
  SourceHead source;
  FileReader file(path);
  if (!file.IsOpen()) return source;
  std::uint8_t head[dds::kHeaderBytes + dds::kDx10HeaderBytes];
  const std::span<const std::uint8_t> bytes(head, file.Read(head, sizeof head));
  source.Kind = KindOf(bytes);
  const std::uint64_t size = file.Size();
  source.Used = size;
  std::string reason;
  if (source.Kind == TextureKind::Dds) {
    // Data past the full chain of levels is never read by a converter.
    dds::SurfaceInfo info;
    const bool sound = dds::ReadSurfaceHeader(bytes, info, reason);
    source.Used = std::min<std::uint64_t>(
        size, sound
                  ? info.dataOffset + std::uint64_t{dds::ChainBytes(info.format, info.width, info.height, info.levels)}
                  : sizeof head);
  } else if (source.Kind == TextureKind::Mmp) {
    // The game format itself refuses data past its levels.
    mmp::Texture texture;
    std::size_t data = 0;
    const bool sound = mmp::ReadHeader(bytes, texture, data, reason);
    const std::uint64_t declared = sound ? mmp::kHeaderBytes + std::uint64_t{data} : mmp::kHeaderBytes;
    if (sound && size > declared)
      source.Refusal = "Файл повреждён: после данных уровней лишние " + std::to_string(size - declared) + " байт.";
    source.Used = std::min(size, declared);
  }
  return source;
}

}  // namespace

TextureKind DetectTextureKind(const std::string& path) {
  const auto bytes = ReadFileBytes(path, 3);
  if (!bytes) return TextureKind::Missing;
  return KindOf(*bytes);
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

BitmapSource Failure(std::string reason) {
  BitmapSource source;
  source.Failure = std::move(reason);
  return source;
}

constexpr char kNotATexture[] = "это не текстура (по содержимому не битмап, не .dds и не .mmp)";

// A bitmap is read where it lies; the others are converted in `scratch`, made here. A file of
// no known kind, or none that can be read, fails with its cause.
BitmapSource BitmapOf(const std::string& path, std::optional<ScratchFolder>& scratch, const ConverterSetup& setup) {
  const SourceHead head = ReadSourceHead(path);
  const TextureKind kind = head.Kind;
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
  if (!head.Refusal.empty()) return Failure(head.Refusal);
  scratch.emplace(setup.ScratchRoot);
  if (!scratch->IsValid()) return Failure(kNoScratch);
  const std::string dir = scratch->Path();
  std::string current = dir + (kind == TextureKind::Mmp ? kWorkMmp : kWorkDds);
  if (!CopyNewFile(path, current, head.Used))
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
                   std::string(IsFile(setup.ToolDir + kTexconv) ? kD3dRef : kTexconv) + " в папке:\n" +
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

FramesOutcome LoadFrames(const std::string& path, const ConverterSetup& setup, LoadDepth depth) {
  FramesOutcome outcome;
  std::optional<ScratchFolder> scratch;  // lives while the converted bitmap is read
  const BitmapSource source = BitmapOf(path, scratch, setup);
  if (!source.Ok) {
    outcome.ConverterFailure = source.Failure;
    return outcome;
  }
  outcome.Transparent = source.Transparent;
  FileReader file(source.Path);
  if (!file.IsOpen()) {
    if (source.Converted)
      outcome.ConverterFailure = std::string("Не удаётся прочитать результат конвертера ") + kTexconv + ".";
    return outcome;
  }
  if (source.Converted && file.Size() != source.Size) {
    // A 24-bit bitmap of the source's size, and not one byte more.
    outcome.ConverterFailure = Invalid(
        kTexconv, file.Size() < source.Size
                      ? "он обрезан (" + std::to_string(file.Size()) + " байт из " + std::to_string(source.Size) + ")"
                      : "после данных лишние байты");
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
  // A refused strip keeps the header fields read before the refusal.
  const auto refused = [&] {
    if (depth == LoadDepth::Strip) outcome.Image = DecodeBmp({head, got}, source.Name).Image;
    return std::move(outcome);
  };
  if (!layout.Readable) return refused();
  if (!FitsSource(source, layout.Width, layout.Height)) {
    outcome.ConverterFailure = Invalid(kTexconv, kWrongSize);
    return outcome;
  }
  outcome.LeftoverRows = layout.Height % kFrameRows;
  outcome.Read = true;
  if (depth == LoadDepth::Header) return outcome;
  if (depth == LoadDepth::Frames && layout.Width != kFrameRows) return outcome;  // the caller tells the width
  if (!file.Seek(layout.PixelOffset)) {
    outcome.Read = false;
    return refused();
  }
  const std::size_t stride = static_cast<std::size_t>(layout.Stride);
  if (depth == LoadDepth::Strip) {
    auto strip = CBitMap::Unfilled(layout.Width, layout.Height);
    if (file.Read(strip->Pixels(), strip->PixelBytes()) != strip->PixelBytes()) {
      outcome.Read = false;  // the file shrank under us
      return refused();
    }
    outcome.Image = std::move(strip);
    return outcome;
  }
  // Rows go from a small buffer straight into their frames; the strip never exists whole.
  StripCutter cutter(layout.Height);
  constexpr std::size_t kRowsAtOnce = 1024;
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

}  // namespace kesmar
