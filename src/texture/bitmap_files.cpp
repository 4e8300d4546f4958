// Bitmap files read and written whole, through the one reader and the atomic writer.
#include <algorithm>
#include <array>

#include "image/bmp_codec.h"
#include "platform/file_io.h"
#include "texture/texture.h"

namespace kesmar {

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

}  // namespace kesmar
