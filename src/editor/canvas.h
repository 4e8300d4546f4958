// TCanvas: the drawing window beside the main one. It shows the current frame magnified and
// draws on it with the pixel tools; a stroke is drawn on a scratch copy while the button is
// held and becomes one step of the cursor on release, so the band and the preview see it once.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QtCore/qnamespace.h>

#include "document/drawing_steps.h"
#include "frames/frames.h"
#include "image/pixel_tools.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/inputs.h"
#include "toolkit/magnifier.h"
#include "toolkit/timer.h"
#include "toolkit/tool_form.h"

namespace kesmar {

class TKesmar;

// Which neighbour frames show faintly under the frame drawn on.
enum class OnionSkin { None = 0, Previous = 1, Next = 2, Both = 3 };

// What the canvas keeps between sessions, in the user's settings.
struct CanvasSettings {
  TPlacement Place;  // Width 0 until the window was first placed
  int Zoom = 0;      // 0: the largest that fits the window
  bool Grid = false;
  OnionSkin Onion = OnionSkin::None;
  DrawingTool Tool = DrawingTool::Pencil;
  TBackground Background = TBackground::Checkerboard;
  QColor Colour = Qt::white;  // of the background «Свой цвет…»
};

// "#RRGGBB" of a colour, and back (with or without '#', either case); nothing for other text.
std::string HexOf(PixelColor c);
std::optional<PixelColor> ParseHex(const std::string& text);

class TCanvas {
 public:
  explicit TCanvas(TKesmar& main);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Shows the window (placed beside the main one the first time) with the view focused, or
  // hides it.
  void Toggle();
  void Show();
  void Hide();
  bool Visible() const;

  DrawingTool Tool() const { return tool_; }
  void SetTool(DrawingTool tool);
  PixelColor Primary() const { return colours_[0]; }
  PixelColor Secondary() const { return colours_[1]; }
  // Sets the colour the left (primary) or right button draws with.
  void SetColour(bool primary, PixelColor c);
  void SwapColours();
  bool Mirror() const { return chkMirror->Checked(); }
  // The colours used last, the latest first (at most 8), and the cursor's own colours.
  const std::vector<PixelColor>& RecentColours() const { return recent_; }
  const std::vector<PixelColor>& Palette() const { return palette_; }
  // True while a stroke is being drawn (a button held with a drawing tool).
  bool Drawing() const { return stroke_ != nullptr; }
  // Drops the stroke in progress; the frame stays as it was.
  void CancelStroke();
  // The selected frames (the band's range, else the current frame), or with `allFrames` every
  // frame, transformed, one step.
  void Transform(FrameTransform t, bool allFrames);
  // Ctrl+C, Ctrl+X and Ctrl+V while the canvas is active (clipboard.cpp): the current frame's
  // picture goes to the clipboard as the band puts one frame there; a cut leaves the frame
  // black; a paste puts a 32 x 32 picture in its place or tells why not (without a current
  // frame the main window pastes frames instead). Each change is one step.
  bool CopyPicture();
  void CutPicture();
  void PastePicture();
  // One zoom step up or down; the view then keeps that zoom instead of fitting the window.
  void ZoomBy(int steps);

  // Components of the window; it owns them.
  std::unique_ptr<TToolForm> Form;
  TMagnifier* View;
  TComboBox* cmbTool;
  TCheckBox* chkMirror;
  TCheckBox* chkGrid;
  TLabel* lblBackground;
  TComboBox* Background;
  TLabel* lblOnion;
  TComboBox* Onion;
  TImage* Colours;  // primary and secondary, the recent colours, the palette
  TLabeledEdit* Hex;
  TButton* btnColour;
  TCheckBox* chkAllFrames;
  TButton* btnFlipH;
  TButton* btnFlipV;
  TButton* btnRotateLeft;
  TButton* btnRotateRight;
  TButton* btnRotate180;
  TLabel* Status;
  TTimer* StatusLater;             // the status line while a stroke is drawn
  TColorDialog* ColourDialog;      // the drawing colour
  TColorDialog* BackgroundDialog;  // the background's own colour

 private:
  struct Stroke;

  void Layout();
  // The current frame, or the stroke's scratch copy while drawing, with the onion skin.
  void Display();
  void FramesChanged();
  // The palette for the cursor as it is now: the counts kept moved on by the last change when
  // it told what it changed in them, else counted again over every frame.
  void CountColours();
  void ShowStatus(int x, int y);
  // The status line for (x, y) a moment later while a stroke is drawn, the last of the moves
  // meanwhile: its text costs more to lay out and paint than a move's cells, and a pencil
  // moves many times in the time it takes to read it.
  void ShowStatusLater(int x, int y);
  void PaintColours();
  void ColoursClick(Qt::MouseButton button, int x, int y);
  void ChooseColour();
  void HexEntered();
  void Used(PixelColor c);

  void PointerDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
  void PointerMove(Qt::KeyboardModifiers modifiers, int x, int y);
  void PointerUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
  // Draws the stroke's shape again from its start to `to` on a fresh copy of the frame.
  void DrawShape(Qt::KeyboardModifiers modifiers, PixelPoint to);
  // Shows the scratch copy, painting again only the cells from `a` to `b` and their mirror.
  void ShowStroke(PixelPoint a, PixelPoint b);
  // `points`, mirrored when that is on, in the stroke's colour onto its scratch copy.
  void Put(const std::vector<PixelPoint>& points);

  void BackgroundChange();
  void SaveSettings();

  TKesmar& main_;
  int listenKey_ = 0;
  bool fitZoom_ = true;
  bool committing_ = false;  // the stroke's own step is being recorded
  DrawingTool tool_ = DrawingTool::Pencil;
  std::array<PixelColor, 2> colours_{PixelColor{255, 255, 255}, PixelColor{0, 0, 0}};
  std::vector<PixelColor> recent_;
  std::vector<PixelColor> palette_;
  ColorCounts colourCounts_;                // of every frame, for the palette
  std::optional<std::uint64_t> countedAt_;  // the revision colourCounts_ hold

  std::unique_ptr<Stroke> stroke_;
  PixelPoint statusAt_;  // for StatusLater
  CanvasSettings settings_;
};

}  // namespace kesmar
