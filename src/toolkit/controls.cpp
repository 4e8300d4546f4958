#include "toolkit/controls.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QWidget>

#include "toolkit/device_scale.h"
#include "toolkit/dispatch.h"
#include "toolkit/qt_text.h"

namespace kesmar {

namespace {

// Menu shortcuts win over the edit's own keys (Alt+Backspace would otherwise be undo, and
// Ctrl+Z the edit's own undo of typing), but for the clipboard's.
class Edit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  bool takesEnter = false;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    QLineEdit::keyPressEvent(e);
    // QLineEdit passes Enter on to the window after returnPressed; kept, it clicks nothing.
    if (enter && takesEnter) e->accept();
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(e);
      // The clipboard's keys and select-all stay the text's own: they act on frames elsewhere.
      for (const auto standard :
           {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll}) {
        if (key->matches(standard)) return QLineEdit::event(e);
      }
      const QKeySequence pressed(key->keyCombination());
      for (const QAction* action : window()->findChildren<QAction*>()) {
        if (action->shortcuts().contains(pressed)) {
          e->ignore();
          return true;
        }
      }
    }
    return QLineEdit::event(e);
  }
};

}  // namespace

// --- TControl

void TControl::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, width, height);
  Resized();
}
void TControl::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
bool TControl::Enabled() const { return widget_->isEnabled(); }
int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }
void TControl::SetFont(const QFont& font) {
  widget_->setFont(font);
  Resized();
}

void TControl::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }
void TControl::PaintNow() { widget_->repaint(); }

// --- TButton

TButton::TButton(QWidget* parent, std::string name)
    : TControl(std::move(name), new QPushButton(parent)), button_(static_cast<QPushButton*>(Widget())) {
  // Enter on a focused button clicks that button, also outside a dialog.
  button_->setAutoDefault(true);
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { Dispatch(OnClick, this); });
}

void TButton::SetCaption(const std::string& caption) {
  button_->setText(ToQt(caption));
  FitCaption();
}

// The designed sizes assume a narrow face; where the font at hand is wider, it is
// narrowed a little so that the whole caption stays readable.
void TButton::FitCaption() {
  if (button_->width() <= 0 || button_->sizeHint().width() <= button_->width()) return;
  QFont font = button_->font();
  for (int stretch = 95; stretch >= 75; stretch -= 5) {
    font.setStretch(stretch);
    button_->setFont(font);
    if (button_->sizeHint().width() <= button_->width()) return;
  }
}
std::string TButton::Caption() const { return FromQt(button_->text()); }
void TButton::SetDefault(bool isDefault) { button_->setDefault(isDefault); }
bool TButton::Default() const { return button_->isDefault(); }
void TButton::Click() { button_->click(); }

void TButton::Resized() { FitCaption(); }

// --- TLabel

TLabel::TLabel(QWidget* parent, std::string name)
    : TControl(std::move(name), new QLabel(parent)), label_(static_cast<QLabel*>(Widget())) {
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const std::string& caption) {
  label_->setText(ToQt(caption));
  label_->resize(label_->sizeHint());
}
std::string TLabel::Caption() const { return FromQt(label_->text()); }

// --- TLabeledEdit

TLabeledEdit::TLabeledEdit(QWidget* parent, std::string name)
    : TControl(name, new Edit(parent)),
      edit_(static_cast<QLineEdit*>(Widget())),
      label_(std::make_unique<TLabel>(parent, name + "SubLabel")) {
  QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] { Dispatch(OnChange, this); });
  QObject::connect(edit_, &QLineEdit::editingFinished, edit_, [this] { Dispatch(OnEditingFinished, this); });
}

std::string TLabeledEdit::Fitted(const std::string& text) const { return FromQt(ToQt(text).left(edit_->maxLength())); }

void TLabeledEdit::SetTakesEnter(bool takes) { static_cast<Edit*>(edit_)->takesEnter = takes; }

void TLabeledEdit::SetText(const std::string& text) { edit_->setText(ToQt(text)); }
std::string TLabeledEdit::Text() const { return FromQt(edit_->text()); }
void TLabeledEdit::SetMaxLength(int length) { edit_->setMaxLength(length > 0 ? length : 32767); }

void TLabeledEdit::PlaceLabel() {
  QWidget* label = label_->Widget();
  label->resize(label->sizeHint());
  label->move(edit_->x(), edit_->y() - label->height() - 3);
}

// --- TTrackBar

namespace {
// The wheel moves by one step a notch (a page with Ctrl), not by the system's lines a notch;
// PageDown goes on towards the end, as on the band (Qt's horizontal slider goes back).
class Slider : public QSlider {
 public:
  using QSlider::QSlider;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_PageDown || e->key() == Qt::Key_PageUp) {
      triggerAction(e->key() == Qt::Key_PageDown ? SliderPageStepAdd : SliderPageStepSub);
      e->accept();
      return;
    }
    QSlider::keyPressEvent(e);
  }
  void wheelEvent(QWheelEvent* e) override {
    wheel_ += e->angleDelta().y() + e->angleDelta().x();
    const int notches = wheel_ / QWheelEvent::DefaultDeltasPerStep;
    wheel_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    const int step = (e->modifiers() & Qt::ControlModifier) ? pageStep() : singleStep();
    // Away from the user is towards the end, as a scroll bar would go down the list.
    if (notches != 0) setValue(value() - notches * step * (invertedControls() ? -1 : 1));
    e->accept();
  }

 private:
  int wheel_ = 0;
};
}  // namespace

TTrackBar::TTrackBar(QWidget* parent, std::string name)
    : TControl(std::move(name), new Slider(Qt::Horizontal, parent)), slider_(static_cast<QSlider*>(Widget())) {
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setTickInterval(1);
  slider_->setSingleStep(1);
  slider_->setPageStep(2);
  slider_->setTracking(true);  // every step of a drag reports a value, not only the release
  Mirror();
  // The user moved the slider: a handler's exception ends here, not in Qt's slider code.
  QObject::connect(slider_, &QSlider::valueChanged, slider_,
                   [this](int value) { Dispatch([this, value] { Changed(range_.SetPosition(value)); }); });
}

void TTrackBar::SetMin(std::int32_t value) { Changed(range_.SetMin(value)); }
void TTrackBar::SetMax(std::int32_t value) { Changed(range_.SetMax(value)); }
void TTrackBar::SetPosition(std::int32_t value) { Changed(range_.SetPosition(value)); }
void TTrackBar::Follow(const TrackRange& range) {
  range_ = range;
  Mirror();
}

void TTrackBar::SetPageSize(int size) { slider_->setPageStep(std::max(size, 1)); }

void TTrackBar::SetFrequency(int frequency) {
  frequency_ = std::max(frequency, 1);
  PlaceTicks();
}

int TTrackBar::TickInterval() const { return slider_->tickInterval(); }

void TTrackBar::Resized() { PlaceTicks(); }

// A tick per step at 10,000 steps would blacken the groove and cost a long paint: the
// interval grows to the smallest multiple of Frequency that keeps ticks 4 pixels apart.
void TTrackBar::PlaceTicks() {
  constexpr std::int64_t kTickSpacing = 4;
  QStyleOptionSlider opt;
  opt.initFrom(slider_);
  opt.orientation = slider_->orientation();
  opt.minimum = slider_->minimum();
  opt.maximum = slider_->maximum();
  opt.tickPosition = slider_->tickPosition();
  const QRect groove = slider_->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider_);
  const QRect handle = slider_->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider_);
  const std::int64_t span = std::max<std::int64_t>(groove.width() - handle.width(), 1);
  const std::int64_t steps = std::int64_t{range_.Max()} - range_.Min();
  const std::int64_t most = std::max<std::int64_t>(span / kTickSpacing, 1);  // ticks the groove holds
  std::int64_t interval = frequency_;
  if (steps / interval > most) interval = ((steps + most - 1) / most + frequency_ - 1) / frequency_ * frequency_;
  slider_->setTickInterval(static_cast<int>(std::min<std::int64_t>(interval, INT32_MAX)));
}

// Called by the setters too: there a handler's exception goes on to the command that set.
void TTrackBar::Changed(bool moved) {
  Mirror();
  if (moved && OnChange) OnChange(this);
}

// The slider shows the rules' state; its own range adjustments never feed back.
void TTrackBar::Mirror() {
  const QSignalBlocker block(slider_);
  const bool rangeMoved = slider_->minimum() != range_.Min() || slider_->maximum() != range_.Max();
  slider_->setRange(range_.Min(), range_.Max());
  slider_->setValue(range_.Position());
  if (rangeMoved) PlaceTicks();
}

// --- TImage

class TImage::View : public QWidget {
 public:
  View(QWidget* parent, TImage* owner) : QWidget(parent), owner_(owner) { setAttribute(Qt::WA_OpaquePaintEvent); }
  QImage surface;

 protected:
  // Each surface pixel covers WholeScale device pixels, the surface centred on the control;
  // where the ratio has a fraction, a white margin takes the rest.
  void paintEvent(QPaintEvent*) override {
    if (surface.isNull()) return;
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    const int scale = WholeScale(ratio);
    if (scale == ratio) {
      painter.drawImage(0, 0, surface);  // a whole ratio: Qt's own scaling repeats pixels
      return;
    }
    painter.fillRect(rect(), Qt::white);
    QImage shown = surface.scaled(surface.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    shown.setDevicePixelRatio(ratio);
    const QPoint origin = Origin();
    painter.drawImage(QPointF(origin.x() / ratio, origin.y() / ratio), shown);
  }
  // The surface's top-left corner in device pixels.
  QPoint Origin() const {
    const double ratio = devicePixelRatioF();
    const int scale = WholeScale(ratio);
    const int spareX = static_cast<int>(std::lround(width() * ratio)) - surface.width() * scale;
    const int spareY = static_cast<int>(std::lround(height() * ratio)) - surface.height() * scale;
    return {std::max(0, spareX / 2), std::max(0, spareY / 2)};
  }
  // A point on the control in surface pixels: the one conversion every mouse event and drop
  // goes through, so that each lands on the pixel drawn under the pointer.
  QPoint SurfacePoint(QPointF at) const {
    const double ratio = devicePixelRatioF();
    const int scale = WholeScale(ratio);
    const QPoint origin = surface.isNull() ? QPoint() : Origin();
    return {static_cast<int>(std::floor((at.x() * ratio - origin.x()) / scale)),
            static_cast<int>(std::floor((at.y() * ratio - origin.y()) / scale))};
  }
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint at = SurfacePoint(e->position());
    // A press on the margin around the surface is no press on it.
    if (!surface.isNull() && !surface.rect().contains(at)) return;
    Dispatch(owner_->OnMouseDown, owner_, e->button(), e->buttons() | e->button(), e->modifiers(), at);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    Dispatch(owner_->OnMouseUp, owner_, e->button(), e->buttons(), e->modifiers(), SurfacePoint(e->position()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() == Qt::NoButton) return;
    Dispatch(owner_->OnMouseMove, owner_, Qt::NoButton, e->buttons(), e->modifiers(), SurfacePoint(e->position()));
  }
  void keyPressEvent(QKeyEvent* e) override {
    bool taken = false;
    if (owner_->OnKeyDown) {
      Dispatch([&] { taken = owner_->OnKeyDown(owner_, e->key(), e->modifiers()); });
    }
    if (!taken) QWidget::keyPressEvent(e);
  }
  void wheelEvent(QWheelEvent* e) override {
    // Notches add up from a fine wheel's small steps.
    wheel_ += e->angleDelta().y();
    const int notches = wheel_ / QWheelEvent::DefaultDeltasPerStep;
    wheel_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0) Dispatch(owner_->OnWheel, owner_, notches, e->modifiers());
    e->accept();
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (owner_->OnDropFiles && !LocalFilesOf(e->mimeData()).empty()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (owner_->OnDropFiles && !LocalFilesOf(e->mimeData()).empty()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    const std::vector<std::string> files = LocalFilesOf(e->mimeData());
    if (!owner_->OnDropFiles || files.empty()) return;
    e->acceptProposedAction();
    Dispatch(owner_->OnDropFiles, owner_, files, SurfacePoint(e->position()));
  }

 private:
  TImage* owner_;
  int wheel_ = 0;
};

TImage::TImage(QWidget* parent, std::string name)
    : TControl(std::move(name), new View(parent, this)), view_(static_cast<View*>(Widget())) {
  view_->setAcceptDrops(true);  // taken only while OnDropFiles is set
}

void TImage::SetTakesFocus(bool takes) { view_->setFocusPolicy(takes ? Qt::StrongFocus : Qt::NoFocus); }
bool TImage::Focused() const { return view_->hasFocus(); }

std::vector<std::string> LocalFilesOf(const QMimeData* data) {
  std::vector<std::string> files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.push_back(FromQt(QDir::toNativeSeparators(url.toLocalFile())));
  }
  return files;
}

void TImage::EnsureSurface() {
  if (bits_ != nullptr) return;
  view_->surface = QImage(std::max(1, Width()), std::max(1, Height()), QImage::Format_RGB32);
  view_->surface.fill(Qt::white);
  bits_ = reinterpret_cast<std::uint32_t*>(view_->surface.bits());
  stride_ = int(view_->surface.bytesPerLine() / 4);
}

bool TImage::HasSurface() const { return bits_ != nullptr; }
int TImage::SurfaceWidth() const { return view_->surface.width(); }
int TImage::SurfaceHeight() const { return view_->surface.height(); }

std::uint32_t* TImage::ScanLine(int y) {
  EnsureSurface();
  return bits_ + std::ptrdiff_t{y} * stride_;
}

void TImage::SetPixel(int x, int y, QColor c) {
  EnsureSurface();
  if (x < 0 || y < 0 || x >= SurfaceWidth() || y >= SurfaceHeight()) return;
  ScanLine(y)[x] = c.rgb();
}

QColor TImage::Pixel(int x, int y) const {
  if (bits_ == nullptr || x < 0 || y < 0 || x >= SurfaceWidth() || y >= SurfaceHeight()) return Qt::white;
  return QColor::fromRgb(bits_[std::ptrdiff_t{y} * stride_ + x]);
}

void TImage::FillRect(const QRect& area, QColor c) {
  EnsureSurface();
  const QRect clipped = area.intersected(view_->surface.rect());
  const std::uint32_t v = c.rgb();
  for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
    std::uint32_t* row = ScanLine(y);
    std::fill(row + clipped.left(), row + clipped.left() + clipped.width(), v);
  }
}

void TImage::Repaint() { view_->repaint(); }

}  // namespace kesmar
