// Input controls beyond the main window's: a check box, a drop-down list, a number box and a
// scroll bar.
#pragma once

#include <string>
#include <vector>

#include <QtCore/qnamespace.h>

#include "toolkit/controls.h"

class QCheckBox;
class QComboBox;
class QScrollBar;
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

// A scroll bar, shown only while there is something to scroll.
class TScrollBar : public TControl {
 public:
  TScrollBar(QWidget* parent, std::string name, Qt::Orientation orientation);
  // The range, the step of a page (a click on the groove) and of an arrow; none fires OnChange.
  void SetRange(int min, int max, int page, int step);
  // Moves the bar without firing OnChange.
  void SetPosition(int position);
  int Position() const;
  int Max() const;
  void SetVisible(bool visible);
  bool Visible() const;
  // The side across the bar that the style gives, in client pixels.
  int Thickness() const;

  TNotifyEvent OnChange;  // the user moved the bar

 private:
  QScrollBar* bar_;
};

}  // namespace kesmar
