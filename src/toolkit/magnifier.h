// TMagnifier: one small picture shown enlarged with square pixels, over a chosen
// background, with an optional pixel grid, a faint underlay (an onion skin) and a hot spot;
// as a live test the mouse pointer over it can be the picture itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
// How strongly the underlay shows through the picture, out of 256.
inline constexpr int kUnderlayWeight = 80;

// A wheel turn with Ctrl held: +1 or -1 notches (towards the user is -1).
using TZoomEvent = std::function<void(TComponent* sender, int notches)>;
// A picture pixel chosen by a click with Shift.
using TPixelEvent = std::function<void(TComponent* sender, int x, int y)>;

class TMagnifier : public TControl {
 public:
  TMagnifier(QWidget* parent, std::string name);

  // Shows `picture`; an empty one shows the background only.
  void SetPicture(TPicture picture);
  const TPicture& Picture() const { return picture_; }
  // Shown faintly through the picture (kUnderlayWeight); empty for none.
  void SetUnderlay(TPicture underlay);
  // Screen pixels per picture pixel, clamped to kMinZoom..kMaxZoom; on a high-density screen
  // each of them is the device pixel ratio's whole part in device pixels.
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  // The largest zoom at which a picture of width x height fits the control, at least 1.
  int FittingZoom(int width, int height) const;
  void SetGrid(bool grid);
  void SetBackground(TBackground background, QColor colour = Qt::white);
  // The pointer's hot spot in picture pixels, shown as a small cross while the pointer test is on.
  void SetHotSpot(int x, int y);
  // While on, the pointer over the control is the picture, with the hot spot set.
  void SetPointerTest(bool on);
  bool PointerTest() const { return pointerTest_; }

  // The control as painted at the screen's device pixel ratio.
  QImage Rendering() const;
  // The picture's top-left corner on the control, in device pixels.
  int PictureLeft() const;
  int PictureTop() const;

  TZoomEvent OnZoom;
  TPixelEvent OnHotSpotClick;
  TNotifyEvent OnResize;

 private:
  class View;
  void Changed();
  // Paints the control into `out`, an RGB32 image of its size in device pixels.
  void RenderInto(QImage& out) const;
  void UpdatePointer();
  int Cell() const;  // device pixels per picture pixel
  // True when Qt's own scaling of the picture gives exactly the rendering's pixels.
  bool PlainPicture() const;
  // The picture with its underlay mixed in, one pixel per picture pixel (PlainPicture only).
  QImage Composed() const;
  // Writes the plain picture's pixels within `area` (widget pixels) straight into the
  // painter's image; false where the painter's device or transform does not allow it.
  bool ScaleOnto(QPainter& painter, const QRect& area) const;

  View* view_;
  TPicture picture_;
  TPicture underlay_;
  int zoom_ = 1;
  bool grid_ = false;
  TBackground background_ = TBackground::Checkerboard;
  QColor colour_ = Qt::white;
  int hotX_ = 0, hotY_ = 0;
  bool pointerTest_ = false;
};

}  // namespace kesmar
