#include "toolkit/form.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QStatusBar>
#include <QTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#ifdef KESMAR_WITH_XCB
#include <xcb/xcb.h>
#endif

#include "toolkit/dispatch.h"
#include "toolkit/menus.h"
#include "toolkit/qt_text.h"

namespace kesmar {

namespace {

// Where the X server has a shown window's client area. Qt's own idea of it can be off by the
// window manager's frame (a place saved from it crept up and left by the frame at every start);
// nothing on other window systems, where Qt's is right.
std::optional<QPoint> WindowSystemClientTopLeft(const QWidget& window) {
#ifdef KESMAR_WITH_XCB
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // The offscreen platform has the interface too, without a connection.
  if (x11 == nullptr || x11->connection() == nullptr || QGuiApplication::platformName() != QLatin1String("xcb") ||
      window.windowHandle() == nullptr)
    return std::nullopt;
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr), &std::free);
  if (!at) return std::nullopt;
  const QPoint corner(at->dst_x, at->dst_y);
  // The server counts device pixels.
  return corner / window.devicePixelRatioF();
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace

// The window: Enter that no child took clicks the default button, as a dialog would; a close
// asks the form first.
class TForm::View : public QMainWindow {
 public:
  explicit View(TForm& owner)
      : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                                 Qt::MSWindowsFixedSizeDialogHint),
        owner_(owner) {
    setAcceptDrops(true);  // taken only while OnDropFiles is set
  }

  // Queued: the paint is flushed to the screen before the loop turns again.
  void RunSoon(std::vector<std::function<void()>> jobs) {
    QTimer::singleShot(0, this, [jobs = std::move(jobs)] {
      for (const auto& job : jobs) Dispatch(job);
    });
  }

  bool painted = false;
  std::vector<std::function<void()>> afterFirstPaint;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QMainWindow::paintEvent(e);
    painted = true;
    if (!afterFirstPaint.empty()) RunSoon(std::exchange(afterFirstPaint, {}));
  }
  void closeEvent(QCloseEvent* e) override {
    bool close = true;
    // A handler that fails keeps the window (and the work in it) open.
    if (owner_.OnCloseQuery) {
      close = false;
      Dispatch([&] { close = owner_.OnCloseQuery(&owner_); });
    }
    if (close) {
      closedAt_ = ClientTopLeft();
      e->accept();
    } else {
      e->ignore();
    }
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (owner_.OnDropFiles && !LocalFilesOf(e->mimeData()).empty()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (owner_.OnDropFiles && !LocalFilesOf(e->mimeData()).empty()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    const std::vector<std::string> files = LocalFilesOf(e->mimeData());
    if (!owner_.OnDropFiles || files.empty()) return;
    e->acceptProposedAction();
    const QPoint at = owner_.ClientArea()->mapFrom(this, e->position().toPoint());
    Dispatch(owner_.OnDropFiles, &owner_, files, at);
  }

  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier) {
      for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisible() && button->isEnabled()) {
          button->click();
          return;
        }
      }
    }
    QMainWindow::keyPressEvent(e);
  }

 public:
  // The client area's corner: while shown, where the window system has it; once closed, where
  // it was then (a hidden window's place is only the one last asked for).
  QPoint ClientTopLeft() const {
    if (!isVisible()) return closedAt_.value_or(geometry().topLeft());
    return WindowSystemClientTopLeft(*this).value_or(geometry().topLeft());
  }

 private:
  TForm& owner_;
  std::optional<QPoint> closedAt_;
};

TForm::TForm(std::string name)
    : TComponent(std::move(name)), window_(std::make_unique<View>(*this)), client_(new QWidget) {
  window_->setCentralWidget(client_);
  window_->setObjectName(ToQt(Name));
  window_->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) { window_->setWindowTitle(ToQt(caption)); }
std::string TForm::Caption() const { return FromQt(window_->windowTitle()); }
void TForm::SetClientSize(int width, int height) { client_->setFixedSize(width, height); }
void TForm::SetPosition(int left, int top) { window_->move(left, top); }
// Every platform places the client area's corner exactly (a corner of the frame, asked before
// the window manager has framed the window, X11 takes for the client area's).
void TForm::SetClientPosition(int left, int top) { window_->setGeometry(QRect(QPoint(left, top), window_->size())); }
int TForm::Left() const { return window_->pos().x(); }
int TForm::Top() const { return window_->pos().y(); }
int TForm::ClientLeft() const { return window_->ClientTopLeft().x(); }
int TForm::ClientTop() const { return window_->ClientTopLeft().y(); }

bool TForm::PositionIsOnScreen(int left, int top) const {
  constexpr int kTitleHeight = 24, kGrip = 48;
  const QRect title(left, top, std::max(window_->frameGeometry().width(), kGrip), kTitleHeight);
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect shown = title.intersected(screen->availableGeometry());
    if (shown.width() >= kGrip && shown.height() >= kTitleHeight / 2) return true;
  }
  return false;
}
void TForm::SetFont(const QFont& font) { window_->setFont(font); }
void TForm::SetMenu(TMainMenu* menu) { window_->setMenuBar(menu->Bar()); }
void TForm::SetIcon(const std::vector<QImage>& sizes) {
  QIcon icon;
  for (const QImage& image : sizes) icon.addPixmap(QPixmap::fromImage(image));
  window_->setWindowIcon(icon);
}

void TForm::ShowStatus(const std::string& text) {
  QStatusBar* bar = window_->statusBar();
  bar->setSizeGripEnabled(false);  // the window keeps its size
  bar->showMessage(ToQt(text));
}
std::string TForm::StatusText() const {
  const QStatusBar* bar = window_->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
  return bar == nullptr ? std::string() : FromQt(bar->currentMessage());
}

void TForm::Show() { window_->show(); }
void TForm::AfterFirstPaint(std::function<void()> job) {
  if (window_->painted) {
    window_->RunSoon({std::move(job)});
  } else {
    window_->afterFirstPaint.push_back(std::move(job));
  }
}
void TForm::Close() { window_->close(); }
bool TForm::Visible() const { return window_->isVisible(); }

void TForm::ApplyTabOrder() {
  std::vector<TControl*> chain;
  for (const auto& component : components_) {
    if (auto* control = dynamic_cast<TControl*>(component.get()); control && control->TabOrder() >= 0) {
      chain.push_back(control);
    }
  }
  std::stable_sort(chain.begin(), chain.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (std::size_t i = 1; i < chain.size(); ++i) {
    QWidget::setTabOrder(chain[i - 1]->Widget(), chain[i]->Widget());
  }
  if (!chain.empty()) chain.front()->Widget()->setFocus(Qt::OtherFocusReason);
}

void TForm::DoCreate() {
  if (created_) return;
  created_ = true;
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (OnDestroy) OnDestroy(this);
}

QMainWindow* TForm::Window() const { return window_.get(); }
QWidget* TForm::ClientArea() const { return client_; }

void FormDeleter::operator()(TForm* form) const {
  std::unique_ptr<TForm> owned(form);
  owned->DoDestroy();
}

}  // namespace kesmar
