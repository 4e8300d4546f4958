// The part of picture files that needs QtGui, on bytes and pixels only: reading any format Qt
// reads and writing PNG. The editor links it (`kesmar_qt_pictures`); kesmar-strip on Linux loads
// it as a module only when a command meets a picture, so that its other commands start without
// QtGui. Files, the writer and the rules for frames stay with the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kesmar {

// One decoded picture, lent for the call: rows from the top, each `wordsPerRow` apart, of
// `width` words 0xAARRGGBB with straight alpha.
using PictureRows = void (*)(void* context, std::int32_t width, std::int32_t height, const std::uint32_t* top,
                             std::ptrdiff_t wordsPerRow);

struct PictureCodec {
  // Reads the pictures in `bytes`, in the format `format` names ("PNG") or, when it is null, in
  // any format Qt reads (decided from the content): each picture of an animation in turn (each
  // laid over the ones before it, as Qt gives them), at most `most`, each handed to `take`.
  // Gives how many were read.
  int (*Read)(std::span<const std::uint8_t> bytes, const char* format, int most, PictureRows take, void* context);
  // How many pictures an animation in `bytes` holds; 1 for anything else.
  std::int32_t (*Count)(std::span<const std::uint8_t> bytes);
  // A PNG of 24-bit rows kept from the bottom (B, G, R; `stride` bytes from one row to the next),
  // as `CBitMap` keeps them; false with the reason when it cannot be encoded.
  bool (*WritePng)(std::int32_t width, std::int32_t height, const std::uint8_t* bottomRow, std::ptrdiff_t stride,
                   std::vector<std::uint8_t>& png, std::string& reason);
};

// The codec of this program: linked in, or loaded at the first call (which throws
// std::runtime_error with the reason when the module cannot be loaded).
const PictureCodec& Pictures();

}  // namespace kesmar
