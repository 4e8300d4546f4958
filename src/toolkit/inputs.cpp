#include "toolkit/inputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QSpinBox>

#include "toolkit/dispatch.h"
#include "toolkit/qt_text.h"

namespace kesmar {

TCheckBox::TCheckBox(QWidget* parent, std::string name)
    : TControl(std::move(name), new QCheckBox(parent)), box_(static_cast<QCheckBox*>(Widget())) {
  QObject::connect(box_, &QCheckBox::clicked, box_, [this] { Dispatch(OnClick, this); });
}

void TCheckBox::SetCaption(const std::string& caption) { box_->setText(ToQt(caption)); }
void TCheckBox::SetChecked(bool checked) {
  const QSignalBlocker block(box_);
  box_->setChecked(checked);
}
bool TCheckBox::Checked() const { return box_->isChecked(); }
void TCheckBox::Click() { box_->click(); }

TComboBox::TComboBox(QWidget* parent, std::string name)
    : TControl(std::move(name), new QComboBox(parent)), combo_(static_cast<QComboBox*>(Widget())) {
  combo_->setEditable(false);
  QObject::connect(combo_, &QComboBox::activated, combo_, [this] { Dispatch(OnChange, this); });
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  const QSignalBlocker block(combo_);
  combo_->clear();
  for (const std::string& item : items) combo_->addItem(ToQt(item));
}
void TComboBox::SetItemIndex(int index) {
  const QSignalBlocker block(combo_);
  combo_->setCurrentIndex(index);
}
int TComboBox::ItemIndex() const { return combo_->currentIndex(); }
int TComboBox::ItemCount() const { return combo_->count(); }
std::string TComboBox::ItemText(int index) const { return FromQt(combo_->itemText(index)); }

TSpinEdit::TSpinEdit(QWidget* parent, std::string name)
    : TControl(std::move(name), new QSpinBox(parent)), spin_(static_cast<QSpinBox*>(Widget())) {
  spin_->setKeyboardTracking(false);  // a number typed in counts once it is complete
  QObject::connect(spin_, &QSpinBox::valueChanged, spin_, [this] { Dispatch(OnChange, this); });
}

void TSpinEdit::SetRange(int min, int max) {
  const QSignalBlocker block(spin_);
  spin_->setRange(min, max);
}
void TSpinEdit::SetValue(int value) {
  const QSignalBlocker block(spin_);
  spin_->setValue(value);
}
int TSpinEdit::Value() const { return spin_->value(); }
void TSpinEdit::SetSuffix(const std::string& suffix) { spin_->setSuffix(ToQt(suffix)); }

TScrollBar::TScrollBar(QWidget* parent, std::string name, Qt::Orientation orientation)
    : TControl(std::move(name), new QScrollBar(orientation, parent)), bar_(static_cast<QScrollBar*>(Widget())) {
  bar_->setFocusPolicy(Qt::NoFocus);  // the window's keys stay where they are
  QObject::connect(bar_, &QScrollBar::valueChanged, bar_, [this] { Dispatch(OnChange, this); });
}

void TScrollBar::SetRange(int min, int max, int page, int step) {
  const QSignalBlocker block(bar_);
  bar_->setRange(min, max);
  bar_->setPageStep(page);
  bar_->setSingleStep(step);
}
void TScrollBar::SetPosition(int position) {
  const QSignalBlocker block(bar_);
  bar_->setValue(position);
}
int TScrollBar::Position() const { return bar_->value(); }
int TScrollBar::Max() const { return bar_->maximum(); }
void TScrollBar::SetVisible(bool visible) { bar_->setVisible(visible); }
bool TScrollBar::Visible() const { return !bar_->isHidden(); }
int TScrollBar::Thickness() const { return bar_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar_); }

}  // namespace kesmar
