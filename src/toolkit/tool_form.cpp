#include "toolkit/tool_form.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include "toolkit/dispatch.h"
#include "toolkit/form.h"
#include "toolkit/qt_text.h"

namespace kesmar {

class TToolForm::View : public QWidget {
 public:
  View(QWidget* owner, TToolForm* form) : QWidget(owner, Qt::Tool), form_(form) {}

 protected:
  void resizeEvent(QResizeEvent*) override { Dispatch(form_->OnResize, form_); }
  void closeEvent(QCloseEvent* e) override {
    QWidget::closeEvent(e);
    Dispatch(form_->OnClose, form_);
  }

 private:
  TToolForm* form_;
};

TToolForm::TToolForm(TForm& owner, std::string name)
    : TComponent(std::move(name)), owner_(owner), window_(std::make_unique<View>(owner.Window(), this)) {
  window_->setObjectName(ToQt(Name));
  // The owner's Qt parentage must not delete the window: this object does.
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
}

// The owner may already be gone from Qt's side; take the window back from it first.
TToolForm::~TToolForm() {
  OnResize = nullptr;
  OnClose = nullptr;
  window_->setParent(nullptr);
}

void TToolForm::SetCaption(const std::string& caption) { window_->setWindowTitle(ToQt(caption)); }
void TToolForm::SetFont(const QFont& font) { window_->setFont(font); }
void TToolForm::SetMinClientSize(int width, int height) { window_->setMinimumSize(width, height); }
int TToolForm::ClientWidth() const { return window_->width(); }
int TToolForm::ClientHeight() const { return window_->height(); }

TPlacement TToolForm::Placement() const {
  const QRect frame = window_->frameGeometry();
  return {frame.x(), frame.y(), window_->width(), window_->height()};
}

void TToolForm::SetPlacement(const TPlacement& p) {
  // The frame around the client area; none is known before the window was first shown.
  const QSize margins = window_->frameGeometry().size() - window_->geometry().size();
  QRect outer(
      QPoint(p.Left, p.Top),
      QSize(std::max(p.Width, window_->minimumWidth()), std::max(p.Height, window_->minimumHeight())) + margins);
  // A place remembered from a screen that is gone or smaller now is pulled back onto one.
  const QScreen* screen = QGuiApplication::screenAt(outer.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect room = screen->availableGeometry();
    outer.setSize(outer.size().boundedTo(room.size()));
    outer.moveLeft(std::clamp(outer.left(), room.left(), room.right() - outer.width() + 1));
    outer.moveTop(std::clamp(outer.top(), room.top(), room.bottom() - outer.height() + 1));
  }
  window_->resize(outer.size() - margins);
  window_->move(outer.topLeft());
}

void TToolForm::PlaceBesideOwner(int width, int height) {
  const QWidget* main = owner_.Window();
  const QRect frame = main->frameGeometry();
  // The window's own frame is not known before it is shown: take the owner's.
  const int outerWidth = width + frame.width() - main->width();
  constexpr int kGap = 8;
  const int rightOf = frame.right() + 1 + kGap, leftOf = frame.left() - kGap - outerWidth;
  int left = rightOf, top = frame.top();
  if (const QScreen* screen = main->screen()) {
    const QRect room = screen->availableGeometry();
    const int roomRight = room.right() + 1 - rightOf, roomLeft = frame.left() - kGap - room.left();
    if (roomRight < outerWidth && (roomLeft >= outerWidth || roomLeft > roomRight)) left = leftOf;
    // A small screen (or a large ratio) takes the window as tall as it has room for, and higher up.
    const int decoration = frame.height() - main->height();
    height = std::max(1, std::min(height, room.height() - decoration));
    top = std::max(room.top(), std::min(top, room.bottom() + 1 - height - decoration));
  }
  SetPlacement({left, top, width, height});
}

void TToolForm::PlaceFirstTime(const TPlacement& kept, int width, int height, const TPlacement* clear) {
  if (placed_) return;
  placed_ = true;
  if (kept.Width > 0) {
    SetPlacement(kept);
    return;
  }
  PlaceBesideOwner(width, height);
  if (clear == nullptr) return;
  constexpr int kGap = 16;  // between the two windows, frames included
  const TPlacement mine = Placement();
  const bool over = mine.Left < clear->Left + clear->Width && clear->Left < mine.Left + mine.Width &&
                    mine.Top < clear->Top + clear->Height && clear->Top < mine.Top + mine.Height;
  if (over) SetPlacement({clear->Left + clear->Width + kGap, mine.Top, mine.Width, mine.Height});
}

void TToolForm::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}
void TToolForm::Hide() { window_->hide(); }
bool TToolForm::Visible() const { return window_->isVisible(); }
// Not isActiveWindow(): with some styles a tool window shares its owner's activation.
bool TToolForm::Active() const { return QApplication::activeWindow() == window_.get(); }

void TToolForm::AddShortcut(const std::string& keys, TNotifyEvent handler) {
  auto* shortcut = new QShortcut(QKeySequence(ToQt(keys)), window_.get());
  shortcut->setContext(Qt::WindowShortcut);
  shortcut->setAutoRepeat(true);
  QObject::connect(shortcut, &QShortcut::activated, shortcut,
                   [this, handler = std::move(handler)] { Dispatch(handler, this); });
}

QWidget* TToolForm::Window() const { return window_.get(); }
QWidget* TToolForm::ClientArea() const { return window_.get(); }

}  // namespace kesmar
