// Picture files other than textures: frames and sheets read from any image format Qt reads
// (24-bit bitmaps still through our own reader), written as PNG or bitmap, and animated GIFs.
// Images only (QtGui's QImage), no widgets, so kesmar-strip uses it as the editor does.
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
};

// The text when a file is no picture that can be read; the file's name follows.
inline constexpr const char* kMsgNotAPicture = "Не удалось прочитать рисунок: ";

// Reads `path` as a 24-bit image. A bitmap goes through our bitmap reader, as every bitmap
// always has (its message becomes the reason); anything else Qt can read is converted, each
// pixel laid on black by its opacity.
ImageFileRead ReadImageFile(const std::string& path);

// A frame file, by the one rule every way in takes (insert, drops, the external edit's return,
// kesmar-strip join): a 24-bit bitmap through our bitmap reader; any other picture Qt reads, a
// bitmap of 32, 16 or 8 bits included, converted as ReadImageFile does. A texture by content
// (.dds, .mmp), or a file neither reads, comes back as the bitmap reader gives it: a refused
// image keeping the header fields read, and the reader's message.
ReadOutcome ReadFramePicture(const std::string& path);

// Kind of picture file a name asks for, by its extension in any case: .png, .gif, else bitmap.
enum class PictureKind { Bmp, Png, Gif };
PictureKind PictureKindOf(const std::string& path);

// Writes `image` (with pixels) as PNG when the name ends in .png, else as a 24-bit bitmap,
// whole or not at all; not Ok when nothing was written (Existed: refused, `mode` Never).
WriteOutcome WriteImageFile(const std::string& path, const CBitMap& image, Overwrite mode = Overwrite::Replace);

// Writes `frames` as an animated GIF looping for ever, one frame every 1 / framesPerSecond
// seconds (in the format's hundredths), whole or not at all; not Ok when nothing was written.
// A frame of at most 256 colours keeps them exactly; one of more is reduced to 256.
WriteOutcome WriteAnimatedGif(const std::string& path, const std::vector<const CBitMap*>& frames,
                              double framesPerSecond, Overwrite mode = Overwrite::Replace);

// The GIF delay for a speed: hundredths of a second, at least 2 (browsers slow shorter ones).
int GifDelayOf(double framesPerSecond);

}  // namespace kesmar
