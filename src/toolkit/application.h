// The application object: owns the Qt application, catches an exception that escapes an
// event handler and shows it, and runs the message loop until the main form closes.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kesmar {

class TForm;

class TApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The title of the application, of its message boxes and of its main window.
  void SetTitle(const std::string& title);
  std::string Title() const;

  // Shows `form` and processes messages until it closes; returns the loop's exit code.
  int Run(TForm& form);

  // Shows an exception's message; by default in an error box, a test may replace it.
  void ShowException(const std::string& message);
  std::function<void(const std::string& message)> OnException;

 private:
  class State;
  std::unique_ptr<State> state_;
};

// The one application object, null before it is made.
extern TApplication* Application;

}  // namespace kesmar
