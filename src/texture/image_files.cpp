#include "texture/image_files.h"

#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <span>

#include "common/paths.h"
#include "common/text.h"
#include "image/bmp_codec.h"
#include "platform/files.h"
#include "texture/picture_codec.h"
#include "texture/texture.h"

namespace kesmar {

namespace {

// Our reader for `path`, its message as the reason.
ImageFileRead ReadWithOurReader(const std::string& path) {
  ReadOutcome read = ReadBmpFile(path);
  if (read.Image->HasPixels()) return {std::move(read.Image), {}};
  return {nullptr, read.Reason.empty() ? kMsgNotAPicture + path : read.Reason};
}

WriteOutcome SaveBytes(const std::string& path, const std::uint8_t* data, std::size_t size, Overwrite mode) {
  // Through the one atomic writer, like every file the programs write.
  return WriteFileAtomically(path, {data, size}, mode);
}

// One frame's pixels as palette indices, its colour map exact when it has at most 256 colours.
struct IndexedFrame {
  std::vector<GifByteType> Indices;  // upright rows
  std::vector<GifColorType> Colours;
};

IndexedFrame Index(const CBitMap& frame) {
  const int w = frame.Width(), h = frame.Height();
  IndexedFrame out;
  out.Indices.resize(std::size_t(w) * h);
  std::map<std::uint32_t, GifByteType> seen;
  bool exact = true;
  for (int y = 0; y < h && exact; ++y) {
    for (int x = 0; x < w; ++x) {
      const PixelColor c = frame.GetPixel(x, h - 1 - y);
      const std::uint32_t key = c.R << 16 | c.G << 8 | c.B;
      auto it = seen.find(key);
      if (it == seen.end()) {
        if (seen.size() == 256) {
          exact = false;
          break;
        }
        it = seen.emplace(key, static_cast<GifByteType>(seen.size())).first;
        out.Colours.push_back(GifColorType{c.R, c.G, c.B});
      }
      out.Indices[std::size_t(y) * w + x] = it->second;
    }
  }
  if (exact) return out;
  std::vector<GifByteType> r(out.Indices.size()), g(r.size()), b(r.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const PixelColor c = frame.GetPixel(x, h - 1 - y);
      const std::size_t i = std::size_t(y) * w + x;
      r[i] = c.R;
      g[i] = c.G;
      b[i] = c.B;
    }
  }
  int size = 256;
  out.Colours.assign(256, GifColorType{0, 0, 0});
  if (GifQuantizeBuffer(unsigned(w), unsigned(h), &size, r.data(), g.data(), b.data(), out.Indices.data(),
                        out.Colours.data()) == GIF_ERROR) {
    out.Colours.clear();
  } else {
    out.Colours.resize(std::size_t(size));
  }
  return out;
}

int CollectBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  bytes->insert(bytes->end(), data, data + size);
  return size;
}

bool EncodeGif(const std::vector<const CBitMap*>& frames, int delay, std::vector<std::uint8_t>& bytes) {
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, &CollectBytes, &error);
  if (gif == nullptr) return false;
  bool ok = true;
  EGifSetGifVersion(gif, true);
  const int w = frames.front()->Width(), h = frames.front()->Height();
  ok = EGifPutScreenDesc(gif, w, h, 8, 0, nullptr) == GIF_OK;
  // Loop for ever: the application block every viewer knows.
  static const GifByteType kLoopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopForever[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof kLoopName, kLoopName) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof kLoopForever, kLoopForever) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  for (const CBitMap* frame : frames) {
    if (!ok) break;
    IndexedFrame indexed = Index(*frame);
    if (indexed.Colours.empty()) {
      ok = false;
      break;
    }
    int mapSize = 2;
    while (mapSize < int(indexed.Colours.size())) mapSize *= 2;
    indexed.Colours.resize(std::size_t(mapSize), GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(mapSize, indexed.Colours.data());
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    ok = map != nullptr && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, w, h, false, map) == GIF_OK;
    for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, indexed.Indices.data() + std::size_t(y) * w, w) == GIF_OK;
    GifFreeMapObject(map);
  }
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace

namespace {

std::uint32_t BigEndian32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// A PNG is whole when its chunks run on to IEND.
bool PngWhole(std::span<const std::uint8_t> b) {
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint64_t length = BigEndian32(b, at);
    if (std::memcmp(b.data() + at + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return false;
}

// A JPEG is whole when its end marker follows its first scan (inside the scans a 0xFF byte is
// followed by 0 or a restart marker, never by 0xD9).
bool JpegWhole(std::span<const std::uint8_t> b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return false;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const std::size_t length = std::size_t{b[at + 2]} << 8 | b[at + 3];
    at += 2 + length;
    if (marker == 0xDA) {
      for (; at + 1 < b.size(); ++at)
        if (b[at] == 0xFF && b[at + 1] == 0xD9) return true;
      return false;
    }
  }
  return false;
}

// A GIF is whole when its blocks run on, each complete, to the trailer.
bool GifWhole(std::span<const std::uint8_t> b) {
  const std::size_t n = b.size();
  if (n < 13) return false;
  std::size_t at = 13;
  if (b[10] & 0x80) at += std::size_t{3} << ((b[10] & 7) + 1);
  const auto subBlocks = [&] {
    while (at < n) {
      const std::uint8_t length = b[at++];
      if (length == 0) return true;
      at += length;
    }
    return false;
  };
  while (at < n) {
    switch (b[at++]) {
      case 0x3B: return true;
      case 0x21:
        if (++at > n || !subBlocks()) return false;
        break;
      case 0x2C: {
        if (at + 9 > n) return false;
        const std::uint8_t flags = b[at + 8];
        at += 9;
        if (flags & 0x80) at += std::size_t{3} << ((flags & 7) + 1);
        if (++at > n || !subBlocks()) return false;  // past the code size
        break;
      }
      default: return false;
    }
  }
  return false;
}

// Whether a picture in one of the formats that Qt reads as far as the file goes (filling the
// rest) ends where its format says; other formats are left to their readers.
bool CutShort(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return !PngWhole(b);
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return !JpegWhole(b);
  if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0))
    return !GifWhole(b);
  return false;
}

constexpr char kNoPixels[] = "Нет картинки для записи.";
constexpr char kCutShort[] = "файл обрезан: он кончается раньше, чем рисунок";
// The pixels of a sheet read at once, far beyond any sheet of frames (2 GiB as 24-bit).
constexpr std::int64_t kMostSheetBytes = std::int64_t{1} << 31;

std::string NotAPicture(const std::string& path, const std::string& cause) {
  return kMsgNotAPicture + path + (cause.empty() ? "" : "\n" + cause);
}

}  // namespace

namespace {

// Each picture the codec reads, laid on black, appended to the list `context` points at.
void KeepLaidOnBlack(void* context, std::int32_t width, std::int32_t height, const std::uint32_t* top,
                     std::ptrdiff_t wordsPerRow) {
  static_cast<std::vector<std::unique_ptr<CBitMap>>*>(context)->push_back(LaidOnBlack(width, height, top, wordsPerRow));
}

std::vector<std::unique_ptr<CBitMap>> ReadThroughCodec(std::span<const std::uint8_t> bytes, int most) {
  std::vector<std::unique_ptr<CBitMap>> pictures;
  Pictures().Read(bytes, nullptr, most, KeepLaidOnBlack, &pictures);
  return pictures;
}

}  // namespace

ImageFilePictures ReadImagePictures(const std::string& path) {
  const auto file = ReadWholeFile(path);
  if (!file || file->Size == 0) return {{}, NotAPicture(path, UnreadableFileCause(path))};
  const std::span<const std::uint8_t> bytes = file->Span();
  ImageFilePictures out;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    ImageFileRead read = ReadWithOurReader(path);
    if (read.Image) out.Images.push_back(std::move(read.Image));
    out.Reason = std::move(read.Reason);
    return out;
  }
  if (CutShort(bytes)) return {{}, NotAPicture(path, kCutShort), true};
  out.Images = ReadThroughCodec(bytes, INT_MAX);
  if (out.Images.empty()) out.Reason = NotAPicture(path, {});
  return out;
}

std::int32_t PictureCountOf(const std::string& path) {
  const auto file = ReadWholeFile(path);
  return file && file->Size > 0 ? Pictures().Count(file->Span()) : 1;
}

ImageFileRead ReadImageFile(const std::string& path) {
  ImageFilePictures read = ReadImagePictures(path);
  if (read.Images.empty()) return {nullptr, std::move(read.Reason), read.CutShort};
  if (read.Images.size() == 1) return {std::move(read.Images.front()), {}};
  // An animation as a sheet: its pictures one below the other, so each is cut in turn.
  const std::int32_t w = read.Images.front()->Width(), h = read.Images.front()->Height();
  const auto count = static_cast<std::int64_t>(read.Images.size());
  if (count * h > std::numeric_limits<std::int32_t>::max() || 3 * count * h * w > kMostSheetBytes)
    return {nullptr, NotAPicture(path, "в анимации слишком много кадров для одного листа")};
  auto sheet = std::make_unique<CBitMap>(w, static_cast<std::int32_t>(count * h), PixelColor{});
  for (std::int64_t i = 0; i < count; ++i) {
    const CBitMap& picture = *read.Images[std::size_t(i)];
    if (picture.Width() != w || picture.Height() != h)
      return {nullptr, NotAPicture(path, "кадры анимации разного размера")};
    // Rows are kept bottom-up: the first picture is the top, the last rows of the buffer.
    for (std::int32_t y = 0; y < h; ++y) {
      std::memcpy(sheet->Pixels() + ((count - 1 - i) * h + y) * sheet->RowStride(),
                  picture.Pixels() + std::int64_t{y} * picture.RowStride(), std::size_t(3) * w);
    }
  }
  return {std::move(sheet), {}};
}

ReadOutcome ReadFramePicture(const std::string& path) {
  const TextureKind kind = DetectTextureKind(path);
  // Textures keep the 24-bit rule: they are never a picture Qt reads.
  if (kind == TextureKind::Mmp || kind == TextureKind::Dds || kind == TextureKind::Missing) return ReadBmpFile(path);
  if (kind == TextureKind::Bmp) {
    ReadOutcome ours = ReadBmpFile(path);
    if (ours.Image->HasPixels()) return ours;
    // A bitmap of 32, 16 or 8 bits is a picture like a PNG; our reader's refusal stands only
    // when Qt cannot read it either.
    if (const auto file = ReadWholeFile(path)) {
      if (auto read = ReadThroughCodec(file->Span(), 1); !read.empty()) return {std::move(read.front()), {}, {}};
    }
    return ours;
  }
  // Any other picture; one cut short is refused with that reason.
  ImageFileRead read = ReadImageFile(path);
  if (read.Image) return {std::move(read.Image), {}, {}};
  if (read.CutShort) return {std::make_unique<CBitMap>(), std::move(read.Reason), {}};
  return ReadBmpFile(path);
}

std::vector<ReadOutcome> ReadFramePictures(const std::string& path) {
  std::vector<ReadOutcome> out;
  if (const auto head = ReadFileBytes(path, 6);
      head && head->size() == 6 &&
      (std::memcmp(head->data(), "GIF87a", 6) == 0 || std::memcmp(head->data(), "GIF89a", 6) == 0)) {
    ImageFilePictures read = ReadImagePictures(path);
    for (auto& image : read.Images) out.push_back({std::move(image), {}, {}});
    if (!out.empty()) return out;
  }
  out.push_back(ReadFramePicture(path));
  return out;
}

PictureKind PictureKindOf(const std::string& path) {
  const std::string name = LowerCp1251(FileNamePart(path));
  if (name.ends_with(".png")) return PictureKind::Png;
  if (name.ends_with(".gif")) return PictureKind::Gif;
  return PictureKind::Bmp;
}

bool IsSheetName(const std::string& path) {
  return PictureKindOf(path) != PictureKind::Bmp || LowerCp1251(FileNamePart(path)).ends_with(".bmp");
}

WriteOutcome WriteImageFile(const std::string& path, const CBitMap& image, Overwrite mode) {
  if (!image.HasPixels()) return {false, false, kNoPixels};
  if (PictureKindOf(path) != PictureKind::Png) return SaveBmpFile(path, image, mode);
  std::vector<std::uint8_t> png;
  std::string reason;
  if (!Pictures().WritePng(image.Width(), image.Height(), image.Pixels(), image.RowStride(), png, reason))
    return {false, false, "Не удалось закодировать PNG: " + reason};
  return SaveBytes(path, png.data(), png.size(), mode);
}

int GifDelayOf(double framesPerSecond) {
  if (!(framesPerSecond > 0)) return 10;
  if (framesPerSecond < kMinGifFramesPerSecond) return kMaxGifDelay;
  return std::clamp(static_cast<int>(std::lround(100.0 / framesPerSecond)), 2, kMaxGifDelay);
}

WriteOutcome WriteAnimatedGif(const std::string& path, const std::vector<const CBitMap*>& frames,
                              double framesPerSecond, Overwrite mode) {
  if (frames.empty()) return {false, false, "Нет ни одного кадра."};
  for (const CBitMap* frame : frames) {
    if (frame == nullptr || !frame->HasPixels()) return {false, false, kNoPixels};
    if (frame->Width() != frames.front()->Width() || frame->Height() != frames.front()->Height())
      return {false, false, "Кадры разного размера."};
  }
  if (!(framesPerSecond >= kMinGifFramesPerSecond)) return {false, false, kMsgGifSpeed};
  std::vector<std::uint8_t> bytes;
  if (!EncodeGif(frames, GifDelayOf(framesPerSecond), bytes)) return {false, false, "Не удалось закодировать GIF."};
  return SaveBytes(path, bytes.data(), bytes.size(), mode);
}

}  // namespace kesmar
