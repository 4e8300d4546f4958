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
  void InvalidatePicture() {
    pictureStale_ = true;
    // Painted at once: playback changes the picture on every tick, and a posted update
    // would cost one more turn of the event loop for each. A hidden view paints nothing
    // either way, and is painted whole when shown.
    repaint(PictureRect());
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
    // A new frame alone: Qt repeats its pixels straight onto the screen, one pass instead
    // of rendering and copying. It gives the same pixels where the ratio and the zoom are
    // whole and nothing is drawn over the frame.
    if (pictureStale_ && !stale_ && cached_.size() == DeviceSize() && PictureRect().contains(e->rect()) &&
        owner_->PlainPicture()) {
      if (!owner_->ScaleOnto(painter, e->rect())) painter.drawImage(PictureRect(), owner_->Composed());
      return;
    }
    painter.drawImage(0, 0, Cached());
  }
  void resizeEvent(QResizeEvent*) override {
    stale_ = true;
    Dispatch(owner_->OnResize, owner_);
  }
  void wheelEvent(QWheelEvent* e) override {
    if (!(e->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(e);
    wheel_ += e->angleDelta().y();
    const int notches = wheel_ / 120;
    wheel_ -= notches * 120;
    if (notches != 0) Dispatch(owner_->OnZoom, owner_, notches);
    e->accept();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !(e->modifiers() & Qt::ShiftModifier)) return QWidget::mousePressEvent(e);
    const double ratio = devicePixelRatioF();
    const int cell = owner_->Cell();
    const int x = int(std::floor((e->position().x() * ratio - owner_->PictureLeft()) / cell));
    const int y = int(std::floor((e->position().y() * ratio - owner_->PictureTop()) / cell));
    const TPicture& p = owner_->picture_;
    if (x >= 0 && y >= 0 && x < p.Width && y < p.Height) Dispatch(owner_->OnHotSpotClick, owner_, x, y);
    e->accept();
  }

 private:
  TMagnifier* owner_;
  QImage cached_;
  bool stale_ = true;          // all of cached_ is out of date
  bool pictureStale_ = false;  // the picture's area of cached_ is
  int wheel_ = 0;
};

TMagnifier::TMagnifier(QWidget* parent, std::string name)
    : TControl(std::move(name), new View(parent, this)), view_(static_cast<View*>(Widget())) {}

void TMagnifier::SetPicture(TPicture picture) {
  const bool sameSize = picture.Width == picture_.Width && picture.Height == picture_.Height;
  picture_ = std::move(picture);
  if (sameSize && !pointerTest_) {
    view_->InvalidatePicture();  // a new frame of the same size changes nothing beside it
  } else {
    Changed();
  }
  if (pointerTest_) UpdatePointer();
}

void TMagnifier::SetUnderlay(TPicture underlay) {
  if (underlay.Pixels.empty() && underlay_.Pixels.empty()) return;
  underlay_ = std::move(underlay);
  Changed();
}

void TMagnifier::SetZoom(int zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  Changed();
}

int TMagnifier::FittingZoom(int width, int height) const {
  if (width <= 0 || height <= 0) return kMinZoom;
  const QSize device = view_->DeviceSize();
  const int scale = WholeScale(view_->devicePixelRatioF());
  const int fit = std::min(device.width() / (width * scale), device.height() / (height * scale));
  return std::clamp(fit, kMinZoom, kMaxZoom);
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
  if (pointerTest_) {
    Changed();
    UpdatePointer();
  }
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

bool TMagnifier::PlainPicture() const {
  const double ratio = view_->devicePixelRatioF();
  if (Empty(picture_) || pointerTest_ || (grid_ && Cell() >= kFinestGrid) || ratio != WholeScale(ratio)) return false;
  const bool underlay = !Empty(underlay_);
  if (underlay && (underlay_.Width != picture_.Width || underlay_.Height != picture_.Height)) return false;
  for (std::size_t i = 0; i < picture_.Pixels.size(); ++i) {
    if ((picture_.Pixels[i] >> 24) != 0xFF || (underlay && (underlay_.Pixels[i] >> 24) != 0xFF)) return false;
  }
  return true;
}

QImage TMagnifier::Composed() const {
  QImage out(picture_.Width, picture_.Height, QImage::Format_RGB32);
  const bool underlay = !Empty(underlay_);
  for (int y = 0; y < picture_.Height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    const std::size_t at = std::size_t(y) * picture_.Width;
    for (int x = 0; x < picture_.Width; ++x) {
      row[x] =
          underlay ? Mix(picture_.Pixels[at + x], underlay_.Pixels[at + x], kUnderlayWeight) : picture_.Pixels[at + x];
    }
  }
  return out;
}

// Where the painter draws straight into a 32-bit image at a whole scale (the window's own
// buffer), the picture's rows are written there, each cell's first row once and copied down:
// one pass over the pixels instead of Qt's per-pixel scaling.
bool TMagnifier::ScaleOnto(QPainter& painter, const QRect& area) const {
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
  const int cell = Cell();
  const int originX = int(t.dx()) + PictureLeft(), originY = int(t.dy()) + PictureTop();
  // The area to write, in the image's pixels: the paint's area within the picture and the image.
  const QRect picture(originX, originY, picture_.Width * cell, picture_.Height * cell);
  const QRect target = t.mapRect(QRectF(area)).toAlignedRect().intersected(picture).intersected(image.rect());
  if (target.isEmpty()) return true;
  const bool underlay = !Empty(underlay_);
  std::uint32_t* previous = nullptr;
  int previousRow = -1;
  for (int y = target.top(); y <= target.bottom(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y)) + target.left();
    const int py = (y - originY) / cell;
    if (py == previousRow) {
      StreamCopy(row, previous, target.width());
      continue;
    }
    const std::size_t at = std::size_t(py) * picture_.Width;
    for (int x = target.left(); x <= target.right();) {
      const int px = (x - originX) / cell;
      const int end = std::min(target.right() + 1, originX + (px + 1) * cell);
      const std::uint32_t c = underlay ? Mix(picture_.Pixels[at + px], underlay_.Pixels[at + px], kUnderlayWeight)
                                       : picture_.Pixels[at + px];
      std::fill(row + (x - target.left()), row + (end - target.left()), c);
      x = end;
    }
    previous = row;
    previousRow = py;
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are in memory before Qt hands the buffer on
#endif
  return true;
}

int TMagnifier::Cell() const { return zoom_ * WholeScale(view_->devicePixelRatioF()); }

int TMagnifier::PictureLeft() const { return (view_->DeviceSize().width() - picture_.Width * Cell()) / 2; }
int TMagnifier::PictureTop() const { return (view_->DeviceSize().height() - picture_.Height * Cell()) / 2; }

QImage TMagnifier::Rendering() const {
  QImage out(view_->DeviceSize(), QImage::Format_RGB32);
  RenderInto(out);
  return out;
}

void TMagnifier::RenderInto(QImage& out) const {
  const double ratio = view_->devicePixelRatioF();
  out.setDevicePixelRatio(1);  // painted in device pixels
  const QSize size = out.size();
  const int width = size.width();
  const int cell = Cell(), left = PictureLeft(), top = PictureTop();
  auto rowOf = [&](int y) { return reinterpret_cast<std::uint32_t*>(out.scanLine(y)); };

  // The background; the checkerboard's squares are lined up with the picture's corner.
  const int square = kCheckSize * WholeScale(ratio);
  auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  std::vector<std::uint32_t> rows[2];
  for (int parity = 0; parity < 2; ++parity) {
    rows[parity].resize(std::size_t(width));
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = kOpaque;
      if (background_ == TBackground::White) v = 0xFFFFFFFFu;
      if (background_ == TBackground::Colour) {
        v = kOpaque | colour_.rgb();
      }
      if (background_ == TBackground::Checkerboard) {
        v = ((floorDiv(x - left, square) + parity) & 1) == 0 ? kCheckLight : kCheckDark;
      }
      rows[parity][std::size_t(x)] = v;
    }
  }
  // The background beside the picture; under it, the picture's rows below compose over it.
  const bool picture = !Empty(picture_);
  const int fromX = picture ? std::clamp(left, 0, width) : width;
  const int toX = picture ? std::clamp(left + picture_.Width * cell, fromX, width) : width;
  const int fromY = picture ? top : 0, toY = picture ? top + picture_.Height * cell : 0;
  for (int y = 0; y < size.height(); ++y) {
    const std::uint32_t* background = rows[floorDiv(y - top, square) & 1].data();
    if (y < fromY || y >= toY) {
      std::memcpy(rowOf(y), background, std::size_t(width) * 4);
    } else {
      std::memcpy(rowOf(y), background, std::size_t(fromX) * 4);
      std::memcpy(rowOf(y) + toX, background + toX, std::size_t(width - toX) * 4);
    }
  }

  if (picture) {
    const bool underlay = !Empty(underlay_) && underlay_.Width == picture_.Width && underlay_.Height == picture_.Height;
    const bool grid = grid_ && cell >= kFinestGrid;
    for (int py = 0; py < picture_.Height; ++py) {
      const std::uint32_t* pixels = picture_.Pixels.data() + std::size_t(py) * picture_.Width;
      const std::uint32_t* under = underlay ? underlay_.Pixels.data() + std::size_t(py) * picture_.Width : nullptr;
      bool opaque = true;  // then the background does not show, and a cell's rows are alike
      for (int px = 0; px < picture_.Width; ++px) {
        opaque = opaque && (pixels[px] >> 24) == 0xFF && (under == nullptr || (under[px] >> 24) == 0xFF);
      }
      const bool lineAbove = grid && py > 0;  // a grid line along the cell's first row
      for (int dy = 0; dy < cell; ++dy) {
        const int y = top + py * cell + dy;
        if (y < 0 || y >= size.height()) continue;
        std::uint32_t* row = rowOf(y);
        if (opaque && y > top + py * cell && !(lineAbove && dy == 1) && y - 1 >= 0 && fromX < toX) {
          std::memcpy(row + fromX, rowOf(y - 1) + fromX, std::size_t(toX - fromX) * 4);
          continue;
        }
        const std::uint32_t* background = rows[floorDiv(y - top, square) & 1].data();
        for (int x = fromX; x < toX; ++x) {
          const int px = (x - left) / cell;
          std::uint32_t colour = Over(pixels[px], background[x]);
          if (under != nullptr) colour = Mix(colour, Over(under[px], background[x]), kUnderlayWeight);
          if ((lineAbove && dy == 0) || (grid && px > 0 && (x - left) % cell == 0)) colour = GridOf(colour);
          row[x] = colour;
        }
      }
    }
  }

  if (pointerTest_ && !Empty(picture_)) {
    // The hot spot: a small white cross outlined in black over the middle of its pixel.
    const int scale = WholeScale(ratio);
    const int hx = std::min(hotX_, picture_.Width - 1), hy = std::min(hotY_, picture_.Height - 1);
    const int cx = left + hx * cell + cell / 2, cy = top + hy * cell + cell / 2;
    const int arm = cell / 2 + 3 * scale;
    QPainter painter(&out);
    painter.fillRect(cx - arm - scale, cy - scale, 2 * arm + 3 * scale, 3 * scale, Qt::black);
    painter.fillRect(cx - scale, cy - arm - scale, 3 * scale, 2 * arm + 3 * scale, Qt::black);
    painter.fillRect(cx - arm, cy, 2 * arm + scale, scale, Qt::white);
    painter.fillRect(cx, cy - arm, scale, 2 * arm + scale, Qt::white);
  }
  out.setDevicePixelRatio(ratio);
}

}  // namespace kesmar
