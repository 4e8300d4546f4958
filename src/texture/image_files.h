// Picture files other than textures: frames and sheets read from any image format Qt reads
// (24-bit bitmaps still through our own reader), written as PNG or bitmap, and animated GIFs.
// The formats only Qt reads go through the program's picture codec (picture_codec.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/bmp_codec.h"
#include "platform/file_io.h"

namespace kesmar {

// What became of reading a picture: the image, or null and why (in Russian, for the user).
struct ImageFileRead {
  std::unique_ptr<CBitMap> Image;
  std::string Reason;
  bool CutShort = false;  // a PNG, JPEG or GIF that ends before its picture
};

// The text when a file is no picture that can be read; the file's name follows.
inline constexpr const char* kMsgNotAPicture = "Не удалось прочитать рисунок: ";

// Reads `path` as a 24-bit image. A bitmap goes through our bitmap reader, as every bitmap
// always has (its message becomes the reason); anything else Qt can read is converted, each
// pixel laid on black by its opacity. An animation comes as a sheet of its frames one below the
// other; a picture cut short is refused.
ImageFileRead ReadImageFile(const std::string& path);

// Every picture in `path`, each as ReadImageFile reads one: the frames of an animated GIF in
// their order, else the one. A PNG, JPEG or GIF that ends before its picture does is refused.
struct ImageFilePictures {
  std::vector<std::unique_ptr<CBitMap>> Images;  // empty when nothing could be read
  std::string Reason;
  bool CutShort = false;
};
ImageFilePictures ReadImagePictures(const std::string& path);
// How many pictures ReadImagePictures finds in `path`, told without decoding them (at least 1).
std::int32_t PictureCountOf(const std::string& path);

// A frame file, by the one rule every way in takes (insert, drops, the external edit's return,
// kesmar-strip join): a 24-bit bitmap through our bitmap reader; any other picture Qt reads, a
// bitmap of 32, 16 or 8 bits included, converted as ReadImageFile does. A texture by content
// (.dds, .mmp), or a file neither reads, comes back as the bitmap reader gives it: a refused
// image keeping the header fields read, and the reader's message. A PNG, JPEG or GIF cut short
// is refused with that reason.
ReadOutcome ReadFramePicture(const std::string& path);

// Frame files as insert takes them: each frame of an animated GIF, else ReadFramePicture's one.
std::vector<ReadOutcome> ReadFramePictures(const std::string& path);

// Kind of picture file a name asks for, by its extension in any case: .png, .gif, else bitmap.
enum class PictureKind { Bmp, Png, Gif };
PictureKind PictureKindOf(const std::string& path);

// The writer's reason on a line of its own, as Save tells it; "" when it gave none.
inline std::string WhyNotWritten(const WriteOutcome& written) {
  return written.Reason.empty() ? "" : "\n" + written.Reason;
}

// The refusal of a sheet's name, as kesmar-strip and the editor tell it: a sheet is .png, .bmp
// or .gif; the name follows.
inline constexpr const char* kMsgSheetKind = "Имя листа должно кончаться на .png, .bmp или .gif: ";
bool IsSheetName(const std::string& path);

// Writes `image` (with pixels) as PNG when the name ends in .png, else as a 24-bit bitmap,
// whole or not at all; not Ok, with the reason, when nothing was written (Existed: refused,
// `mode` Never).
WriteOutcome WriteImageFile(const std::string& path, const CBitMap& image, Overwrite mode = Overwrite::Replace);

// Writes `frames` as an animated GIF looping for ever, one frame every 1 / framesPerSecond
// seconds (in the format's hundredths), whole or not at all; not Ok, with the reason, when
// nothing was written (a speed below kMinGifFramesPerSecond is refused).
// A frame of at most 256 colours keeps them exactly; one of more is reduced to 256.
WriteOutcome WriteAnimatedGif(const std::string& path, const std::vector<const CBitMap*>& frames,
                              double framesPerSecond, Overwrite mode = Overwrite::Replace);

// The GIF delay for a speed: hundredths of a second, at least 2 (browsers slow shorter ones)
// and at most what the format's 16 bits hold.
inline constexpr int kMaxGifDelay = 65535;
// The slowest speed a GIF stores: one frame every 655.35 s, rounded up to the digits told.
inline constexpr double kMinGifFramesPerSecond = 0.0015259;
inline constexpr double kMaxGifFramesPerSecond = 100;
// The speeds a GIF takes, as the user is told them.
inline constexpr const char* kMsgGifSpeed = "Скорость GIF должна быть от 0.0015259 до 100 кадров в секунду.";
int GifDelayOf(double framesPerSecond);

}  // namespace kesmar
