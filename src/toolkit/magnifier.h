// TMagnifier: one small picture shown enlarged with square pixels, over a chosen
// background, with an optional pixel grid, a faint underlay (an onion skin) and a hot spot;
// as a live test the mouse pointer over it can be the picture itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QtCore/qnamespace.h>

#include "toolkit/controls.h"

class QImage;
class QPainter;
class QRect;

namespace kesmar {

// Pixels handed to the toolkit: rows from the top, each value 0xAARRGGBB.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  friend bool operator==(const TPicture&, const TPicture&) = default;
};

enum class TBackground { Checkerboard, Black, White, Colour };

inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 16;
// The largest zoom a drawing view may allow (SetZoomLimit).
inline constexpr int kMaxCanvasZoom = 32;
// How strongly the underlay shows through the picture, out of 256.
inline constexpr int kUnderlayWeight = 80;

// A wheel turn with Ctrl held: +1 or -1 notches (towards the user is -1).
using TZoomEvent = std::function<void(TComponent* sender, int notches)>;
// A picture pixel chosen by a click with Shift.
using TPixelEvent = std::function<void(TComponent* sender, int x, int y)>;
// A press, move or release of the pointer: the picture pixel under it (which may lie outside
// the picture), the button that changed (Qt::NoButton for a move) and the keys held.
using TPointerEvent =
    std::function<void(TComponent* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)>;

// How far a scrollable view is moved, in device pixels: the picture's pixel at the view's
// left and top edges on each axis where the picture is larger than the view (else 0), the
// largest of each, the view's own sides (a page) and one picture pixel (a step).
struct TScrollState {
  int X = 0, Y = 0;
  int MaxX = 0, MaxY = 0;
  int PageX = 1, PageY = 1;
  int Step = 1;
};

// A picture pixel's place; Inside tells whether it lies within the picture.
struct TPixelAt {
  int X = 0;
  int Y = 0;
  bool Inside = false;
};

class TMagnifier : public TControl {
 public:
  TMagnifier(QWidget* parent, std::string name);

  // Shows `picture`; an empty one shows the background only.
  void SetPicture(TPicture picture);
  // Shows `picture`, which differs from the one shown only in columns left..right and rows
  // top..bottom (picture pixels, inclusive): only those are painted again.
  void SetPicture(TPicture picture, int left, int top, int right, int bottom);
  const TPicture& Picture() const { return picture_; }
  // Shown faintly through the picture (kUnderlayWeight); empty for none.
  void SetUnderlay(TPicture underlay);
  // Screen pixels per picture pixel, clamped to kMinZoom..kMaxZoom; on a high-density screen
  // each of them is the device pixel ratio's whole part in device pixels.
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  // The largest zoom SetZoom and FittingZoom give, kMaxZoom..kMaxCanvasZoom (kMaxZoom unless set).
  void SetZoomLimit(int limit);
  int ZoomLimit() const { return zoomLimit_; }
  // The largest zoom at which a picture of width x height fits the control, at least 1.
  int FittingZoom(int width, int height) const;
  void SetGrid(bool grid);
  void SetBackground(TBackground background, QColor colour = Qt::white);
  // The pointer's hot spot in picture pixels, shown as a small cross while the pointer test is
  // on or ShowHotSpot asks for it.
  void SetHotSpot(int x, int y);
  void ShowHotSpot(bool on);
  // While on, the pointer over the control is the picture, with the hot spot set.
  void SetPointerTest(bool on);
  bool PointerTest() const { return pointerTest_; }

  // The control as painted at the screen's device pixel ratio.
  QImage Rendering() const;
  // The picture's top-left corner on the control, in device pixels.
  int PictureLeft() const;
  int PictureTop() const;
  // The picture pixel under the point (x, y) of the control in its own pixels: the one
  // conversion of the device pixel ratio, the zoom and the picture's place for every handler.
  TPixelAt PixelAt(double x, double y) const;
  // While on, presses, moves (also with no button held) and releases go to the pointer events
  // below instead of the hot spot click, and the pointer is a cross.
  void SetDrawing(bool on);
  // While on, a picture larger than the control is shown from a place that can be moved
  // (ScrollTo, the wheel, with Shift sideways, a drag with the left button) instead of
  // centred; a new zoom keeps the point at the control's centre there.
  void SetScrollable(bool on);
  // Moves the view to (x, y) device pixels of the magnified picture, clamped to the range.
  void ScrollTo(int x, int y);
  TScrollState Scroll() const;
  // Paints the compositor wrote straight into the window's buffer (a new frame alone).
  int DirectPaints() const { return directPaints_; }

  TZoomEvent OnZoom;
  TPixelEvent OnHotSpotClick;
  TPointerEvent OnPointerDown;
  TPointerEvent OnPointerMove;
  TPointerEvent OnPointerUp;
  TNotifyEvent OnPointerLeave;
  TNotifyEvent OnResize;
  TNotifyEvent OnScroll;  // the wheel or a drag moved the view

 private:
  class View;
  void Changed();
  // Composes the whole control into `out`, an RGB32 image of its size in device pixels.
  void RenderInto(QImage& out) const;
  void UpdatePointer();
  int Cell() const;  // device pixels per picture pixel
  // The compositor, the one place that decides the control's pixels: writes the device pixels
  // of `area` (of the control) from `first` on, `stride` values per row.
  void Compose(std::uint32_t* first, qsizetype stride, const QRect& area) const;
  // Composes `area` (widget pixels) straight into the painter's image; false where the
  // painter's device or transform does not allow it.
  bool ComposeOnto(QPainter& painter, const QRect& area) const;

  View* view_;
  TPicture picture_;
  TPicture underlay_;
  int zoom_ = 1;
  bool grid_ = false;
  TBackground background_ = TBackground::Checkerboard;
  QColor colour_ = Qt::white;
  int hotX_ = 0, hotY_ = 0;
  bool showHotSpot_ = false;
  bool pointerTest_ = false;
  int zoomLimit_ = kMaxZoom;
  bool drawing_ = false;
  bool scrollable_ = false;
  int scrollX_ = 0, scrollY_ = 0;  // as asked for; clamped where used
  mutable int directPaints_ = 0;
};

}  // namespace kesmar
