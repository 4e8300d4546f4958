// TForm: a top-level window of fixed size with a menu bar and a client area that holds
// its components. OnCreate runs once the derived form is fully constructed, OnDestroy
// before it is torn down; both are fired by the owner made with CreateForm.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/controls.h"

class QMainWindow;
class QWidget;
class QImage;

namespace kesmar {

class TMainMenu;

class TForm : public TComponent {
 public:
  explicit TForm(std::string name);
  ~TForm() override;

  // Makes a component on the client area; the form owns it.
  template <class T, class... Args>
  T* Add(Args&&... args) {
    return AddOwned<T>(components_, ClientArea(), std::forward<Args>(args)...);
  }

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // Size of the client area, below the menu bar; the user cannot change it.
  void SetClientSize(int width, int height);
  // Screen position of the window's outer top-left corner.
  void SetPosition(int left, int top);
  int Left() const;
  int Top() const;
  // Screen position of the top-left corner of the client area (below the title bar), set and
  // read exactly where the window system has it: the place kept between runs.
  void SetClientPosition(int left, int top);
  int ClientLeft() const;
  int ClientTop() const;
  // True when the window moved to (left, top) would show enough of its title bar on one of
  // the screens to be grabbed there.
  bool PositionIsOnScreen(int left, int top) const;
  // The font of the form, taken by every control that sets none of its own.
  void SetFont(const QFont& font);
  void SetMenu(TMainMenu* menu);
  // The window's icon, drawn in each of the sizes given (the first is the one Qt reports first).
  void SetIcon(const std::vector<QImage>& sizes);

  void Show();
  // Runs `job` once from the message loop right after the window's first paint: work the first
  // look does not need waits until the window is on screen.
  void AfterFirstPaint(std::function<void()> job);
  // Closes the window, as its close box does.
  void Close();
  bool Visible() const;

  // Shows `text` in the status line at the window's foot (made at the first call) until the next.
  void ShowStatus(const std::string& text);
  // The status line's text, "" before any.
  std::string StatusText() const;

  // Chains the controls' tab orders and gives the first one the focus.
  void ApplyTabOrder();

  // Fires OnCreate; called once by CreateForm.
  void DoCreate();
  // Fires OnDestroy; called once by the form's owner before it deletes the form.
  void DoDestroy();

  QMainWindow* Window() const;
  QWidget* ClientArea() const;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  // Local files dropped on the window where no control takes them; the point in client pixels.
  TDropFilesEvent OnDropFiles;
  // Asked before the window closes (Close, the close box); false keeps it open.
  std::function<bool(TComponent* sender)> OnCloseQuery;

 private:
  class View;
  // Declared before the window so that they outlive it: the widgets' last signals still
  // find their owners.
  std::vector<std::unique_ptr<TComponent>> components_;
  std::unique_ptr<View> window_;
  QWidget* client_;
  bool created_ = false;
  bool destroyed_ = false;
};

// Owns a form: fires its destroy event, then deletes it.
struct FormDeleter {
  void operator()(TForm* form) const;
};
template <class T>
using FormPtr = std::unique_ptr<T, FormDeleter>;

// Constructs T, fires its create event and hands it over.
template <class T>
FormPtr<T> CreateForm() {
  auto form = std::make_unique<T>();
  form->ApplyTabOrder();
  form->DoCreate();
  return FormPtr<T>(form.release());
}

}  // namespace kesmar
