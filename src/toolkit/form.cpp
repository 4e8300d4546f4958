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

#include "toolkit/dispatch.h"
#include "toolkit/menus.h"
#include "toolkit/qt_text.h"

namespace kesmar {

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

 private:
  TForm& owner_;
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
int TForm::Left() const { return window_->pos().x(); }
int TForm::Top() const { return window_->pos().y(); }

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
