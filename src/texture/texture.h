// Texture files: recognising their kind by content, and moving between the three formats
// through the converter programs in a private scratch folder.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "image/bitmap.h"

namespace kesmar {

// Kind of a texture file: by content when opening, by extension as the target of a save.
enum class TextureKind { Mmp, Dds, Bmp, Unknown, Missing };

// Told about a conversion while it runs, so a window can show progress; may ask to cancel.
class ConversionObserver {
 public:
  virtual ~ConversionObserver() = default;
  // Called about every 50 ms while a converter runs; return true to end it (as if it failed).
  virtual bool OnWaiting(std::chrono::milliseconds elapsed) = 0;
  // Called once the converter has ended or was ended.
  virtual void OnFinished() {}
};

// Where the converters lie and how long one may run.
struct ConverterSetup {
  std::string ToolDir;  // folder of texconv.exe, d3dref9.dll and MMPS.exe, with its separator
  std::chrono::milliseconds Timeout{60'000};
  ConversionObserver* Observer = nullptr;
};

// Kind of the file at `path` from its first three bytes (Missing for no file or a folder).
TextureKind DetectTextureKind(const std::string& path);

// Target kind of a save, from the last four characters of the file name of `path`.
TextureKind TargetKindOf(const std::string& path);

// Loads `path` into a new image, or null; the bitmap reader's messages pass through.
std::unique_ptr<CBitMap> LoadTexture(const std::string& path, const ConverterSetup& setup);

// Saves `image` at `path` in the format of its extension; shows "Saved " + the file produced,
// or a message naming the file that could not be written. True when the result is in place.
bool SaveTexture(const std::string& path, const CBitMap& image, const ConverterSetup& setup);

}  // namespace kesmar
