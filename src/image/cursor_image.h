// Desktop cursors (Windows .ico/.cur/.ani, X cursor files) as the readers give them, and the
// rules that make 32 x 32 frames of them: which size, how it is scaled, how steps become frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/bitmap.h"

namespace kesmar {

enum class CursorKind { None, Ico, Cur, Ani, Xcursor };

// The kind a file's first bytes say; None when they are no desktop cursor's.
CursorKind SniffCursorKind(std::span<const std::uint8_t> head);

// One picture of a cursor as the system draws it on black: straight alpha laid on black
// (each channel times alpha / 255, the fraction dropped), an AND-masked pixel black, an
// inverted one white, an X cursor's premultiplied channels as they are.
struct CursorPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Nominal = 0;  // the size the file files it under: an X cursor's subtype, else the width
  std::int32_t Depth = 32;   // bits per pixel as stored; of two pictures of one size the deeper is taken
  std::int32_t HotX = 0;     // from the top-left, in this picture's pixels
  std::int32_t HotY = 0;
  std::vector<std::uint8_t> Rgb;  // R, G, B per pixel, top row first; empty while Png waits to be decoded
  std::vector<std::uint8_t> Png;  // a PNG-compressed entry as stored, for a layer with a PNG decoder
};

// One step of the animation: which frame shows, for how long.
struct CursorStep {
  std::size_t Frame = 0;
  double Seconds = 0;  // 0 for a still cursor
};

struct DesktopCursor {
  CursorKind Kind = CursorKind::None;
  std::vector<std::vector<CursorPicture>> Frames;  // each frame: every size the file holds of it
  std::vector<CursorStep> Steps;                   // at least one, each naming a frame
};

// What reading a desktop cursor gave: the cursor, or null and the reason to show.
struct CursorReadOutcome {
  std::unique_ptr<DesktopCursor> Cursor;
  std::string Reason;
};

// The reason of a refusal: "Файл курсора не читается: NAME" and what is wrong on a line of its own.
inline constexpr const char* kMsgBadCursor = "Файл курсора не читается: ";
std::string CursorRefusal(const std::string& fileName, const std::string& what);

// Reads any desktop cursor by its content; `fileName` only goes into the reason.
CursorReadOutcome DecodeDesktopCursor(std::span<const std::uint8_t> bytes, const std::string& fileName);

// The most pixels one picture may have: well above any cursor, and below what a hostile header
// could make the readers allocate.
inline constexpr std::int64_t kMaxCursorPixels = 1024 * 1024;
// The most frames an import makes: 100,000 frames are 300 MB of pixels.
inline constexpr std::size_t kMaxImportedFrames = 100000;

// The nominal size the import takes from `sizes`: 32 when there, else the nearest above 32,
// else the largest. 0 for no sizes.
std::int32_t PickCursorSize(std::span<const std::int32_t> sizes);

// Every nominal size a cursor holds, smallest first.
std::vector<std::int32_t> CursorSizes(const DesktopCursor& cursor);

// The picture of `frame` an import at `size` takes: of that size (the deeper of two), else the
// frame's own size picked by the same rule; null for a frame of no pictures.
const CursorPicture* PictureOfSize(std::span<const CursorPicture> frame, std::int32_t size);

enum class CursorScale { Nearest, Smooth };  // nearest neighbour, or the average over each pixel's area

// `picture` (with Rgb) as a 32 x 32 frame: as it is when 32 x 32, else scaled.
std::unique_ptr<CBitMap> CursorFrameOf(const CursorPicture& picture, CursorScale scale);

struct CursorImportOptions {
  CursorScale Scale = CursorScale::Nearest;
  bool KeepDurations = false;  // repeat each step to keep its duration at FramesPerSecond
  double FramesPerSecond = 10;
};

// A desktop cursor as game frames: one frame per step (repeats included), or with
// KeepDurations each step repeated max(1, round(seconds x fps)) times; the hot spot of the
// first step's picture, scaled with it.
struct ImportedCursor {
  std::vector<std::unique_ptr<CBitMap>> Frames;
  std::int32_t HotX = 0;
  std::int32_t HotY = 0;
  std::string Reason;  // why nothing came, "" when Frames were made
};

// Needs every picture of the chosen size decoded (Rgb set); `fileName` only goes into the reason.
ImportedCursor CursorToFrames(const DesktopCursor& cursor, const CursorImportOptions& options,
                              const std::string& fileName);

// How the writers turn a game frame (no alpha) into a cursor's: pixels of `Transparent` are
// left out (alpha 0, AND mask set, colour black), every other pixel is opaque.
struct CursorExportOptions {
  std::int32_t HotX = 0;
  std::int32_t HotY = 0;
  std::optional<PixelColor> Transparent = PixelColor{};  // nothing: every pixel opaque
  double FramesPerSecond = 10;
};

// The pixel at column x, row y from the top of a 32 x 32 frame, as B, G, R, A (A 0 or 255).
std::array<std::uint8_t, 4> CursorPixelOf(const CBitMap& frame, std::int32_t x, std::int32_t top,
                                          const std::optional<PixelColor>& transparent);

}  // namespace kesmar
