// Open and save dialogs with filters written "description|pattern|description|pattern".
// They add no extension of their own. A test can script their answers (ScriptedDialogs).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "toolkit/controls.h"

class QWidget;

namespace kesmar {

// Open: several files may be chosen. Save: an existing file is replaced only after a question.
using TOpenOptions = std::uint32_t;
inline constexpr TOpenOptions ofAllowMultiSelect = 1, ofOverwritePrompt = 2;

// The Qt name filters for a "description|pattern|..." text: "description (pattern)",
// the pattern not repeated when the description already ends with it.
std::vector<std::string> NameFiltersOf(const std::string& filter);

class TFileDialog : public TComponent {
 public:
  enum class Kind { Open, Save };
  TFileDialog(QWidget* parent, std::string name, Kind kind);

  std::string Filter;
  std::string FileName;    // the default name before Execute, the chosen one after it
  std::string Title;       // empty: the system's own title
  std::string InitialDir;  // the folder the dialog starts in; empty: the system's choice
  TOpenOptions Options = 0;
  std::vector<std::string> Files;  // every chosen file, in the dialog's order

  // Runs the dialog modally; false when the user cancels (FileName and Files stay).
  bool Execute();

  Kind DialogKind() const { return kind_; }

 private:
  QWidget* parent_;
  Kind kind_;
};

class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog(QWidget* parent, std::string name) : TFileDialog(parent, std::move(name), Kind::Open) {}
};

class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog(QWidget* parent, std::string name) : TFileDialog(parent, std::move(name), Kind::Save) {}
};

// The system's colour chooser.
class TColorDialog : public TComponent {
 public:
  TColorDialog(QWidget* parent, std::string name) : TComponent(std::move(name)), parent_(parent) {}

  QColor Color = Qt::white;  // shown first, and the chosen one after Execute
  std::string Title;         // empty: the system's own title

  // Runs the dialog modally; false when the user cancels (Color stays).
  bool Execute();

 private:
  QWidget* parent_;
};

// While one lives, dialogs take their answers from it instead of asking the user and
// record what they were asked. A dialog with no answer left is cancelled.
class ScriptedDialogs {
 public:
  struct Request {
    std::string DialogName;
    TFileDialog::Kind DialogKind;
    std::string Title, Filter, FileName;
    TOpenOptions Options;
    std::string InitialDir;
  };

  ScriptedDialogs();
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  // The next dialog chooses `path`.
  void Choose(std::string path);
  // The next dialog chooses all of `paths`, in this order.
  void ChooseMany(std::vector<std::string> paths);
  // The next dialog is cancelled.
  void Cancel();
  // The next colour dialog chooses `colour`; with none left, a colour dialog is cancelled.
  void ChooseColor(QColor colour);

  // Every dialog run since this object was made, in order.
  const std::vector<Request>& Requests() const { return requests_; }
  // Answers not used yet.
  std::size_t Pending() const { return answers_.size(); }
  // Forgets the answers not used yet.
  void DropPending() { answers_.clear(); }

 private:
  friend class TFileDialog;
  friend class TColorDialog;
  std::deque<std::vector<std::string>> answers_;  // empty entry: cancel
  std::deque<QColor> colours_;
  std::vector<Request> requests_;
  ScriptedDialogs* previous_;
};

}  // namespace kesmar
