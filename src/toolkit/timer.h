// A repeating timer on the message loop, as the form designer's timer component.
#pragma once

#include <memory>
#include <string>

#include "toolkit/controls.h"

class QWidget;

namespace kesmar {

class TTimer : public TComponent {
 public:
  TTimer(QWidget* parent, std::string name);
  ~TTimer() override;

  // Milliseconds between two OnTimer calls.
  void SetInterval(int milliseconds);
  // Starts (or stops) the calls; a start counts the interval from now.
  void SetEnabled(bool enabled);
  bool Enabled() const;

  TNotifyEvent OnTimer;

 private:
  class Qt;
  std::unique_ptr<Qt> qt_;
};

}  // namespace kesmar
