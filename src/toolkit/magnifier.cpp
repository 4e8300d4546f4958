#include "toolkit/magnifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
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
constexpr int kCheckSize = 8;  // screen pixels per checkerboard square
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
  void Invalidate() {
    cached_ = QImage();
    update();
  }
  const QImage& Cached() {
    const double ratio = devicePixelRatioF();
    if (cached_.isNull() || cached_.devicePixelRatio() != ratio || cached_.size() != DeviceSize()) {
      cached_ = owner_->Rendering();
    }
    return cached_;
  }
  QSize DeviceSize() const {
    const double ratio = devicePixelRatioF();
    return {std::max(1, int(std::lround(width() * ratio))), std::max(1, int(std::lround(height() * ratio)))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, Cached());
  }
  void resizeEvent(QResizeEvent*) override {
    cached_ = QImage();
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
  int wheel_ = 0;
};

TMagnifier::TMagnifier(QWidget* parent, std::string name)
    : TControl(std::move(name), new View(parent, this)), view_(static_cast<View*>(Widget())) {}

void TMagnifier::SetPicture(TPicture picture) {
  picture_ = std::move(picture);
  Changed();
  if (pointerTest_) UpdatePointer();
}

void TMagnifier::SetUnderlay(TPicture underlay) {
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

void TMagnifier::SetBackground(TBackground background, TColor colour) {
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

int TMagnifier::Cell() const { return zoom_ * WholeScale(view_->devicePixelRatioF()); }

int TMagnifier::PictureLeft() const { return (view_->DeviceSize().width() - picture_.Width * Cell()) / 2; }
int TMagnifier::PictureTop() const { return (view_->DeviceSize().height() - picture_.Height * Cell()) / 2; }

QImage TMagnifier::Rendering() const {
  const double ratio = view_->devicePixelRatioF();
  const QSize size = view_->DeviceSize();
  const int width = size.width();
  QImage out(size, QImage::Format_RGB32);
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
        v = kOpaque | ((colour_ & 0xFFu) << 16) | (colour_ & 0xFF00u) | ((colour_ >> 16) & 0xFFu);
      }
      if (background_ == TBackground::Checkerboard) {
        v = ((floorDiv(x - left, square) + parity) & 1) == 0 ? kCheckLight : kCheckDark;
      }
      rows[parity][std::size_t(x)] = v;
    }
  }
  for (int y = 0; y < size.height(); ++y) {
    std::memcpy(rowOf(y), rows[floorDiv(y - top, square) & 1].data(), std::size_t(width) * 4);
  }

  if (!Empty(picture_)) {
    const bool underlay = !Empty(underlay_) && underlay_.Width == picture_.Width && underlay_.Height == picture_.Height;
    const bool grid = grid_ && cell >= kFinestGrid;
    const int fromX = std::max(0, left), toX = std::min(width, left + picture_.Width * cell);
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
        for (int x = fromX; x < toX; ++x) {
          const int px = (x - left) / cell;
          std::uint32_t colour = Over(pixels[px], row[x]);
          if (under != nullptr) colour = Mix(colour, Over(under[px], row[x]), kUnderlayWeight);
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
  return out;
}

}  // namespace kesmar
