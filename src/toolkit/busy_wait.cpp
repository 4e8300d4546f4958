#include "toolkit/busy_wait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QProgressDialog>

#include "toolkit/form.h"
#include "toolkit/qt_text.h"

namespace kesmar {

namespace {
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::Close: return true;
    default: return false;
  }
}
}  // namespace

// Holds back input by filtering the application's events rather than disabling the window,
// so that a short wait leaves no greyed flicker behind.
class TBusyWait::State : public QObject {
 public:
  explicit State(TForm& owner) : owner_(owner) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    qApp->installEventFilter(this);
  }
  ~State() override {
    const bool shown = dialog_ != nullptr;
    delete dialog_.data();
    // The window that had the keyboard before the progress window takes it back: without a
    // window manager (offscreen, a bare X server) no one hands it back, and its shortcuts
    // would be dead. Delivered now, while input is still held back.
    if (shown && ownerWasActive_ && owner_.Window()->isVisible()) {
      owner_.Window()->activateWindow();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
  }

  bool Pump(std::chrono::milliseconds elapsed) {
    if (dialog_ == nullptr && !cancelled_ && elapsed >= kBusyDelay) ShowDialog();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return cancelled_;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    // The widget the event goes on to decides; a window lets it through.
    if (object->isWindowType()) return false;
    if (dialog_ != nullptr && object->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(object);
      if (widget == dialog_ || dialog_->isAncestorOf(widget)) return false;
    }
    event->ignore();  // a close refused, not done
    return true;
  }

 private:
  void ShowDialog() {
    ownerWasActive_ = owner_.Window()->isActiveWindow();
    dialog_ = new QProgressDialog(LinesToQt(kBusyText), ToQt(kBusyCancel), 0, 0, owner_.Window());
    dialog_->setWindowTitle(QApplication::applicationDisplayName());
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    QObject::connect(dialog_.data(), &QProgressDialog::canceled, this, [this] { cancelled_ = true; });
    // The cursor over the progress window stays an arrow: its button works.
    dialog_->setCursor(Qt::ArrowCursor);
    dialog_->show();
  }

  TForm& owner_;
  QPointer<QProgressDialog> dialog_;
  bool cancelled_ = false;
  bool ownerWasActive_ = false;
};

TBusyWait::TBusyWait(TForm& owner) : state_(std::make_unique<State>(owner)) {}
TBusyWait::~TBusyWait() = default;

bool TBusyWait::Pump(std::chrono::milliseconds elapsed) { return state_->Pump(elapsed); }

}  // namespace kesmar
