// The frame band: eleven 32 x 32 slots previewing the frames around the current one,
// the current frame outlined in red, and the status text above.
#include <algorithm>
#include <string>

#include "editor/kesmar.h"

namespace kesmar {

namespace {
constexpr std::int32_t kSlots = 11;
constexpr std::int32_t kSlotSize = 32;
constexpr int kRangeMark = 4;  // rows of the range's stripes
const QColor kRangeColour(0, 102, 255);
const QColor kLandingColour(0, 0, 0);
}  // namespace

void TKesmar::RefreshBand() {
  const CFrames& frames = cursor_.Frames();
  const std::int32_t p = cursor_.Position();
  const std::int32_t n = frames.Count();
  CurCadr->SetCaption("Текущий кадр: " + std::to_string(p) + "\nВсего кадров: " + std::to_string(n));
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

  DrawRangeMarks(firstShown);
  DrawSelectionBorder(outline);
  if (drag_.Moving) DrawLandingMark();
  ShowRangeStatus();
  MainImage->Repaint();
}

// The range's frames get a blue stripe along the top and the bottom, unbroken from one to the
// next, inside the current frame's red outline.
void TKesmar::DrawRangeMarks(std::int64_t firstShown) {
  if (!cursor_.HasRange()) return;
  const FrameRange range = cursor_.Selection();
  const std::int64_t from = std::max<std::int64_t>(range.First - firstShown, 0);
  const std::int64_t to = std::min<std::int64_t>(range.Last - firstShown, kSlots - 1);
  if (from > to) return;
  const int left = static_cast<int>(from * kSlotSize), width = static_cast<int>((to - from + 1) * kSlotSize);
  MainImage->FillRect(QRect(left, 0, width, kRangeMark), kRangeColour);
  MainImage->FillRect(QRect(left, kSlotSize - kRangeMark, width, kRangeMark), kRangeColour);
}

// While frames are dragged: a bar between the slots where they would land.
void TKesmar::DrawLandingMark() {
  const std::int32_t n = cursor_.Frames().Count();
  const FrameRange moved = cursor_.HasRange() ? cursor_.Selection() : FrameRange{drag_.From, drag_.From};
  const std::int32_t to = DragTarget(drag_.LastX);
  if (to == moved.First || n == 0) return;
  // The block lands before frame `to` when moving left, after frame `to + count - 1` when right.
  const std::int64_t boundary = to < moved.First ? to : to + moved.Count();
  const std::int64_t x = (boundary - FrameInSlot(0)) * kSlotSize;
  if (x < 0 || x > MainImage->SurfaceWidth()) return;
  MainImage->FillRect(QRect(static_cast<int>(x) - 2, 0, 4, kSlotSize), kLandingColour);
}

std::int32_t TKesmar::DragTarget(int x) const {
  const std::int32_t n = cursor_.Frames().Count();
  const FrameRange moved = cursor_.HasRange() ? cursor_.Selection() : FrameRange{drag_.From, drag_.From};
  const std::int32_t slot = std::clamp(x, 0, std::max(MainImage->SurfaceWidth() - 1, 0)) / kSlotSize;
  const std::int64_t under = std::clamp<std::int64_t>(FrameInSlot(slot), 1, n);
  // The frame pressed goes to the frame under the pointer; the block keeps its shape.
  const std::int64_t first = under - (drag_.From - moved.First);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(first, 1, std::max(n - moved.Count() + 1, 1)));
}

void TKesmar::ShowRangeStatus() {
  if (cursor_.HasRange()) {
    ShowStatus("Выбрано кадров: " + std::to_string(cursor_.Selection().Count()));
    rangeShown_ = true;
  } else if (rangeShown_) {
    ShowStatus("");
    rangeShown_ = false;
  }
}

// Keys on the band once a click gave it the focus; in the name field they stay the text's.
bool TKesmar::BandKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool shift = (modifiers & Qt::ShiftModifier) != 0;
  const bool alt = (modifiers & Qt::AltModifier) != 0;
  const std::int32_t p = cursor_.Position(), n = cursor_.Frames().Count();
  const auto go = [&](std::int64_t to) {
    const auto q = static_cast<std::int32_t>(std::clamp<std::int64_t>(to, 1, std::max(n, 1)));
    if (shift) {
      cursor_.ExtendSelection(q);
    } else {
      cursor_.SetPosition(q);
    }
  };
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int delta = key == Qt::Key_Left ? -1 : 1;
      if (alt) {
        cursor_.MoveSelectionBy(delta);
      } else {
        go(std::int64_t{p} + delta);
      }
      return true;
    }
    case Qt::Key_Home: go(1); return true;
    case Qt::Key_End: go(n); return true;
    case Qt::Key_PageUp: go(std::int64_t{p} - kSlots); return true;
    case Qt::Key_PageDown: go(std::int64_t{p} + kSlots); return true;
    case Qt::Key_Delete: cursor_.DeleteSelection(); return true;
    case Qt::Key_Escape:
      if (!cursor_.HasRange()) return false;
      cursor_.SelectOne();
      return true;
    default: return false;
  }
}

// The wheel over the band: a frame a notch, a page with Ctrl; towards the user is onwards.
void TKesmar::BandWheel(int notches, Qt::KeyboardModifiers modifiers) {
  const std::int64_t step = (modifiers & Qt::ControlModifier) ? kSlots : 1;
  const std::int32_t n = cursor_.Frames().Count();
  cursor_.SetPosition(
      static_cast<std::int32_t>(std::clamp<std::int64_t>(cursor_.Position() - notches * step, 1, std::max(n, 1))));
}

void TKesmar::TrackChange(TComponent*) { cursor_.SetPosition(Track->Position()); }

void TKesmar::MainImageMouseDown(TComponent*, Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers Shift,
                                 QPoint At) {
  // Any button, any row: the column alone picks the slot.
  const std::int64_t wanted = std::int64_t{cursor_.Position()} + At.x() / kSlotSize - selectedSlot_;
  const auto p = static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, INT32_MIN, INT32_MAX));
  if (Shift & Qt::ShiftModifier) {
    cursor_.ExtendSelection(p);
  } else if (cursor_.HasRange() && cursor_.Selection().Holds(p)) {
    // A press inside the range may start dragging it; a click without a drag gives it up.
    pressedInRange_ = p;
  } else {
    cursor_.SetPosition(p);
  }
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
