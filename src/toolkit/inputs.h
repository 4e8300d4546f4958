// Input controls beyond the main window's: a check box, a drop-down list and a number box.
#pragma once

#include <string>
#include <vector>

#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace kesmar {

class TCheckBox : public TControl {
 public:
  TCheckBox(QWidget* parent, std::string name);
  void SetCaption(const std::string& caption);
  // Sets the mark without firing OnClick.
  void SetChecked(bool checked);
  bool Checked() const;
  // Toggles the mark as a click of the user does, firing OnClick.
  void Click();

  TNotifyEvent OnClick;  // the user toggled the mark; Checked() is the new state

 private:
  QCheckBox* box_;
};

// A list to choose one item from; the user cannot type into it.
class TComboBox : public TControl {
 public:
  TComboBox(QWidget* parent, std::string name);
  void SetItems(const std::vector<std::string>& items);
  // Chooses item `index` (0-based) without firing OnChange; -1 for none.
  void SetItemIndex(int index);
  int ItemIndex() const;
  int ItemCount() const;
  std::string ItemText(int index) const;

  TNotifyEvent OnChange;  // the user chose another item

 private:
  QComboBox* combo_;
};

// A whole number within a range, typed or stepped with the arrows.
class TSpinEdit : public TControl {
 public:
  TSpinEdit(QWidget* parent, std::string name);
  void SetRange(int min, int max);
  // Sets the value, clamped to the range, without firing OnChange.
  void SetValue(int value);
  int Value() const;
  // Text shown after the number, e.g. " кадр/с".
  void SetSuffix(const std::string& suffix);

  TNotifyEvent OnChange;  // the user changed the value

 private:
  QSpinBox* spin_;
};

}  // namespace kesmar
