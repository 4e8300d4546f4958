// A small modal dialog: a line of text, one choice among a few (radio buttons) and, if asked
// for, a number. A test can script its answers (ScriptedChoices) as it can the file dialogs.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/controls.h"

class QWidget;

namespace kesmar {

class TChoiceDialog : public TComponent {
 public:
  TChoiceDialog(QWidget* parent, std::string name);

  std::string Title;
  std::string Text;                  // above the choices; "\n" breaks lines
  std::vector<std::string> Choices;  // captions of the radio buttons
  int Choice = 0;                    // the one chosen: the default before Execute, the answer after
  std::string NumberCaption;         // empty: no number is asked for
  std::int32_t Number = 0, NumberMin = 0, NumberMax = 0;  // the number, its default and bounds

  // Runs the dialog modally; false when the user cancels (Choice and Number stay).
  bool Execute();

 private:
  QWidget* parent_;
};

// While one lives, choice dialogs take their answers from it and record what they showed.
// A dialog with no answer left is cancelled.
class ScriptedChoices {
 public:
  struct Answer {
    int Choice = 0;
    std::optional<std::int32_t> Number;  // nothing: the number the dialog offered
  };
  struct Request {
    std::string DialogName, Title, Text;
    std::vector<std::string> Choices;
    int Choice;  // offered
    std::int32_t Number, NumberMin, NumberMax;
  };

  ScriptedChoices();
  ~ScriptedChoices();
  ScriptedChoices(const ScriptedChoices&) = delete;
  ScriptedChoices& operator=(const ScriptedChoices&) = delete;

  // The next dialog answers `choice` (and `number`).
  void Choose(int choice, std::optional<std::int32_t> number = std::nullopt);
  // The next dialog accepts what it offered.
  void Accept();
  // The next dialog is cancelled.
  void Cancel();

  const std::vector<Request>& Requests() const { return requests_; }
  std::size_t Pending() const { return answers_.size(); }

 private:
  friend class TChoiceDialog;
  std::deque<std::optional<Answer>> answers_;  // nothing: cancel; Choice -1: accept as offered
  std::vector<Request> requests_;
  ScriptedChoices* previous_;
};

}  // namespace kesmar
