#include "toolkit/magnifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>
#include <QWidget>

#include "toolkit/device_scale.h"
#include "toolkit/dispatch.h"

namespace kesmar {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kCheckLight = 0xFFFFFFFFu, kCheckDark = 0xFFCCCCCCu;
constexpr int kCheckSize = 8;   // screen pixels per checkerboard square
constexpr int kFinestGrid = 4;  // device pixels per picture pixel below which no grid is drawn

// `top` with alpha over the opaque `below`.
std::uint32_t Over(std::uint32_t top, std::uint32_t below) {
  const std::uint32_t a = top >> 24;
  if (a == 0xFF) return top;
  std::uint32_t out = kOpaque;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t t = (top >> shift) & 0xFF, b = (below >> shift) & 0xFF;
    out |= ((t * a + b * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// `weight`/256 of `b` into `a`, both opaque.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int weight) {
  std::uint32_t out = kOpaque;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    out |= ((x * std::uint32_t(256 - weight) + y * std::uint32_t(weight) + 128) >> 8) << shift;
  }
  return out;
}

// Halfway to grey: a grid line that shows on dark and light pixels alike.
std::uint32_t GridOf(std::uint32_t p) { return kOpaque | (((p & 0xFEFEFEu) >> 1) + 0x404040u); }

// Copies `count` pixels with stores that pass the caches where the processor has them: the
// display server reads the window's buffer after every frame, and plain stores would first
// fetch back each line it read (measured: most of a 16 x frame's cost).
void StreamCopy(std::uint32_t* to, const std::uint32_t* from, int count) {
#if defined(__SSE2__)
  int i = 0;
  for (; i < count && (reinterpret_cast<std::uintptr_t>(to + i) & 15) != 0; ++i) to[i] = from[i];
  for (; i + 4 <= count; i += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
  for (; i < count; ++i) to[i] = from[i];
#else
  std::memcpy(to, from, std::size_t(count) * 4);
#endif
}

QImage ImageOf(const TPicture& picture) {
  QImage image(picture.Width, picture.Height, QImage::Format_ARGB32);
  for (int y = 0; y < picture.Height; ++y) {
    std::memcpy(image.scanLine(y), picture.Pixels.data() + std::size_t(y) * picture.Width,
                std::size_t(picture.Width) * 4);
  }
  return image;
}

bool Empty(const TPicture& p) {
  return p.Width <= 0 || p.Height <= 0 || p.Pixels.size() != std::size_t(p.Width) * std::size_t(p.Height);
}

}  // namespace

class TMagnifier::View : public QWidget {
 public:
  View(QWidget* parent, TMagnifier* owner) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
  }
  // Everything is to be drawn again.
  void Invalidate() {
    stale_ = true;
    update();
  }
  // Only the picture changed, not its size: the screen is updated over it alone.
  void InvalidatePicture() { InvalidatePicture(PictureRect()); }
  void InvalidatePicture(const QRect& area) {
    pictureStale_ = true;
    // Painted at once: playback changes the picture on every tick, and a posted update
    // would cost one more turn of the event loop for each. A hidden view paints nothing
    // either way, and is painted whole when shown.
    repaint(area);
  }
  // The rendering, made again into the same buffer when something changed.
  const QImage& Cached() {
    const double ratio = devicePixelRatioF();
    if (cached_.devicePixelRatio() != ratio || cached_.size() != DeviceSize()) {
      cached_ = QImage(DeviceSize(), QImage::Format_RGB32);
      stale_ = true;
    }
    if (stale_ || pictureStale_) owner_->RenderInto(cached_);
    stale_ = pictureStale_ = false;
    return cached_;
  }
  // The picture's area in the widget's own pixels.
  QRect PictureRect() const {
    const double ratio = devicePixelRatioF();
    const TPicture& p = owner_->picture_;
    const int cell = owner_->Cell();
    return QRectF(owner_->PictureLeft() / ratio, owner_->PictureTop() / ratio, p.Width * cell / ratio,
                  p.Height * cell / ratio)
        .toAlignedRect();
  }
  QSize DeviceSize() const {
    const double ratio = devicePixelRatioF();
    return {std::max(1, int(std::lround(width() * ratio))), std::max(1, int(std::lround(height() * ratio)))};
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter painter(this);
    // A new frame alone: the compositor writes its area straight into the window's buffer,
    // one pass instead of composing into the cache and copying. The cache stays stale.
    if (pictureStale_ && !stale_ && cached_.size() == DeviceSize() && PictureRect().contains(e->rect()) &&
        owner_->ComposeOnto(painter, e->rect())) {
      return;
    }
    painter.drawImage(0, 0, Cached());
  }
  void resizeEvent(QResizeEvent*) override {
    stale_ = true;
    Dispatch(owner_->OnResize, owner_);
  }
  void wheelEvent(QWheelEvent* e) override {
    if (!(e->modifiers() & Qt::ControlModifier)) return Scroll(e);
    wheel_ += e->angleDelta().y();
    const int notches = wheel_ / 120;
    wheel_ -= notches * 120;
    if (notches != 0) Dispatch(owner_->OnZoom, owner_, notches);
    e->accept();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (owner_->drawing_) return Pointer(owner_->OnPointerDown, e, e->button());
    const TScrollState scroll = owner_->Scroll();
    if (owner_->scrollable_ && e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier) &&
        (scroll.MaxX > 0 || scroll.MaxY > 0)) {
      dragging_ = true;
      dragFrom_ = e->position();
      dragScroll_ = QPoint(scroll.X, scroll.Y);
      if (!owner_->pointerTest_) setCursor(Qt::ClosedHandCursor);
      return e->accept();
    }
    if (e->button() != Qt::LeftButton || !(e->modifiers() & Qt::ShiftModifier)) return QWidget::mousePressEvent(e);
    const TPixelAt at = owner_->PixelAt(e->position().x(), e->position().y());
    if (at.Inside) Dispatch(owner_->OnHotSpotClick, owner_, at.X, at.Y);
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (dragging_ && !owner_->drawing_) {
      // The picture follows the pointer.
      const QPointF moved = (e->position() - dragFrom_) * devicePixelRatioF();
      owner_->ScrollTo(dragScroll_.x() - int(std::lround(moved.x())), dragScroll_.y() - int(std::lround(moved.y())));
      Dispatch(owner_->OnScroll, owner_);
      return e->accept();
    }
    if (!owner_->drawing_) return QWidget::mouseMoveEvent(e);
    Pointer(owner_->OnPointerMove, e, Qt::NoButton);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (dragging_ && e->button() == Qt::LeftButton) {
      dragging_ = false;
      if (!owner_->pointerTest_) unsetCursor();
      return e->accept();
    }
    if (!owner_->drawing_) return QWidget::mouseReleaseEvent(e);
    Pointer(owner_->OnPointerUp, e, e->button());
  }
  void leaveEvent(QEvent* e) override {
    if (owner_->drawing_) Dispatch(owner_->OnPointerLeave, owner_);
    QWidget::leaveEvent(e);
  }

 private:
  // A turn of the wheel without Ctrl: three picture pixels a notch, down (with Shift or a
  // sideways wheel: right) for a turn towards the user.
  void Scroll(QWheelEvent* e) {
    const TScrollState scroll = owner_->Scroll();
    if (!owner_->scrollable_ || (scroll.MaxX == 0 && scroll.MaxY == 0)) return QWidget::wheelEvent(e);
    QPoint delta = e->angleDelta();
    if (e->modifiers() & Qt::ShiftModifier) delta = QPoint(delta.y() != 0 ? delta.y() : delta.x(), 0);
    const int pixels = 3 * scroll.Step;
    owner_->ScrollTo(scroll.X - delta.x() * pixels / 120, scroll.Y - delta.y() * pixels / 120);
    Dispatch(owner_->OnScroll, owner_);
    e->accept();
  }
  void Pointer(const TPointerEvent& handler, QMouseEvent* e, Qt::MouseButton button) {
    const TPixelAt at = owner_->PixelAt(e->position().x(), e->position().y());
    Dispatch(handler, owner_, button, e->modifiers(), at.X, at.Y);
    e->accept();
  }

  TMagnifier* owner_;
  QImage cached_;
  bool stale_ = true;          // all of cached_ is out of date
  bool pictureStale_ = false;  // the picture's area of cached_ is
  int wheel_ = 0;
  bool dragging_ = false;  // the left button moves the view
  QPointF dragFrom_;
  QPoint dragScroll_;
};

TMagnifier::TMagnifier(QWidget* parent, std::string name)
    : TControl(std::move(name), new View(parent, this)), view_(static_cast<View*>(Widget())) {}

void TMagnifier::SetPicture(TPicture picture) {
  const bool sameSize = picture.Width == picture_.Width && picture.Height == picture_.Height;
  picture_ = std::move(picture);
  if (!sameSize && scrollable_) {
    // A picture of another size is shown from its middle first.
    const TScrollState s = Scroll();
    ScrollTo(s.MaxX / 2, s.MaxY / 2);
  }
  if (sameSize && !pointerTest_) {
    view_->InvalidatePicture();  // a new frame of the same size changes nothing beside it
  } else {
    Changed();
  }
  if (pointerTest_) UpdatePointer();
}

void TMagnifier::SetPicture(TPicture picture, int left, int top, int right, int bottom) {
  const bool sameSize = picture.Width == picture_.Width && picture.Height == picture_.Height;
  if (!sameSize || pointerTest_) return SetPicture(std::move(picture));
  picture_ = std::move(picture);
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, picture_.Width - 1), bottom = std::min(bottom, picture_.Height - 1);
  if (left > right || top > bottom) return;
  const double ratio = view_->devicePixelRatioF();
  const int cell = Cell();
  // Whole widget pixels around the cells, within the picture's area.
  const QRect cells = QRectF((PictureLeft() + left * cell) / ratio, (PictureTop() + top * cell) / ratio,
                             (right - left + 1) * cell / ratio, (bottom - top + 1) * cell / ratio)
                          .toAlignedRect();
  view_->InvalidatePicture(cells.intersected(view_->PictureRect()));
}

void TMagnifier::SetUnderlay(TPicture underlay) {
  if (underlay.Pixels.empty() && underlay_.Pixels.empty()) return;
  underlay_ = std::move(underlay);
  Changed();
}

void TMagnifier::SetZoom(int zoom) {
  zoom = std::clamp(zoom, kMinZoom, zoomLimit_);
  if (zoom == zoom_) return;
  // The picture's point at the centre, in picture pixels, stays there.
  const QSize device = view_->DeviceSize();
  const double centreX = (device.width() / 2.0 - PictureLeft()) / Cell();
  const double centreY = (device.height() / 2.0 - PictureTop()) / Cell();
  zoom_ = zoom;
  if (scrollable_) {
    ScrollTo(int(std::lround(centreX * Cell() - device.width() / 2.0)),
             int(std::lround(centreY * Cell() - device.height() / 2.0)));
  }
  Changed();
}

void TMagnifier::SetScrollable(bool on) {
  if (on == scrollable_) return;
  scrollable_ = on;
  if (on) {
    // From where the centred picture was.
    ScrollTo(-PictureLeft(), -PictureTop());
  }
  Changed();
}

void TMagnifier::ScrollTo(int x, int y) {
  const TScrollState before = Scroll();
  scrollX_ = x;
  scrollY_ = y;
  const TScrollState now = Scroll();
  scrollX_ = now.X;  // kept within the range, so that a later move starts from what is shown
  scrollY_ = now.Y;
  if (now.X != before.X || now.Y != before.Y) Changed();
}

TScrollState TMagnifier::Scroll() const {
  const QSize device = view_->DeviceSize();
  TScrollState s;
  s.Step = Cell();
  s.PageX = device.width();
  s.PageY = device.height();
  if (!scrollable_) return s;
  s.MaxX = std::max(0, picture_.Width * s.Step - device.width());
  s.MaxY = std::max(0, picture_.Height * s.Step - device.height());
  s.X = std::clamp(scrollX_, 0, s.MaxX);
  s.Y = std::clamp(scrollY_, 0, s.MaxY);
  return s;
}

int TMagnifier::FittingZoom(int width, int height) const {
  if (width <= 0 || height <= 0) return kMinZoom;
  const QSize device = view_->DeviceSize();
  const int scale = WholeScale(view_->devicePixelRatioF());
  const int fit = std::min(device.width() / (width * scale), device.height() / (height * scale));
  return std::clamp(fit, kMinZoom, zoomLimit_);
}

void TMagnifier::SetZoomLimit(int limit) {
  zoomLimit_ = std::clamp(limit, kMaxZoom, kMaxCanvasZoom);
  SetZoom(zoom_);
}

TPixelAt TMagnifier::PixelAt(double x, double y) const {
  const double ratio = view_->devicePixelRatioF();
  const int cell = Cell();
  TPixelAt at;
  at.X = int(std::floor((x * ratio - PictureLeft()) / cell));
  at.Y = int(std::floor((y * ratio - PictureTop()) / cell));
  at.Inside = at.X >= 0 && at.Y >= 0 && at.X < picture_.Width && at.Y < picture_.Height;
  return at;
}

void TMagnifier::SetDrawing(bool on) {
  drawing_ = on;
  view_->setMouseTracking(on);
  if (on) {
    view_->setCursor(Qt::CrossCursor);
  } else {
    view_->unsetCursor();
  }
}

void TMagnifier::SetGrid(bool grid) {
  if (grid == grid_) return;
  grid_ = grid;
  Changed();
}

void TMagnifier::SetBackground(TBackground background, QColor colour) {
  background_ = background;
  colour_ = colour;
  Changed();
}

void TMagnifier::SetHotSpot(int x, int y) {
  hotX_ = std::max(0, x);
  hotY_ = std::max(0, y);
  if (showHotSpot_) Changed();
  if (pointerTest_) {
    Changed();
    UpdatePointer();
  }
}

void TMagnifier::ShowHotSpot(bool on) {
  if (on == showHotSpot_) return;
  showHotSpot_ = on;
  Changed();
}

void TMagnifier::SetPointerTest(bool on) {
  if (on == pointerTest_) return;
  pointerTest_ = on;
  Changed();
  UpdatePointer();
}

void TMagnifier::Changed() { view_->Invalidate(); }

// The widget's cursor is the pointer while it is over the widget; Qt puts the normal one
// back when the pointer leaves.
void TMagnifier::UpdatePointer() {
  if (!pointerTest_ || Empty(picture_)) {
    view_->unsetCursor();
    return;
  }
  const int x = std::min(hotX_, picture_.Width - 1), y = std::min(hotY_, picture_.Height - 1);
  view_->setCursor(QCursor(QPixmap::fromImage(ImageOf(picture_)), x, y));
}

// Where the painter draws straight into a 32-bit image (the window's own buffer) with the
// control's device pixels on whole pixels of it, the compositor writes `area` there.
bool TMagnifier::ComposeOnto(QPainter& painter, const QRect& area) const {
  // The engine's device, not the painter's: a widget paints into its window's buffer.
  QPaintDevice* device = painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  auto& image = *static_cast<QImage*>(device);
  const QTransform t = painter.deviceTransform();
  const double ratio = view_->devicePixelRatioF();
  // Opaque pixels read the same in both formats.
  const bool format = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
  if (!format || t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio ||
      t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) {
    return false;
  }
  const QPoint offset(int(t.dx()), int(t.dy()));
  QRectF logical(area);
  if (painter.hasClipping()) logical = logical.intersected(painter.clipBoundingRect());
  // The area in the control's device pixels, as a rendering covers it.
  const QRect control =
      QRectF(logical.x() * ratio, logical.y() * ratio, logical.width() * ratio, logical.height() * ratio)
          .toAlignedRect()
          .intersected(QRect(QPoint(), view_->DeviceSize()))
          .intersected(image.rect().translated(-offset));
  if (control.isEmpty()) return true;
  const auto stride = image.bytesPerLine() / 4;
  auto* first =
      reinterpret_cast<std::uint32_t*>(image.scanLine(control.top() + offset.y())) + control.left() + offset.x();
  Compose(first, stride, control);
  ++directPaints_;
  return true;
}

int TMagnifier::Cell() const { return zoom_ * WholeScale(view_->devicePixelRatioF()); }

// Centred, or where the view was moved to on an axis where the picture is the larger.
int TMagnifier::PictureLeft() const {
  const TScrollState s = Scroll();
  return s.MaxX > 0 ? -s.X : (view_->DeviceSize().width() - picture_.Width * Cell()) / 2;
}
int TMagnifier::PictureTop() const {
  const TScrollState s = Scroll();
  return s.MaxY > 0 ? -s.Y : (view_->DeviceSize().height() - picture_.Height * Cell()) / 2;
}

QImage TMagnifier::Rendering() const {
  QImage out(view_->DeviceSize(), QImage::Format_RGB32);
  RenderInto(out);
  return out;
}

void TMagnifier::RenderInto(QImage& out) const {
  out.setDevicePixelRatio(1);  // painted in device pixels
  Compose(reinterpret_cast<std::uint32_t*>(out.bits()), out.bytesPerLine() / 4, out.rect());
  out.setDevicePixelRatio(view_->devicePixelRatioF());
}

void TMagnifier::Compose(std::uint32_t* first, qsizetype stride, const QRect& area) const {
  const int scale = WholeScale(view_->devicePixelRatioF());
  const int cell = Cell(), left = PictureLeft(), top = PictureTop();
  const int areaLeft = area.left(), areaRight = area.left() + area.width();
  const int areaTop = area.top(), areaBottom = area.top() + area.height();
  const std::size_t width = std::size_t(area.width());
  auto rowOf = [&](int y) { return first + qsizetype(y - areaTop) * stride; };  // at column areaLeft

  // The background; the checkerboard's squares are lined up with the picture's corner.
  const int square = kCheckSize * scale;
  auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  std::uint32_t plain = kOpaque;
  if (background_ == TBackground::White) plain = 0xFFFFFFFFu;
  if (background_ == TBackground::Colour) plain = kOpaque | colour_.rgb();
  std::vector<std::uint32_t> rows[2];
  for (int parity = 0; parity < 2; ++parity) {
    rows[parity].resize(width);
    for (int x = areaLeft; x < areaRight; ++x) {
      std::uint32_t v = plain;
      if (background_ == TBackground::Checkerboard) {
        v = ((floorDiv(x - left, square) + parity) & 1) == 0 ? kCheckLight : kCheckDark;
      }
      rows[parity][std::size_t(x - areaLeft)] = v;
    }
  }
  auto backgroundOf = [&](int y) { return rows[floorDiv(y - top, square) & 1].data(); };
  // The background beside the picture; under it, the picture's rows below compose over it.
  const bool picture = !Empty(picture_);
  const int fromX = picture ? std::clamp(left, areaLeft, areaRight) : areaRight;
  const int toX = picture ? std::clamp(left + picture_.Width * cell, fromX, areaRight) : areaRight;
  const int fromY = picture ? top : 0, toY = picture ? top + picture_.Height * cell : 0;
  for (int y = areaTop; y < areaBottom; ++y) {
    const std::uint32_t* background = backgroundOf(y);
    if (y < fromY || y >= toY) {
      std::memcpy(rowOf(y), background, width * 4);
    } else {
      std::memcpy(rowOf(y), background, std::size_t(fromX - areaLeft) * 4);
      std::memcpy(rowOf(y) + (toX - areaLeft), background + (toX - areaLeft), std::size_t(areaRight - toX) * 4);
    }
  }

  if (picture && fromX < toX) {
    const bool underlay = !Empty(underlay_) && underlay_.Width == picture_.Width && underlay_.Height == picture_.Height;
    const bool grid = grid_ && cell >= kFinestGrid;
    const int firstRow = std::max(0, floorDiv(areaTop - top, cell));
    const int lastRow = std::min(picture_.Height - 1, floorDiv(areaBottom - 1 - top, cell));
    for (int py = firstRow; py <= lastRow; ++py) {
      const std::uint32_t* pixels = picture_.Pixels.data() + std::size_t(py) * picture_.Width;
      const std::uint32_t* under = underlay ? underlay_.Pixels.data() + std::size_t(py) * picture_.Width : nullptr;
      bool opaque = true;  // then the background does not show, and a cell's rows are alike
      for (int px = 0; px < picture_.Width; ++px) {
        opaque = opaque && (pixels[px] >> 24) == 0xFF && (under == nullptr || (under[px] >> 24) == 0xFF);
      }
      const bool lineAbove = grid && py > 0;  // a grid line along the cell's first row
      // The cell row's first row composed off the grid line, which the others copy. Copied from
      // that row, not the one just above: a streamed row is no longer in the caches.
      const std::uint32_t* model = nullptr;
      for (int dy = 0; dy < cell; ++dy) {
        const int y = top + py * cell + dy;
        if (y < areaTop || y >= areaBottom) continue;
        std::uint32_t* row = rowOf(y) - areaLeft;  // indexed by the control's columns
        if (opaque && model != nullptr) {
          StreamCopy(row + fromX, model + fromX, toX - fromX);
          continue;
        }
        const std::uint32_t* background = backgroundOf(y) - areaLeft;
        const bool lineHere = lineAbove && dy == 0;
        if (!lineHere) model = row;
        for (int px = (fromX - left) / cell, last = (toX - 1 - left) / cell; px <= last; ++px) {
          const int cellLeft = left + px * cell;
          const int from = std::max(fromX, cellLeft), to = std::min(toX, cellLeft + cell);
          const bool lineLeft = grid && px > 0 && from == cellLeft;  // a grid line along the cell's first column
          if ((pixels[px] >> 24) == 0xFF && (under == nullptr || (under[px] >> 24) == 0xFF)) {
            // An opaque cell is one colour: computed once, not for each device pixel.
            std::uint32_t colour = under != nullptr ? Mix(pixels[px], under[px], kUnderlayWeight) : pixels[px];
            if (lineHere) colour = GridOf(colour);
            std::fill(row + from, row + to, colour);
            if (lineLeft && !lineHere) row[from] = GridOf(colour);
            continue;
          }
          for (int x = from; x < to; ++x) {
            std::uint32_t colour = Over(pixels[px], background[x]);
            if (under != nullptr) colour = Mix(colour, Over(under[px], background[x]), kUnderlayWeight);
            if (lineHere || (lineLeft && x == from)) colour = GridOf(colour);
            row[x] = colour;
          }
        }
      }
    }
  }

  if ((pointerTest_ || showHotSpot_) && picture) {
    // The hot spot: a small white cross outlined in black over the middle of its pixel.
    const int hx = std::min(hotX_, picture_.Width - 1), hy = std::min(hotY_, picture_.Height - 1);
    const int cx = left + hx * cell + cell / 2, cy = top + hy * cell + cell / 2;
    const int arm = cell / 2 + 3 * scale;
    auto fill = [&](QRect r, std::uint32_t v) {
      r = r.intersected(area);
      for (int y = r.top(); y <= r.bottom(); ++y) std::fill_n(rowOf(y) + (r.left() - areaLeft), r.width(), v);
    };
    fill(QRect(cx - arm - scale, cy - scale, 2 * arm + 3 * scale, 3 * scale), kOpaque);
    fill(QRect(cx - scale, cy - arm - scale, 3 * scale, 2 * arm + 3 * scale), kOpaque);
    fill(QRect(cx - arm, cy, 2 * arm + scale, scale), 0xFFFFFFFFu);
    fill(QRect(cx, cy - arm, scale, 2 * arm + scale), 0xFFFFFFFFu);
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are in memory before Qt hands the buffer on
#endif
}

}  // namespace kesmar
