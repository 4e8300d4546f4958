// TPreview: the animation preview, a tool window beside the main one. It shows the current
// frame magnified and, on Play, the animation at the chosen speed, reckoned by Playback;
// when playback stops, the frame on screen becomes the main window's current frame.
#pragma once

#include <memory>

#include "document/playback.h"
#include "frames/frames.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/inputs.h"
#include "toolkit/magnifier.h"
#include "toolkit/timer.h"
#include "toolkit/tool_form.h"

namespace kesmar {

class CBitMap;
class TKesmar;

// What the preview keeps between sessions, in the user's settings.
struct PreviewSettings {
  TPlacement Place;  // Width 0 until the window was first placed
  int Speed = kDefaultSpeed;
  PlaybackOrder Order = PlaybackOrder::Loop;
  int Zoom = 0;  // 0: the largest that fits the window
  TBackground Background = TBackground::Checkerboard;
  QColor Colour = Qt::white;
  bool Grid = false;
  bool Onion = false;
};

// The system's steady clock, which the preview reads unless a test sets another.
const PlaybackClock& SystemPlaybackClock();

// The frame's pixels for the toolkit, rows from the top.
TPicture PictureOf(const CBitMap& frame);

// The backgrounds the preview and the canvas offer, in TBackground's order.
inline constexpr int kBackgroundCount = 4;
void FillBackgrounds(TComboBox& list);
// Takes the background chosen in `list`, asking `dialog` for the colour of «Свой цвет…»
// (starting from `colour`); false, and nothing changed, when the dialog is cancelled.
bool ChooseBackground(const TComboBox& list, TColorDialog& dialog, TBackground& background, QColor& colour);

class TPreview {
 public:
  TPreview(TKesmar& main, const PlaybackClock& clock);
  ~TPreview();
  TPreview(const TPreview&) = delete;
  TPreview& operator=(const TPreview&) = delete;

  // Shows the window (placed beside the main one the first time) or hides it.
  void Toggle();
  void Show();
  void Hide();
  bool Visible() const;

  // The cursor's frames or current frame changed: shown at once (the cursor's listener).
  void FramesChanged();
  // Brings playback up to the clock, shows the frame due and waits for the next.
  void Tick();

  void PlayPause();
  void StepNext();
  void StepPrevious();
  // One zoom step up or down; the view then keeps that zoom instead of fitting the window.
  void ZoomBy(int steps);
  // Reads the clock from `clock` from now on (tests); stops playback.
  void UseClock(const PlaybackClock& clock);

  const Playback& Player() const { return *playback_; }

  // Components of the window; it owns them.
  std::unique_ptr<TToolForm> Form;
  TMagnifier* View;
  TButton* btnPlay;
  TButton* btnPrev;
  TButton* btnNext;
  TLabel* lblSpeed;
  TSpinEdit* Speed;
  TComboBox* Order;
  TLabel* lblBackground;
  TComboBox* Background;
  TCheckBox* chkGrid;
  TCheckBox* chkOnion;
  TCheckBox* chkPointer;
  TLabel* Status;
  TSpinEdit* Zoom;  // the zoom shown beside the status, and changed there too
  // Below and beside the view while the magnified frame is larger than it.
  TScrollBar* HScroll;
  TScrollBar* VScroll;
  TTimer* Timer;
  TColorDialog* ColourDialog;

 private:
  void Layout();
  // Gives the view the room below the controls, less the scroll bars the zoomed frame needs.
  void FitView();
  // The scroll bars follow the view's place.
  void FollowScroll();
  // Shows the frame due; a tick rewrites the status text only a few times a second.
  void Display(bool tick = false);
  void Schedule();
  void Stopped(std::int32_t frame);
  void BackgroundChange();
  void SaveSettings();

  TKesmar& main_;
  const PlaybackClock* clock_;
  std::unique_ptr<Playback> playback_;
  std::chrono::nanoseconds statusShown_{0};  // when the status text was last written
  FrameId shownId_ = 0;                      // the frame on screen, to find it again after an edit
  int listenKey_ = 0;
  bool fitZoom_ = true;  // the zoom follows the window's size
  PreviewSettings settings_;
};

}  // namespace kesmar
