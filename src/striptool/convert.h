// kesmar-strip convert: any kind it reads (textures, plain sheets, GIF, desktop cursors) into
// any kind it writes, with the hot spot, transparency, scaling and speed of desktop cursors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/cursor_image.h"
#include "striptool/commands.h"

namespace kesmar::strip {

// The kinds convert writes, as --to names them.
enum class ConvertKind { Mmp, Dds, Bmp, Png, Gif, Ani, Cur, Xcursor };

// The kind --to KIND names; nothing for another word.
std::optional<ConvertKind> ConvertKindNamed(const std::string& name);

// The kind a file name asks for by its extension: an X cursor has none; nothing for an
// extension convert does not write.
std::optional<ConvertKind> ConvertKindOf(const std::string& path);

struct ConvertOptions {
  std::string Input;
  std::string Output;
  std::optional<ConvertKind> To;  // nothing: by the output's extension
  double FramesPerSecond = 10;
  std::optional<std::pair<std::int32_t, std::int32_t>> HotSpot;  // nothing: the input's
  std::optional<PixelColor> Transparent = PixelColor{};          // nothing: every pixel opaque
  CursorScale Scale = CursorScale::Nearest;
  bool KeepDurations = false;  // a desktop cursor's steps repeated to keep their durations
  bool WithDouble = false;     // an X cursor also at 64, each pixel doubled
  std::int32_t Frame = 1;      // the frame a .cur takes, from 1
  bool Force = false;
};

int RunConvert(const ConvertOptions& options, Context& context);

// Parses `convert`'s arguments (args[0] is "convert") and runs it; returns the exit code.
int RunConvertCommandLine(const std::vector<std::string>& args, Context& context);

// The lines of --help about convert.
extern const char* const kConvertUsage;

}  // namespace kesmar::strip
