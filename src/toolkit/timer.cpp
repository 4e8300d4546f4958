#include "toolkit/timer.h"

#include <algorithm>

#include <QTimer>

#include "toolkit/dispatch.h"

namespace kesmar {

TTimer::TTimer(QWidget*, std::string name) : TComponent(std::move(name)), timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);  // the coarse kind may fire 5 % late
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Dispatch(OnTimer, this); });
}

TTimer::~TTimer() = default;

void TTimer::StartOnce(int milliseconds) { timer_->start(std::max(0, milliseconds)); }
void TTimer::Stop() { timer_->stop(); }
bool TTimer::Active() const { return timer_->isActive(); }

}  // namespace kesmar
