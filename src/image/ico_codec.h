// Windows icon and cursor files (.ico, .cur): ICONDIR, its 16-byte entries, and each entry's
// BITMAPINFOHEADER image (height doubled for the AND mask) or PNG stream.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/cursor_image.h"

namespace kesmar {

// The pictures of an icon or cursor file, every size it holds; the hot spots of a .cur.
// Empty and a description of the fault (for CursorRefusal) when the file is refused.
struct IcoPictures {
  CursorKind Kind = CursorKind::None;  // Ico or Cur
  std::vector<CursorPicture> Pictures;
  std::string Fault;
};
IcoPictures DecodeIcoPictures(std::span<const std::uint8_t> bytes);

// The whole cursor file: one still frame of every size the file holds.
CursorReadOutcome DecodeIco(std::span<const std::uint8_t> bytes, const std::string& fileName);

// A .cur of one 32 x 32 frame: a 32-bit entry with its AND mask and the hot spot.
std::vector<std::uint8_t> EncodeCur(const CBitMap& frame, const CursorExportOptions& options);

}  // namespace kesmar
