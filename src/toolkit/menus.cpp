#include "toolkit/menus.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QShortcut>

#include "toolkit/dispatch.h"
#include "toolkit/qt_text.h"

namespace kesmar {

namespace {

// The menu's glyph size, read by the application's style (see application.cpp).
constexpr const char* kGlyphSizeProperty = "kesmarGlyphSize";

// The Cyrillic letter a Russian layout puts on the key that gives `key` in a Latin one, or a null
// character. The mnemonics are Cyrillic; with a Latin layout on, Alt+A opens «&Файл» as Alt+Ф does.
QChar CyrillicOnKey(int key) {
  static const char latin[] = "QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`";
  static const char16_t cyrillic[] = u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
  static_assert(sizeof latin == sizeof cyrillic / sizeof cyrillic[0]);
  for (std::size_t i = 0; latin[i] != 0; ++i) {
    if (key == latin[i]) return QChar(cyrillic[i]);
  }
  return {};
}

// The action among `actions` whose mnemonic is `letter` (either case), or null.
QAction* WithMnemonic(const QList<QAction*>& actions, QChar letter) {
  for (QAction* action : actions) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
    if (!mnemonic.isEmpty() && mnemonic[0].key() == int(letter.toUpper().unicode())) return action;
  }
  return nullptr;
}

// Gives the menu bar's window and its menus the Latin keys of their Cyrillic mnemonics. A key a
// mnemonic of its own claims keeps it.
class LatinMnemonics : public QObject {
 public:
  explicit LatinMnemonics(QMenuBar* bar) : QObject(bar), bar_(bar) { qApp->installEventFilter(this); }

  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QChar letter = CyrillicOnKey(key->key());
    if (letter.isNull()) return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (auto* menu = qobject_cast<QMenu*>(target)) {
      if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) || !Ours(menu)) return false;
      const QList<QAction*> actions = menu->actions();
      if (WithMnemonic(actions, QChar(key->key())) != nullptr || WithMnemonic(actions, letter) == nullptr) return false;
      QKeyEvent again(QEvent::KeyPress, letter.unicode(), key->modifiers(), QString(letter.toLower()));
      QCoreApplication::sendEvent(menu, &again);
      return true;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    if (modifiers != Qt::AltModifier || widget == nullptr || widget->window() != bar_->window()) return false;
    const QList<QAction*> actions = bar_->actions();
    QAction* action = WithMnemonic(actions, letter);
    if (WithMnemonic(actions, QChar(key->key())) != nullptr || action == nullptr || !action->isEnabled()) return false;
    if (action->menu() != nullptr) {
      bar_->setActiveAction(action);
    } else {
      action->trigger();
    }
    return true;
  }

 private:
  // A menu of this bar, or a submenu of one.
  bool Ours(const QMenu* menu) const {
    for (const QObject* o = menu; o != nullptr; o = o->parent()) {
      if (o == bar_) return true;
    }
    return false;
  }

  QMenuBar* bar_;
};

}  // namespace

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
std::string TMenuItem::Caption() const { return WithoutMnemonic(FromQt(action_->text())); }

std::string WithoutMnemonic(const std::string& caption) {
  std::string shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;  // "&&" shows one '&'
    shown.push_back(caption[i]);
  }
  return shown;
}

std::string EscapeMnemonic(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '&') escaped.push_back('&');
    escaped.push_back(c);
  }
  return escaped;
}

void TMenuItem::SetShortCut(const QKeySequence& shortcut) {
  action_->setShortcut(shortcut);
  action_->setShortcutVisibleInContextMenu(true);
}

QKeySequence TMenuItem::ShortCut() const { return action_->shortcut(); }

void TMenuItem::AddShortCut(const QKeySequence& shortcut) {
  QList<QKeySequence> all = action_->shortcuts();
  all.push_back(shortcut);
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

TMainMenu::TMainMenu(QWidget* parent, std::string name) : TComponent(std::move(name)), bar_(new QMenuBar(parent)) {
  new LatinMnemonics(bar_);  // owned by the bar
  // F10 opens the bar's first menu, as on Windows, where the style does not do it.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), parent);
  QObject::connect(f10, &QShortcut::activated, bar_, [this] {
    const QList<QAction*> actions = bar_->actions();
    if (!actions.isEmpty()) bar_->setActiveAction(actions.front());
  });
}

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
