#include "toolkit/menus.h"

#include <algorithm>

#include <QAction>
#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include "toolkit/dispatch.h"
#include "toolkit/qt_text.h"

namespace kesmar {

namespace {

// The menu's glyph size, read by the application's style (see application.cpp).
constexpr const char* kGlyphSizeProperty = "kesmarGlyphSize";

// Qt's key for a virtual-key code; Qt::Key_unknown when there is none here.
Qt::Key KeyOf(unsigned vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return Qt::Key(vk);
  if (vk >= 0x70 && vk <= 0x7B) return Qt::Key(Qt::Key_F1 + (vk - 0x70));
  switch (vk) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
  }
}

}  // namespace

QKeySequence KeySequenceOf(TShortCut shortcut) {
  const Qt::Key key = KeyOf(shortcut & 0xFFu);
  if (key == Qt::Key_unknown) return {};
  Qt::KeyboardModifiers mods;
  if (shortcut & scShift) mods |= Qt::ShiftModifier;
  if (shortcut & scCtrl) mods |= Qt::ControlModifier;
  if (shortcut & scAlt) mods |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(mods, key));
}

// --- TMenuItem

TMenuItem::TMenuItem(std::string name, QAction* action, QMenu* submenu)
    : TComponent(std::move(name)), action_(action), submenu_(submenu) {
  if (submenu_ == nullptr) {
    QObject::connect(action_, &QAction::triggered, action_, [this] { Dispatch(OnClick, this); });
  } else {
    QObject::connect(submenu_, &QMenu::aboutToShow, submenu_, [this] { Dispatch(OnPopup, this); });
  }
}

void TMenuItem::SetCaption(const std::string& caption) { action_->setText(ToQt(caption)); }
std::string TMenuItem::Caption() const { return FromQt(action_->text()); }

void TMenuItem::SetShortCut(TShortCut shortcut) {
  shortcut_ = shortcut;
  action_->setShortcut(KeySequenceOf(shortcut));
  action_->setShortcutVisibleInContextMenu(true);
}

void TMenuItem::AddShortCut(TShortCut shortcut) {
  QList<QKeySequence> all = action_->shortcuts();
  all.push_back(KeySequenceOf(shortcut));
  action_->setShortcuts(all);
}

void TMenuItem::SetGlyph(const QImage& glyph) {
  QPixmap pixmap = QPixmap::fromImage(glyph);
  if (!glyph.isNull() && !glyph.hasAlphaChannel()) {
    pixmap.setMask(QBitmap::fromImage(glyph.createMaskFromColor(glyph.pixel(0, glyph.height() - 1), Qt::MaskInColor)));
  }
  action_->setIcon(QIcon(pixmap));
  // Every menu that shows this item draws its glyphs at the glyph's size.
  for (QObject* container : action_->associatedObjects()) {
    if (auto* menu = qobject_cast<QMenu*>(container)) {
      const int size = std::max(menu->property(kGlyphSizeProperty).toInt(), glyph.width());
      menu->setProperty(kGlyphSizeProperty, size);
    }
  }
}

void TMenuItem::Click() { action_->trigger(); }
void TMenuItem::SetEnabled(bool enabled) { action_->setEnabled(enabled); }
bool TMenuItem::Enabled() const { return action_->isEnabled(); }

// --- TMainMenu

TMainMenu::TMainMenu(QWidget* parent, std::string name) : TComponent(std::move(name)), bar_(new QMenuBar(parent)) {}

TMenuItem* TMainMenu::AddSubmenu(std::string name, const std::string& caption) {
  QMenu* menu = bar_->addMenu(ToQt(caption));
  menu->setObjectName(ToQt(name));
  items_.push_back(std::make_unique<TMenuItem>(std::move(name), menu->menuAction(), menu));
  return items_.back().get();
}

TMenuItem* TMainMenu::AddSubmenu(TMenuItem* parent, std::string name, const std::string& caption) {
  QMenu* menu = parent->Submenu()->addMenu(ToQt(caption));
  menu->setObjectName(ToQt(name));
  items_.push_back(std::make_unique<TMenuItem>(std::move(name), menu->menuAction(), menu));
  return items_.back().get();
}

// An item may clear its own submenu from its click handler: its owner lives on until the
// next clear, and its action until the loop is back.
void TMainMenu::ClearSubmenu(TMenuItem* submenu) {
  retired_.clear();
  const QList<QAction*> actions = submenu->Submenu()->actions();
  for (auto it = items_.begin(); it != items_.end();) {
    if (!actions.contains((*it)->Action())) {
      ++it;
      continue;
    }
    submenu->Submenu()->removeAction((*it)->Action());
    (*it)->Action()->deleteLater();
    retired_.push_back(std::move(*it));
    it = items_.erase(it);
  }
}

std::vector<TMenuItem*> TMainMenu::ItemsOf(TMenuItem* submenu) const {
  std::vector<TMenuItem*> found;
  for (QAction* action : submenu->Submenu()->actions()) {
    for (const auto& item : items_) {
      if (item->Action() == action) found.push_back(item.get());
    }
  }
  return found;
}

TMenuItem* TMainMenu::AddItem(TMenuItem* submenu, std::string name, const std::string& caption) {
  QAction* action = submenu != nullptr && submenu->Submenu() != nullptr ? submenu->Submenu()->addAction(ToQt(caption))
                                                                        : bar_->addAction(ToQt(caption));
  action->setObjectName(ToQt(name));
  items_.push_back(std::make_unique<TMenuItem>(std::move(name), action, nullptr));
  return items_.back().get();
}

}  // namespace kesmar
