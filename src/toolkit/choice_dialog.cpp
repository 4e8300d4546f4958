#include "toolkit/choice_dialog.h"

#include <algorithm>

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "toolkit/qt_text.h"

namespace kesmar {

namespace {
ScriptedChoices* g_choices = nullptr;
}

TChoiceDialog::TChoiceDialog(QWidget* parent, std::string name) : TComponent(std::move(name)), parent_(parent) {}

bool TChoiceDialog::Execute() {
  if (g_choices != nullptr) {
    g_choices->requests_.push_back({Name, Title, Text, Choices, Choice, Number, NumberMin, NumberMax});
    if (g_choices->answers_.empty()) return false;
    const std::optional<ScriptedChoices::Answer> answer = g_choices->answers_.front();
    g_choices->answers_.pop_front();
    if (!answer) return false;
    if (answer->Choice >= 0) Choice = answer->Choice;
    if (answer->Number) Number = *answer->Number;
    return true;
  }

  QDialog dialog(parent_ != nullptr ? parent_->window() : nullptr);
  dialog.setObjectName(ToQt(Name));
  dialog.setWindowTitle(ToQt(Title));
  auto* layout = new QVBoxLayout(&dialog);
  if (!Text.empty()) {
    auto* text = new QLabel(ToQt(Text));
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
  }
  auto* group = new QButtonGroup(&dialog);
  for (std::size_t i = 0; i < Choices.size(); ++i) {
    auto* button = new QRadioButton(ToQt(Choices[i]));
    button->setChecked(int(i) == Choice);
    group->addButton(button, int(i));
    layout->addWidget(button);
  }
  QSpinBox* number = nullptr;
  if (!NumberCaption.empty()) {
    auto* row = new QFormLayout;
    number = new QSpinBox;
    number->setRange(NumberMin, NumberMax);
    number->setValue(Number);
    row->addRow(ToQt(NumberCaption), number);
    layout->addLayout(row);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  Choice = std::max(0, group->checkedId());
  if (number != nullptr) Number = number->value();
  return true;
}

ScriptedChoices::ScriptedChoices() : previous_(g_choices) { g_choices = this; }
ScriptedChoices::~ScriptedChoices() { g_choices = previous_; }

void ScriptedChoices::Choose(int choice, std::optional<std::int32_t> number) {
  answers_.push_back(Answer{choice, number});
}
void ScriptedChoices::Accept() { answers_.push_back(Answer{-1, std::nullopt}); }
void ScriptedChoices::Cancel() { answers_.push_back(std::nullopt); }

}  // namespace kesmar
