// TToolForm: a tool window beside a main form. It stays above its owner, the user can
// move and resize it, and its close box only hides it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/controls.h"

class QWidget;

namespace kesmar {

class TForm;

// A window's place on the screen: its outer top-left corner and its client area's size.
struct TPlacement {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TPlacement&, const TPlacement&) = default;
};

class TToolForm : public TComponent {
 public:
  TToolForm(TForm& owner, std::string name);
  ~TToolForm() override;

  // Makes a component on the client area; the window owns it.
  template <class T, class... Args>
  T* Add(Args&&... args) {
    return AddOwned<T>(components_, ClientArea(), std::forward<Args>(args)...);
  }

  void SetCaption(const std::string& caption);
  void SetFont(const QFont& font);
  // The smallest client area the user can drag the window to.
  void SetMinClientSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;
  TPlacement Placement() const;
  // Moves and sizes the window, kept on the screen that holds most of it.
  void SetPlacement(const TPlacement& placement);
  // Puts the window right of its owner, or left of it when the screen has no room there.
  void PlaceBesideOwner(int width, int height);
  // Places the window before it first shows, and does nothing after that: where `kept` says
  // when it holds a place, else beside the owner at `width` x `height`, moved on beside `clear`
  // (another tool window) when it would cover that.
  void PlaceFirstTime(const TPlacement& kept, int width, int height, const TPlacement* clear = nullptr);

  void Show();
  void Hide();
  bool Visible() const;
  // True when this window has the keys (not while its owner has them).
  bool Active() const;

  // Runs `handler` on the key sequence `keys` (Qt's portable text, e.g. "Space", "Ctrl++")
  // while the window is active.
  void AddShortcut(const std::string& keys, TNotifyEvent handler);

  QWidget* Window() const;
  QWidget* ClientArea() const;

  TNotifyEvent OnResize;
  TNotifyEvent OnClose;  // the user closed the window (it is hidden, not destroyed)

 private:
  class View;
  TForm& owner_;
  // Declared before the window so that they outlive it.
  std::vector<std::unique_ptr<TComponent>> components_;
  std::unique_ptr<View> window_;
  bool placed_ = false;
};

}  // namespace kesmar
