#include "toolkit/controls.h"

#include <algorithm>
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
#include <QWidget>

#include "toolkit/dispatch.h"
#include "toolkit/qt_text.h"

namespace kesmar {

namespace {

// Menu shortcuts win over the edit's own keys (Alt+Backspace would otherwise be undo).
class Edit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(e);
      const QKeySequence pressed(key->keyCombination());
      for (const QAction* action : window()->findChildren<QAction*>()) {
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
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
int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }
void TControl::SetFont(const TFont& font) {
  widget_->setFont(QtFontOf(font));
  Resized();
}
void TControl::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

// --- TButton

TButton::TButton(QWidget* parent, std::string name)
    : TControl(std::move(name), new QPushButton(parent)),
      button_(static_cast<QPushButton*>(Widget())) {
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
  caption_ = caption;
  label_->setText(LinesToQt(caption));
  if (autoSize_) label_->resize(label_->sizeHint());
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  if (autoSize_) label_->resize(label_->sizeHint());
}

// --- TLabeledEdit

TLabeledEdit::TLabeledEdit(QWidget* parent, std::string name)
    : TControl(name, new Edit(parent)),
      edit_(static_cast<QLineEdit*>(Widget())),
      label_(std::make_unique<TLabel>(parent, name + "SubLabel")) {}

void TLabeledEdit::SetText(const std::string& text) { edit_->setText(ToQt(text)); }
std::string TLabeledEdit::Text() const { return FromQt(edit_->text()); }
void TLabeledEdit::SetMaxLength(int length) {
  edit_->setMaxLength(length > 0 ? length : 32767);
}

void TLabeledEdit::PlaceLabel() {
  QWidget* label = label_->Widget();
  label->resize(label->sizeHint());
  label->move(edit_->x(), edit_->y() - label->height() - 3);
}

// --- TTrackBar

TTrackBar::TTrackBar(QWidget* parent, std::string name)
    : TControl(std::move(name), new QSlider(Qt::Horizontal, parent)),
      slider_(static_cast<QSlider*>(Widget())) {
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setTickInterval(1);
  slider_->setSingleStep(1);
  slider_->setPageStep(2);
  slider_->setTracking(true);  // every step of a drag reports a value, not only the release
  Mirror();
  // The user moved the slider: a handler's exception ends here, not in Qt's slider code.
  QObject::connect(slider_, &QSlider::valueChanged, slider_, [this](int value) {
    Dispatch([this, value] { Changed(range_.SetPosition(value)); });
  });
}

void TTrackBar::SetMin(std::int32_t value) { Changed(range_.SetMin(value)); }
void TTrackBar::SetMax(std::int32_t value) { Changed(range_.SetMax(value)); }
void TTrackBar::SetPosition(std::int32_t value) { Changed(range_.SetPosition(value)); }
void TTrackBar::SetFrequency(int frequency) { slider_->setTickInterval(frequency); }

// Called by the setters too: there a handler's exception goes on to the command that set.
void TTrackBar::Changed(bool moved) {
  Mirror();
  if (moved && OnChange) OnChange(this);
}

// The slider shows the rules' state; its own range adjustments never feed back.
void TTrackBar::Mirror() {
  const QSignalBlocker block(slider_);
  slider_->setRange(range_.Min(), range_.Max());
  slider_->setValue(range_.Position());
}

// --- TImage

class TImage::View : public QWidget {
 public:
  View(QWidget* parent, TImage* owner) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  QImage surface;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (surface.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, surface);
  }
  void mousePressEvent(QMouseEvent* e) override {
    TMouseButton button = TMouseButton::mbLeft;
    if (e->button() == Qt::RightButton) button = TMouseButton::mbRight;
    if (e->button() == Qt::MiddleButton) button = TMouseButton::mbMiddle;
    TShiftState shift = 0;
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (mods & Qt::ShiftModifier) shift |= ssShift;
    if (mods & Qt::AltModifier) shift |= ssAlt;
    if (mods & Qt::ControlModifier) shift |= ssCtrl;
    const Qt::MouseButtons buttons = e->buttons() | e->button();
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    const QPoint at = e->position().toPoint();
    Dispatch(owner_->OnMouseDown, owner_, button, shift, at.x(), at.y());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    const QPoint at = e->position().toPoint();
    Dispatch(owner_->OnMouseUp, owner_, ButtonOf(e), ShiftOf(e), at.x(), at.y());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() == Qt::NoButton) return;
    const QPoint at = e->position().toPoint();
    Dispatch(owner_->OnMouseMove, owner_, ShiftOf(e), at.x(), at.y());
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
    const QPoint at = e->position().toPoint();
    Dispatch(owner_->OnDropFiles, owner_, files, at.x(), at.y());
  }

 private:
  static TMouseButton ButtonOf(const QMouseEvent* e) {
    if (e->button() == Qt::RightButton) return TMouseButton::mbRight;
    if (e->button() == Qt::MiddleButton) return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
  }
  static TShiftState ShiftOf(const QMouseEvent* e) {
    TShiftState shift = 0;
    if (e->modifiers() & Qt::ShiftModifier) shift |= ssShift;
    if (e->modifiers() & Qt::AltModifier) shift |= ssAlt;
    if (e->modifiers() & Qt::ControlModifier) shift |= ssCtrl;
    if (e->buttons() & Qt::LeftButton) shift |= ssLeft;
    if (e->buttons() & Qt::RightButton) shift |= ssRight;
    if (e->buttons() & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
  }
  TImage* owner_;
};

TImage::TImage(QWidget* parent, std::string name)
    : TControl(std::move(name), new View(parent, this)), view_(static_cast<View*>(Widget())) {
  view_->setAcceptDrops(true);  // taken only while OnDropFiles is set
}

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

void TImage::SetPixel(int x, int y, TColor c) {
  EnsureSurface();
  if (x < 0 || y < 0 || x >= SurfaceWidth() || y >= SurfaceHeight()) return;
  ScanLine(y)[x] = SurfaceColor(c);
}

TColor TImage::Pixel(int x, int y) const {
  if (bits_ == nullptr || x < 0 || y < 0 || x >= SurfaceWidth() || y >= SurfaceHeight()) {
    return clWhite;
  }
  const std::uint32_t v = bits_[std::ptrdiff_t{y} * stride_ + x];
  return ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16);
}

void TImage::FillRect(int left, int top, int right, int bottom, TColor c) {
  EnsureSurface();
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, SurfaceWidth());
  bottom = std::min(bottom, SurfaceHeight());
  const std::uint32_t v = SurfaceColor(c);
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = ScanLine(y);
    std::fill(row + left, row + std::max(left, right), v);
  }
}

void TImage::Repaint() { view_->repaint(); }

}  // namespace kesmar
