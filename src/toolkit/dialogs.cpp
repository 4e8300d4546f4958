#include "toolkit/dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include "platform/native_names.h"
#include "toolkit/qt_text.h"

namespace kesmar {

namespace {
ScriptedDialogs* g_script = nullptr;

std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const auto bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return parts;
}
}  // namespace

std::vector<std::string> NameFiltersOf(const std::string& filter) {
  std::vector<std::string> result;
  if (filter.empty()) return result;
  const std::vector<std::string> parts = SplitBars(filter);
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    std::string description = parts[i];
    const std::string raw = i + 1 < parts.size() ? parts[i + 1] : std::string();
    std::string pattern = raw;
    for (char& c : pattern) {
      if (c == ';') c = ' ';  // "*.a;*.b" becomes Qt's "*.a *.b"
    }
    const auto ends_with = [&description](const std::string& tail) {
      return description.size() >= tail.size() &&
             description.compare(description.size() - tail.size(), tail.size(), tail) == 0;
    };
    const std::string shown = "(" + pattern + ")";
    if (pattern.empty() || ends_with(shown)) {
      result.push_back(description);
    } else if (ends_with("(" + raw + ")")) {
      // The description already names the patterns, in the ";" form Qt would not read.
      description.resize(description.size() - raw.size() - 2);
      result.push_back(description + shown);
    } else {
      result.push_back(description + " " + shown);
    }
  }
  return result;
}

TFileDialog::TFileDialog(QWidget* parent, std::string name, Kind kind)
    : TComponent(std::move(name)), parent_(parent), kind_(kind) {}

bool TFileDialog::Execute() {
  std::vector<std::string> chosen;
  if (g_script != nullptr) {
    g_script->requests_.push_back({Name, kind_, Title, Filter, FileName, Options, InitialDir});
    if (!g_script->answers_.empty()) {
      chosen = std::move(g_script->answers_.front());
      g_script->answers_.pop_front();
    }
  } else {
    QFileDialog dialog(parent_ != nullptr ? parent_->window() : nullptr);
    if (!Title.empty()) dialog.setWindowTitle(ToQt(Title));
    QStringList filters;
    for (const std::string& f : NameFiltersOf(Filter)) filters << ToQt(f);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (kind_ == Kind::Save) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setOption(QFileDialog::DontConfirmOverwrite, (Options & ofOverwritePrompt) == 0);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode((Options & ofAllowMultiSelect) != 0 ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!InitialDir.empty()) dialog.setDirectory(ToQt(InitialDir));
    if (!FileName.empty()) dialog.selectFile(ToQt(FileName));
    if (dialog.exec() == QDialog::Accepted) {
      for (const QString& file : dialog.selectedFiles()) {
        chosen.push_back(ChosenFileName(QDir::toNativeSeparators(file)));
      }
    }
  }
  if (chosen.empty()) return false;
  if ((Options & ofAllowMultiSelect) == 0) chosen.resize(1);
  FileName = chosen.front();
  Files = std::move(chosen);
  return true;
}

bool TColorDialog::Execute() {
  if (g_script != nullptr) {
    if (g_script->colours_.empty()) return false;
    Color = g_script->colours_.front();
    g_script->colours_.pop_front();
    return true;
  }
  const QColor chosen = QColorDialog::getColor(Color, parent_ != nullptr ? parent_->window() : nullptr, ToQt(Title));
  if (!chosen.isValid()) return false;
  Color = chosen;
  return true;
}

ScriptedDialogs::ScriptedDialogs() : previous_(g_script) { g_script = this; }
ScriptedDialogs::~ScriptedDialogs() { g_script = previous_; }

void ScriptedDialogs::Choose(std::string path) { answers_.push_back({std::move(path)}); }
void ScriptedDialogs::ChooseMany(std::vector<std::string> paths) { answers_.push_back(std::move(paths)); }
void ScriptedDialogs::Cancel() { answers_.push_back({}); }
void ScriptedDialogs::ChooseColor(QColor colour) { colours_.push_back(colour); }

}  // namespace kesmar
