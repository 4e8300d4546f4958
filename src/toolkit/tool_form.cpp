#include "toolkit/tool_form.h"

#include <algorithm>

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
    : TComponent(std::move(name)),
      owner_(owner),
      window_(std::make_unique<View>(owner.Window(), this)) {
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
void TToolForm::SetFont(const TFont& font) { window_->setFont(QtFontOf(font)); }
void TToolForm::SetMinClientSize(int width, int height) { window_->setMinimumSize(width, height); }
int TToolForm::ClientWidth() const { return window_->width(); }
int TToolForm::ClientHeight() const { return window_->height(); }

TPlacement TToolForm::Placement() const {
  const QRect r = window_->geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

void TToolForm::SetPlacement(const TPlacement& p) {
  QRect wanted(p.Left, p.Top, std::max(p.Width, window_->minimumWidth()),
               std::max(p.Height, window_->minimumHeight()));
  // A place remembered from a screen that is gone or smaller now is pulled back onto one.
  const QScreen* screen = QGuiApplication::screenAt(wanted.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect room = screen->availableGeometry();
    wanted.setSize(wanted.size().boundedTo(room.size()));
    wanted.moveLeft(std::clamp(wanted.left(), room.left(), room.right() - wanted.width() + 1));
    wanted.moveTop(std::clamp(wanted.top(), room.top(), room.bottom() - wanted.height() + 1));
  }
  window_->setGeometry(wanted);
}

void TToolForm::PlaceBesideOwner(int width, int height) {
  const QWidget* main = owner_.Window();
  const QRect frame = main->frameGeometry();
  constexpr int kGap = 8;
  QRect wanted(frame.right() + 1 + kGap, frame.top(), width, height);
  const QScreen* screen = main->screen();
  if (screen != nullptr && wanted.right() > screen->availableGeometry().right()) {
    wanted.moveRight(frame.left() - 1 - kGap);
  }
  SetPlacement({wanted.left(), wanted.top(), width, height});
}

void TToolForm::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}
void TToolForm::Hide() { window_->hide(); }
bool TToolForm::Visible() const { return window_->isVisible(); }
bool TToolForm::Active() const { return window_->isActiveWindow(); }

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
