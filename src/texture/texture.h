// Texture files: recognising their kind by content, and moving between the three formats
// through the converter programs in a private scratch folder.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/bmp_codec.h"
#include "platform/file_io.h"
#include "platform/process.h"

namespace kesmar {

// What the user is told when a texture cannot be opened as a cursor (the editor and
// kesmar-strip say it alike).
inline constexpr const char* kMsgLoadFailed = "Загрузка нифига не удалась. Предположительно, @#рня с картинкой.";
inline constexpr const char* kMsgWrongWidth = "Загрузка не удалась! Ширина картинки должна быть 32 пикселя.";
// Told after an open of a strip whose `height` leaves `rows` rows below its last frame.
inline std::string LeftoverRowsText(std::int32_t height, std::int32_t rows) {
  return "Высота картинки (" + std::to_string(height) + ") не кратна 32: нижние " + std::to_string(rows) +
         " строк не вошли ни в один кадр.";
}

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
  std::string ToolDir;                        // folder of texconv.exe, d3dref9.dll and MMPS.exe, with its separator
  std::chrono::milliseconds Timeout{60'000};  // a converter still running then is ended
  ConversionObserver* Observer = nullptr;
  std::string ScratchRoot;  // where the private scratch folders go; "" for the system's temp
};

// How a converter's run ended: Ok, or why its output is not to be used (Russian, naming it).
struct ConverterResult {
  bool Ok = false;
  std::string Reason;      // "" when Ok or cancelled
  bool Cancelled = false;  // the observer asked to end it
  explicit operator bool() const { return Ok; }
};

// Waits, without spinning, until `converter` (named `name` in the reason) has ended, ending it
// after the timeout or on the observer's cancel; then tests once: Ok when it ended by itself
// with exit code 0 and `output` is a file.
ConverterResult WaitForOutput(ChildProcess& converter, const std::string& name, const std::string& output,
                              const ConverterSetup& setup);

// Starts `program` with `args` in `workDir`, hidden, and waits for `output` as WaitForOutput does.
ConverterResult RunConverter(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workDir, const std::string& output, const ConverterSetup& setup);

// Reads and decodes the bitmap file at `path`; one that cannot be read gives an image without
// size or pixels and no reason.
ReadOutcome ReadBmpFile(const std::string& path);

// Writes `image` as a 24-bit bitmap file through WriteFileAtomically; refused without pixels.
WriteOutcome SaveBmpFile(const std::string& path, const CBitMap& image, Overwrite mode = Overwrite::Replace);

// Writes `images[i]` as the bitmap file `paths[i]`, each whole or not at all, flushing once for
// all (WriteFilesAtomically); an image without pixels fails there, after the ones before it.
BatchOutcome SaveBmpFiles(const std::vector<std::string>& paths, const std::vector<const CBitMap*>& images,
                          Overwrite mode = Overwrite::Replace);

// Kind of the file at `path` from its first three bytes (Missing for no file or a folder).
TextureKind DetectTextureKind(const std::string& path);

// Target kind of a save, from the last four characters of the file name of `path`.
TextureKind TargetKindOf(const std::string& path);

// How far opening a texture goes.
enum class LoadDepth {
  Header,  // the header, and whether its pixel block lies in the file; no pixels are read
  Frames,  // the strip cut into frames while it is read, never held whole
  Strip,   // the strip as it is: any width, the rows below the last frame included
};

// What opening a texture gave.
struct FramesOutcome {
  std::vector<std::unique_ptr<CBitMap>> Frames;  // Height div 32 frames of a 32-wide strip (LoadDepth::Frames)
  // The strip (LoadDepth::Strip); without pixels when the bitmap reader refused it (it then
  // keeps the header fields read before the refusal); null when no bitmap was had.
  std::unique_ptr<CBitMap> Image;
  std::int32_t Width = 0;  // the strip's header values, as far as they were read
  std::int32_t Height = 0;
  std::uint16_t BitCount = 0;
  bool Decoded = false;  // the bitmap reader looked at a bitmap (the header fields are its)
  bool Read = false;     // the bitmap was read (no frames unless it is 32 wide)
  // The bitmap reader's message, for the front end to show first; "" when it said nothing.
  std::string Reason;
  // Why no image came to the bitmap reader: the file's own cause ("PATH: cause": missing, a
  // folder, not a texture, ...) or which converter failed and how; "" otherwise, and when the
  // user cancelled.
  std::string ConverterFailure;
  // Why the bitmap reader refused the image when it has no message of its own (a header that
  // claims more than the file holds, ...); for the command line.
  std::string Detail;
  // Rows below the last whole frame (height mod 32), which the frames leave out.
  std::int32_t LeftoverRows = 0;
  // The source held alpha below 255, which the 24-bit frames do not keep.
  bool Transparent = false;
};

// What a save did.
struct SaveOutcome {
  bool Saved = false;    // the result is in place
  bool Existed = false;  // refused because the file was there (Overwrite::Never)
  std::string File;      // the file written, or that would have been
  std::string Reason;    // why nothing was written; "" when saved, cancelled or refused for its extension
  // What the user is told: "Saved " + File, the reason, or "" (an extension not saved to).
  std::string Text() const;
};

// Loads `path`, converting a copy in a scratch folder so that nothing beside `path` changes:
// one read of the bitmap, each row copied once, straight into its frame (or the strip).
FramesOutcome LoadFrames(const std::string& path, const ConverterSetup& setup, LoadDepth depth = LoadDepth::Frames);

// The file a save to `path` writes: `path` for a bitmap, else its extension in small letters.
std::string FileWrittenBySave(const std::string& path);

// Why a save of `frameCount` frames to `path` would write nothing, told before any converter
// runs (extension, the surface's height limit, converters missing from setup.ToolDir); "" when
// it may go ahead.
std::string SaveRefusal(const std::string& path, std::int64_t frameCount, const ConverterSetup& setup);

// Saves `image` at `path` in the format of its extension, converting in a scratch folder and
// replacing the result in one step; a converter's result is placed only when it is whole and
// of the expected kind and size. Refuses (SaveRefusal) before any converter runs. With
// Overwrite::Never a file that is there when the result is placed stays (Existed).
SaveOutcome SaveTexture(const std::string& path, const CBitMap& image, const ConverterSetup& setup,
                        Overwrite mode = Overwrite::Replace);

}  // namespace kesmar
