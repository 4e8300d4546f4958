#include "toolkit/timer.h"

#include <QTimer>

#include "toolkit/dispatch.h"

namespace kesmar {

class TTimer::Qt : public QTimer {};

TTimer::TTimer(QWidget*, std::string name) : TComponent(std::move(name)), qt_(std::make_unique<Qt>()) {
  QObject::connect(qt_.get(), &QTimer::timeout, qt_.get(), [this] { Dispatch(OnTimer, this); });
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int milliseconds) { qt_->setInterval(milliseconds); }
void TTimer::SetEnabled(bool enabled) {
  if (enabled) {
    qt_->start();
  } else {
    qt_->stop();
  }
}
bool TTimer::Enabled() const { return qt_->isActive(); }

}  // namespace kesmar
