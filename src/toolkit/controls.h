// The controls a form is built from: thin owners of Qt widgets with the properties and
// events the editor uses. Headers name no widget class beyond forward declarations, so
// the editor above never sees the widget toolkit itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <Qt>

#include "document/track_range.h"

class QWidget;
class QPushButton;
class QLabel;
class QLineEdit;
class QSlider;

namespace kesmar {

class TComponent;

using TNotifyEvent = std::function<void(TComponent* sender)>;
// A press, a move with a button held, or a release: the button that changed (Qt::NoButton for
// a move), the buttons held after it, the keys held, and the point in the receiver's pixels.
using TMouseEvent = std::function<void(TComponent* sender, Qt::MouseButton button, Qt::MouseButtons buttons,
                                       Qt::KeyboardModifiers modifiers, QPoint at)>;
// A key pressed while the receiver has the keyboard focus: Qt's key code and the keys held;
// true when the handler took it (otherwise it goes on to the window).
using TKeyEvent = std::function<bool(TComponent* sender, int key, Qt::KeyboardModifiers modifiers)>;
// The wheel turned over the receiver: whole notches, away from the user positive.
using TWheelEvent = std::function<void(TComponent* sender, int notches, Qt::KeyboardModifiers modifiers)>;
// Files dropped from a file manager, in the order given, and the point of the drop in the
// receiver's pixels.
using TDropFilesEvent = std::function<void(TComponent* sender, const std::vector<std::string>& files, QPoint at)>;

// Everything a form owns; Name is the designer's name of the component.
class TComponent {
 public:
  explicit TComponent(std::string name) : Name(std::move(name)) {}
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  virtual ~TComponent() = default;

  const std::string Name;
};

// Makes a `T` on `parent` and keeps it in `owned` (a window's list of its components).
template <class T, class... Args>
T* AddOwned(std::vector<std::unique_ptr<TComponent>>& owned, QWidget* parent, Args&&... args) {
  auto component = std::make_unique<T>(parent, std::forward<Args>(args)...);
  T* raw = component.get();
  owned.push_back(std::move(component));
  return raw;
}

// A component with a widget on the form's client area; positions are client pixels.
class TControl : public TComponent {
 public:
  // The widget shown for this control (the form owns it through Qt's parent chain).
  QWidget* Widget() const { return widget_; }

  void SetBounds(int left, int top, int width, int height);
  void SetEnabled(bool enabled);
  bool Enabled() const;
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;

  // Position in the keyboard's tab chain; -1 (the default) keeps the control out of it.
  void SetTabOrder(int order) { tabOrder_ = order; }
  int TabOrder() const { return tabOrder_; }

  void SetFont(const QFont& font);
  // Gives the control the keyboard focus within its window.
  void SetFocus();
  // Paints what changed in the control (and under it) now and puts it on screen, instead of at
  // the window's next update, which would fall into the next paint of another control.
  void PaintNow();

 protected:
  TControl(std::string name, QWidget* widget) : TComponent(std::move(name)), widget_(widget) {}
  // Runs after the size or the font changed.
  virtual void Resized() {}

 private:
  QWidget* widget_;
  int tabOrder_ = -1;
};

class TButton : public TControl {
 public:
  TButton(QWidget* parent, std::string name);
  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // The form's default button: Enter on a control that does not take Enter clicks it.
  void SetDefault(bool isDefault);
  bool Default() const;
  // Clicks the button as the user would.
  void Click();

  TNotifyEvent OnClick;

 private:
  void Resized() override;
  void FitCaption();
  QPushButton* button_;
};

// Static text; "\n" in the caption is a line break; the label fits its text.
class TLabel : public TControl {
 public:
  TLabel(QWidget* parent, std::string name);
  void SetCaption(const std::string& caption);
  std::string Caption() const;

 private:
  QLabel* label_;
};

// A one-line edit with its own label standing 3 pixels above it.
class TLabeledEdit : public TControl {
 public:
  TLabeledEdit(QWidget* parent, std::string name);
  void SetText(const std::string& text);
  std::string Text() const;
  // The most characters the user can type; 0 for no limit.
  void SetMaxLength(int length);
  // `text` as SetText would keep it (cut to the most characters).
  std::string Fitted(const std::string& text) const;
  // Enter in the edit: it keeps the key (the form's default button is not clicked).
  void SetTakesEnter(bool takes);

  // Runs after every change of the text, by the user or by SetText.
  TNotifyEvent OnChange;
  // Runs when the user presses Enter in the edit or the focus leaves it.
  TNotifyEvent OnEditingFinished;
  // The label above the edit, positioned again whenever the edit moves.
  TLabel& EditLabel() { return *label_; }
  // Puts the label 3 pixels above the edit, left-aligned with it.
  void PlaceLabel();

 private:
  QLineEdit* edit_;
  std::unique_ptr<TLabel> label_;
};

// A horizontal slider that follows TrackRange's rules; OnChange runs synchronously inside
// every setter that really moves Position, and on every step the user moves the slider.
// Ticks are drawn every Frequency steps, or sparser so that they stay 4 pixels apart.
class TTrackBar : public TControl {
 public:
  TTrackBar(QWidget* parent, std::string name);
  std::int32_t Min() const { return range_.Min(); }
  std::int32_t Max() const { return range_.Max(); }
  std::int32_t Position() const { return range_.Position(); }
  void SetMin(std::int32_t value);
  void SetMax(std::int32_t value);
  void SetPosition(std::int32_t value);
  // Takes Min, Max and Position of `range` at once, as a mirror of the model that holds
  // them: OnChange does not run (the model has told its listeners already).
  void Follow(const TrackRange& range);
  // Distance between tick marks, drawn below the slider.
  void SetFrequency(int frequency);
  // Steps of PageUp, PageDown, a click on the groove and Ctrl with the wheel (2 until set).
  void SetPageSize(int size);
  // Steps between the ticks drawn now.
  int TickInterval() const;

  TNotifyEvent OnChange;

 private:
  void Changed(bool moved);
  void Mirror();
  void Resized() override;
  void PlaceTicks();

  QSlider* slider_;
  TrackRange range_;
  int frequency_ = 1;
};

// A picture of the control's own size, kept between repaints; single pixels and
// rectangles are painted into it and shown when Repaint is called. On a screen with a
// fractional device pixel ratio each of its pixels covers the ratio's whole part in
// device pixels, centred on the control; the points of presses, moves, releases and drops
// are the surface's pixels.
class TImage : public TControl {
 public:
  TImage(QWidget* parent, std::string name);

  // Makes the drawing surface, of the control's size, if it does not exist yet.
  void EnsureSurface();
  bool HasSurface() const;
  int SurfaceWidth() const;
  int SurfaceHeight() const;

  // The surface's value for a colour, as stored in ScanLine.
  static constexpr std::uint32_t SurfaceRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
  }
  // Row y of the surface (0 at the top), SurfaceWidth values; makes the surface if needed.
  std::uint32_t* ScanLine(int y);

  // Paints (x, y) when it lies on the surface; otherwise nothing.
  void SetPixel(int x, int y, QColor c);
  // Colour at (x, y), white outside the surface.
  QColor Pixel(int x, int y) const;
  // Fills `area`, clipped to the surface.
  void FillRect(const QRect& area, QColor c);
  // Shows the surface at once, before returning.
  void Repaint();

  // A press on the surface (not on the margin around it).
  TMouseEvent OnMouseDown;
  // A move with a button held down after a press on the image (the pointer is captured, so
  // the point may lie off the surface).
  TMouseEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  // Local files dropped on the image; while it is set, the image takes such drops.
  TDropFilesEvent OnDropFiles;
  // Keys while the image has the focus, which a click (or Tab) gives it once this is set.
  TKeyEvent OnKeyDown;
  TWheelEvent OnWheel;
  // Takes the keyboard focus on a click and by Tab.
  void SetTakesFocus(bool takes);
  bool Focused() const;

 private:
  class View;
  View* view_;
  std::uint32_t* bits_ = nullptr;  // the surface's first row, null before it exists
  int stride_ = 0;                 // values per row
};

}  // namespace kesmar
