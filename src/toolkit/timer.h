// TTimer: calls OnTimer once, a given time after it was started, to the millisecond.
#pragma once

#include <memory>
#include <string>

#include "toolkit/controls.h"

class QTimer;
class QWidget;

namespace kesmar {

class TTimer : public TComponent {
 public:
  TTimer(QWidget* parent, std::string name);
  ~TTimer() override;
  // (Re)starts the wait: OnTimer runs once, `milliseconds` from now (0: at the next turn of the loop).
  void StartOnce(int milliseconds);
  void Stop();
  bool Active() const;

  TNotifyEvent OnTimer;

 private:
  std::unique_ptr<QTimer> timer_;
};

}  // namespace kesmar
