// The frame band: eleven 32 x 32 slots previewing the frames around the current one,
// the current frame outlined in red, and the status text above.
#include <algorithm>
#include <string>

#include "editor/kesmar.h"

namespace kesmar {

namespace {
constexpr std::int32_t kSlots = 11;
constexpr std::int32_t kSlotSize = 32;
}  // namespace

void TKesmar::RefreshBand() {
  const CFrames& frames = cursor_.Frames();
  const std::int32_t p = cursor_.Position();
  const std::int32_t n = frames.Count();
  CurCadr->SetCaption("Текущий кадр: " + std::to_string(p) + "\r\nВсего кадров: " + std::to_string(n));
  ClearBand();

  std::int32_t outline;
  if (p <= 10) {
    outline = p - 1;
  } else if (p <= n - 5) {
    outline = 5;
  } else {
    outline = p - n + 10;
  }

  // Slot k shows frame p - outline + k.
  const std::int64_t firstShown = std::int64_t{p} - outline;
  for (std::int32_t k = 0; k < kSlots; ++k) {
    const std::int64_t number = firstShown + k;
    DrawFrameSlot(number >= 1 && number <= n ? frames.Find(static_cast<std::int32_t>(number)) : nullptr, k);
  }

  DrawSelectionBorder(outline);
  MainImage->Repaint();
}

void TKesmar::TrackChange(TComponent*) {
  cursor_.SetPosition(Track->Position());
  RefreshBand();
}

void TKesmar::MainImageMouseDown(TComponent*, Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint At) {
  // Any button, any row: the column alone picks the slot.
  const std::int64_t wanted = std::int64_t{cursor_.Position()} + At.x() / kSlotSize - selectedSlot_;
  cursor_.SetPosition(static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, INT32_MIN, INT32_MAX)));
}

void TKesmar::DrawFrameSlot(const CBitMap* frame, std::int32_t slot) {
  if (frame == nullptr) return;
  MainImage->EnsureSurface();
  const std::int64_t left = std::int64_t{slot} * kSlotSize;
  const int width = MainImage->SurfaceWidth();
  const int rows = std::min(kSlotSize, MainImage->SurfaceHeight());
  const int fromX = static_cast<int>(std::clamp<std::int64_t>(-left, 0, kSlotSize));
  const int toX = static_cast<int>(std::clamp<std::int64_t>(width - left, 0, kSlotSize));
  if (fromX >= toX) return;

  for (int r = 0; r < rows; ++r) {
    std::uint32_t* out = MainImage->ScanLine(r);
    const std::int32_t stored = frame->Height() - 1 - r;  // frames keep their bottom row first
    // A whole stored row is read straight from the pixel block; anything else (no pixels,
    // a narrow or short frame) pixel by pixel, which gives black outside the image.
    const bool wholeRow = frame->HasPixels() && frame->Width() >= kSlotSize && stored >= 0 &&
                          static_cast<std::size_t>((stored + 1) * frame->RowStride()) <= frame->PixelBytes();
    if (wholeRow) {
      const std::uint8_t* in = frame->Pixels() + stored * frame->RowStride();
      for (int x = fromX; x < toX; ++x) {
        out[left + x] = TImage::SurfaceRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
      }
    } else {
      for (int x = fromX; x < toX; ++x) {
        const PixelColor c = frame->GetPixel(x, stored);
        out[left + x] = TImage::SurfaceRgb(c.R, c.G, c.B);
      }
    }
  }
}

void TKesmar::DrawSelectionBorder(std::int32_t slot) {
  selectedSlot_ = slot;
  MainImage->EnsureSurface();
  // Far-off slots are clamped just outside the band, where nothing is painted.
  const int left =
      static_cast<int>(std::clamp<std::int64_t>(std::int64_t{slot} * kSlotSize, -kSlotSize, MainImage->SurfaceWidth()));
  const int right = left + kSlotSize;
  MainImage->FillRect(QRect(left, 0, kSlotSize, 2), Qt::red);
  MainImage->FillRect(QRect(left, kSlotSize - 2, kSlotSize, 2), Qt::red);
  MainImage->FillRect(QRect(left, 2, 2, kSlotSize - 4), Qt::red);
  MainImage->FillRect(QRect(right - 2, 2, 2, kSlotSize - 4), Qt::red);
}

void TKesmar::ClearBand() { MainImage->FillRect(QRect(0, 0, MainImage->Width(), MainImage->Height()), Qt::white); }

}  // namespace kesmar
