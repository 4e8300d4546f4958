// What `info` says of a desktop cursor: its kind, the sizes it holds, its frames (and an
// animated cursor's steps), the hot spot and the timing, in the style of a texture's line.
#pragma once

#include <string>

#include "image/cursor_image.h"

namespace kesmar::strip {

// The kind as `info` and `convert --to` spell it: ani, cur, ico, xcursor.
const char* CursorKindName(CursorKind kind);

// What follows the kind on the line: ", 16x16 32x32, кадров: 1, горячая точка: 3,4 (32x32)".
std::string DescribeCursor(const DesktopCursor& cursor);

}  // namespace kesmar::strip
