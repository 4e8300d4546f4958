// The commands of kesmar-strip: inspect, split and join cursor textures, and turn them into
// plain sprite sheets and back. Messages go through
// the message sink; only `info` prints to its output stream.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frames/sheet.h"
#include "texture/texture.h"

namespace kesmar::strip {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// What a run needs from its surroundings.
struct Context {
  ConverterSetup Converters;    // ToolDir: the folder of the converters, with its separator
  std::ostream* Out = nullptr;  // `info` lines and --help / --version; null drops them
  bool ShowProgress = false;    // draw progress on standard error once a run passes a second
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};

struct SplitOptions {
  std::string Texture;
  std::string OutDir = ".";
  std::string Base;  // empty: the texture's file name without its extension
  bool Force = false;
};

struct JoinOptions {
  std::string Output;
  std::vector<std::string> Frames;
  bool Force = false;
};

struct SheetOptions {
  std::string Texture;
  std::string Output;  // .png or .bmp: a plain sheet; .gif: an animation
  SheetLayout Layout = SheetLayout::Vertical;
  double FramesPerSecond = 10;
  bool Force = false;
};

struct UnsheetOptions {
  std::string Sheet;
  std::string Output;                 // a texture: .mmp, .dds or .bmp
  std::optional<SheetLayout> Layout;  // nothing: guessed from the sheet's size
  std::int32_t Frames = 0;            // at most this many; 0 for every cell
  bool Force = false;
};

// File name of frame `index` (1-based): `base` + at least three digits + ".bmp".
std::string FrameFileName(const std::string& base, std::int64_t index);

// One line per texture (name, kind, size, frames); kExitFailed when any could not be loaded.
int RunInfo(const std::vector<std::string>& textures, Context& context);

// Cuts a texture into numbered frame bitmaps; writes nothing when any name clashes without Force.
int RunSplit(const SplitOptions& options, Context& context);

// Saves 32 x 32 bitmaps as one texture; writes nothing when a frame is unfit or the output
// exists without Force.
int RunJoin(const JoinOptions& options, Context& context);

// Writes every frame of a texture as one plain sheet or an animated GIF; nothing when the
// output exists without Force.
int RunSheet(const SheetOptions& options, Context& context);

// Cuts a plain sheet (any picture) into frames and saves them as one texture; nothing when the
// output exists without Force.
int RunUnsheet(const UnsheetOptions& options, Context& context);

// Parses the arguments after the program name and runs the command; returns the exit code.
int RunCommandLine(const std::vector<std::string>& args, Context& context);

}  // namespace kesmar::strip
