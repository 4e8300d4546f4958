// The form's menu bar: submenus and items with captions, shortcuts and glyphs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QKeySequence>

#include "toolkit/controls.h"

class QAction;
class QImage;
class QMenu;
class QMenuBar;
class QWidget;

namespace kesmar {

// A caption as shown: its mnemonic marks taken out.
std::string WithoutMnemonic(const std::string& caption);
// Text that must show as it is in a caption (a path, a label): every '&' doubled.
std::string EscapeMnemonic(const std::string& text);

class TMenuItem : public TComponent {
 public:
  TMenuItem(std::string name, QAction* action, QMenu* submenu);

  // The caption may mark its mnemonic with '&' ("&&" for a plain '&'); Caption() is the text shown.
  void SetCaption(const std::string& caption);
  std::string Caption() const;
  void SetShortCut(const QKeySequence& shortcut);
  QKeySequence ShortCut() const;
  // A further shortcut for the same item, after the one SetShortCut gave.
  void AddShortCut(const QKeySequence& shortcut);
  // A disabled item is greyed and its shortcuts do nothing.
  void SetEnabled(bool enabled);
  bool Enabled() const;
  // The glyph drawn beside the caption, its bottom-left pixel's colour transparent;
  // the menu that holds the item shows glyphs at this size.
  void SetGlyph(const QImage& glyph);
  // Chooses the item as the user would.
  void Click();

  // The action behind the item (for tests and the form's shortcut handling).
  QAction* Action() const { return action_; }
  // The submenu of a submenu item, null for a plain item.
  QMenu* Submenu() const { return submenu_; }

  TNotifyEvent OnClick;
  // A submenu's: just before it opens, so that its items can be brought up to date.
  TNotifyEvent OnPopup;

 private:
  QAction* action_;
  QMenu* submenu_;
};

class TMainMenu : public TComponent {
 public:
  TMainMenu(QWidget* parent, std::string name);

  // A top-level item that opens a submenu.
  TMenuItem* AddSubmenu(std::string name, const std::string& caption);
  // A submenu inside the submenu `parent`.
  TMenuItem* AddSubmenu(TMenuItem* parent, std::string name, const std::string& caption);
  // A plain item inside `submenu`, or on the bar itself when `submenu` is null.
  TMenuItem* AddItem(TMenuItem* submenu, std::string name, const std::string& caption);
  // Removes and destroys every item of `submenu` (the submenu itself stays).
  void ClearSubmenu(TMenuItem* submenu);
  // The items of `submenu` in their order.
  std::vector<TMenuItem*> ItemsOf(TMenuItem* submenu) const;

  QMenuBar* Bar() const { return bar_; }

 private:
  QMenuBar* bar_;
  std::vector<std::unique_ptr<TMenuItem>> items_;
  std::vector<std::unique_ptr<TMenuItem>> retired_;  // cleared away by the last ClearSubmenu
};

}  // namespace kesmar
