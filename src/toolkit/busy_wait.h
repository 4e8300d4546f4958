// The window while an outside program works for it: a busy cursor, repainting but no input,
// and after a delay a small modal window whose Cancel button ends the wait.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace kesmar {

class TForm;

// Caption and text of the progress window, and its button.
inline constexpr const char* kBusyText = "Идёт преобразование текстуры, подождите…";
inline constexpr const char* kBusyCancel = "Отмена";
// How long a wait runs before the progress window appears.
inline constexpr std::chrono::milliseconds kBusyDelay{1000};

class TBusyWait {
 public:
  // Sets the busy cursor and starts holding back the user's input to `owner`.
  explicit TBusyWait(TForm& owner);
  // Gives the cursor and the input back, and the keyboard to `owner` after a progress window.
  ~TBusyWait();
  TBusyWait(const TBusyWait&) = delete;
  TBusyWait& operator=(const TBusyWait&) = delete;

  // Handles pending paint and other non-input events; shows the progress window once
  // `elapsed` is past kBusyDelay. True once the user has asked to cancel.
  bool Pump(std::chrono::milliseconds elapsed);

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace kesmar
