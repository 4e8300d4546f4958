#include "editor/preview.h"

#include <algorithm>
#include <memory>
#include <string>

#include "document/hot_spot_step.h"
#include "editor/canvas.h"
#include "editor/kesmar.h"
#include "image/bitmap.h"
#include "platform/settings.h"

namespace kesmar {

namespace {

constexpr int kClientWidth = 360;  // the window's size the first time it opens
constexpr int kViewTop = 146;      // the magnified view fills the window below the controls
constexpr int kViewHeight = 320;
constexpr int kMinViewHeight = 64;
constexpr int kFramePixels = 32;  // a frame's side, for the zoom that fits
constexpr std::chrono::milliseconds kStatusPeriod{250};

const char* const kOrders[] = {"По кругу", "Туда и обратно"};
const char* const kBackgrounds[] = {"Шахматка", "Чёрный", "Белый", "Свой цвет…"};
constexpr int kChosenColour = 3;  // the item of kBackgrounds that asks for a colour
static_assert(std::size(kBackgrounds) == kBackgroundCount);

}  // namespace

namespace {

PreviewSettings ReadSettings(const Settings& from) {
  PreviewSettings s;
  if (const auto place = from.Place(setting::kPreviewPlace); place && place->Width > 0 && place->Height > 0) {
    s.Place = {place->Left, place->Top, place->Width, place->Height};
  }
  s.Speed = from.Int(setting::kPreviewFramesPerSecond, kDefaultSpeed, kMinSpeed, kMaxSpeed);
  s.Order = from.Int(setting::kPreviewOrder, 0, 0, 1) == 0 ? PlaybackOrder::Loop : PlaybackOrder::BackAndForth;
  s.Zoom = from.Int(setting::kPreviewZoom, 0, 0, kMaxZoom);
  s.Background = static_cast<TBackground>(from.Int(setting::kPreviewBackground, 0, 0, 3));
  // Kept as red + 256 green + 65536 blue, as the settings files already hold it.
  const int colour = from.Int(setting::kPreviewColour, 0xFFFFFF, 0, 0xFFFFFF);
  s.Colour = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  s.Grid = from.Int(setting::kPreviewGrid, 0, 0, 1) == 1;
  s.Onion = from.Int(setting::kPreviewOnion, 0, 0, 1) == 1;
  return s;
}

void WriteSettings(Settings& to, const PreviewSettings& s) {
  if (s.Place.Width > 0)
    to.SetPlace(setting::kPreviewPlace, {s.Place.Left, s.Place.Top, s.Place.Width, s.Place.Height});
  to.SetInt(setting::kPreviewFramesPerSecond, s.Speed);
  to.SetInt(setting::kPreviewOrder, s.Order == PlaybackOrder::Loop ? 0 : 1);
  to.SetInt(setting::kPreviewZoom, s.Zoom);
  to.SetInt(setting::kPreviewBackground, static_cast<int>(s.Background));
  to.SetInt(setting::kPreviewColour, s.Colour.red() | s.Colour.green() << 8 | s.Colour.blue() << 16);
  to.SetInt(setting::kPreviewGrid, s.Grid ? 1 : 0);
  to.SetInt(setting::kPreviewOnion, s.Onion ? 1 : 0);
}

}  // namespace

const PlaybackClock& SystemPlaybackClock() {
  static const SteadyPlaybackClock clock;
  return clock;
}

TPicture PictureOf(const CBitMap& frame) {
  TPicture picture;
  picture.Width = std::max(0, frame.Width());
  picture.Height = std::max(0, frame.Height());
  picture.Pixels.resize(std::size_t(picture.Width) * std::size_t(picture.Height));
  for (int y = 0; y < picture.Height; ++y) {
    std::uint32_t* out = picture.Pixels.data() + std::size_t(y) * picture.Width;
    const std::int32_t stored = picture.Height - 1 - y;  // frames keep their bottom row first
    const bool wholeRow =
        frame.HasPixels() && static_cast<std::size_t>((stored + 1) * frame.RowStride()) <= frame.PixelBytes();
    const std::uint8_t* in = wholeRow ? frame.Pixels() + stored * frame.RowStride() : nullptr;
    for (int x = 0; x < picture.Width; ++x) {
      const PixelColor c =
          in != nullptr ? PixelColor{in[3 * x + 2], in[3 * x + 1], in[3 * x]} : frame.GetPixel(x, stored);
      out[x] = 0xFF000000u | std::uint32_t{c.R} << 16 | std::uint32_t{c.G} << 8 | c.B;
    }
  }
  return picture;
}

TPreview::TPreview(TKesmar& main, const PlaybackClock& clock)
    : Form(std::make_unique<TToolForm>(main, "Preview")),
      main_(main),
      clock_(&clock),
      playback_(std::make_unique<Playback>(clock)),
      settings_(ReadSettings(main.UserSettings())) {
  Form->SetCaption("Просмотр анимации");
  Form->SetFont(WindowFont());
  Form->SetMinClientSize(kClientWidth, kViewTop + kMinViewHeight);

  btnPlay = Form->Add<TButton>("btnPlay");
  btnPlay->SetCaption("Пуск");
  btnPrev = Form->Add<TButton>("btnPrev");
  btnPrev->SetCaption("< Кадр");
  btnNext = Form->Add<TButton>("btnNext");
  btnNext->SetCaption("Кадр >");
  lblSpeed = Form->Add<TLabel>("lblSpeed");
  lblSpeed->SetCaption("Скорость:");
  Speed = Form->Add<TSpinEdit>("Speed");
  Speed->SetRange(kMinSpeed, kMaxSpeed);
  Speed->SetSuffix(" кадр/с");
  Order = Form->Add<TComboBox>("Order");
  Order->SetItems({std::begin(kOrders), std::end(kOrders)});
  lblBackground = Form->Add<TLabel>("lblBackground");
  lblBackground->SetCaption("Фон:");
  Background = Form->Add<TComboBox>("Background");
  FillBackgrounds(*Background);
  chkGrid = Form->Add<TCheckBox>("chkGrid");
  chkGrid->SetCaption("Сетка");
  chkOnion = Form->Add<TCheckBox>("chkOnion");
  chkOnion->SetCaption("Калька: предыдущий кадр");
  chkPointer = Form->Add<TCheckBox>("chkPointer");
  chkPointer->SetCaption("Проверить как курсор");
  Status = Form->Add<TLabel>("Status");
  Zoom = Form->Add<TSpinEdit>("Zoom");
  Zoom->SetRange(kMinZoom, kMaxZoom);
  Zoom->SetSuffix("×");
  View = Form->Add<TMagnifier>("View");
  View->SetScrollable(true);
  HScroll = Form->Add<TScrollBar>("HScroll", Qt::Horizontal);
  VScroll = Form->Add<TScrollBar>("VScroll", Qt::Vertical);
  HScroll->SetVisible(false);
  VScroll->SetVisible(false);
  Timer = Form->Add<TTimer>("Timer");
  ColourDialog = Form->Add<TColorDialog>("ColourDialog");
  ColourDialog->Title = "Цвет фона";

  // The stored settings.
  playback_->SetSpeed(settings_.Speed);
  playback_->SetOrder(settings_.Order);
  Speed->SetValue(playback_->Speed());
  Order->SetItemIndex(settings_.Order == PlaybackOrder::Loop ? 0 : 1);
  Background->SetItemIndex(static_cast<int>(settings_.Background));
  View->SetBackground(settings_.Background, settings_.Colour);
  ColourDialog->Color = settings_.Colour;
  chkGrid->SetChecked(settings_.Grid);
  View->SetGrid(settings_.Grid);
  chkOnion->SetChecked(settings_.Onion);
  if (settings_.Zoom > 0) {
    fitZoom_ = false;
    View->SetZoom(settings_.Zoom);
  }

  btnPlay->OnClick = [this](TComponent*) { PlayPause(); };
  btnPrev->OnClick = [this](TComponent*) { StepPrevious(); };
  btnNext->OnClick = [this](TComponent*) { StepNext(); };
  Speed->OnChange = [this](TComponent*) {
    playback_->SetSpeed(Speed->Value());
    Schedule();
    SaveSettings();
  };
  Order->OnChange = [this](TComponent*) {
    playback_->SetOrder(Order->ItemIndex() == 0 ? PlaybackOrder::Loop : PlaybackOrder::BackAndForth);
    Display();
    Schedule();
    SaveSettings();
  };
  Background->OnChange = [this](TComponent*) { BackgroundChange(); };
  chkGrid->OnClick = [this](TComponent*) {
    View->SetGrid(chkGrid->Checked());
    SaveSettings();
  };
  chkOnion->OnClick = [this](TComponent*) {
    Display();
    SaveSettings();
  };
  chkPointer->OnClick = [this](TComponent*) {
    View->SetPointerTest(chkPointer->Checked());
    // The pointer is tried as it will move: the animation plays.
    if (chkPointer->Checked() && !playback_->Playing()) PlayPause();
  };
  View->OnZoom = [this](TComponent*, int notches) { ZoomBy(notches); };
  View->OnScroll = [this](TComponent*) { FollowScroll(); };
  HScroll->OnChange = [this](TComponent*) { View->ScrollTo(HScroll->Position(), View->Scroll().Y); };
  VScroll->OnChange = [this](TComponent*) { View->ScrollTo(View->Scroll().X, VScroll->Position()); };
  Zoom->OnChange = [this](TComponent*) { ZoomBy(Zoom->Value() - View->Zoom()); };
  // The pointer test's Shift+click sets the cursor's own hot spot, as the canvas tool does.
  View->OnHotSpotClick = [this](TComponent*, int x, int y) {
    const CHotSpot spot = ClampedHotSpot({x, y});
    if (spot != main_.Cursor().HotSpot()) main_.Cursor().Apply(std::make_unique<CHotSpotStep>(spot));
  };
  View->OnResize = [this](TComponent*) {
    if (fitZoom_) View->SetZoom(View->FittingZoom(kFramePixels, kFramePixels));
    Display();
  };
  Timer->OnTimer = [this](TComponent*) { Tick(); };
  Form->OnResize = [this](TComponent*) { Layout(); };
  Form->OnClose = [this](TComponent*) {
    if (playback_->Playing()) Stopped(playback_->Stop());
    SaveSettings();
  };

  Form->AddShortcut("Space", [this](TComponent*) { PlayPause(); });
  // «,» and «.», also where a Russian layout puts Б and Ю on those keys.
  for (const char* key : {",", "Б"}) Form->AddShortcut(key, [this](TComponent*) { StepPrevious(); });
  for (const char* key : {".", "Ю"}) Form->AddShortcut(key, [this](TComponent*) { StepNext(); });
  for (const char* key : {"+", "="}) Form->AddShortcut(key, [this](TComponent*) { ZoomBy(+1); });
  Form->AddShortcut("-", [this](TComponent*) { ZoomBy(-1); });
  Form->AddShortcut("Esc", [this](TComponent*) { Hide(); });

  // Every change of the cursor shows at once, also while playing.
  listenKey_ = main_.Cursor().Listen([this](CursorEvent e) {
    if (e == CursorEvent::Changed || !main_.Cursor().Operating()) FramesChanged();
  });
  View->ShowHotSpot(main_.Canvas != nullptr && main_.Canvas->Tool() == DrawingTool::HotSpot);
  Layout();
  FramesChanged();
}

TPreview::~TPreview() {
  main_.Cursor().Unlisten(listenKey_);
  Timer->OnTimer = nullptr;
  Timer->Stop();
  SaveSettings();
}

void TPreview::Toggle() {
  if (Visible()) {
    Hide();
  } else {
    Show();
  }
}

void TPreview::Show() {
  Form->PlaceFirstTime(settings_.Place, kClientWidth, kViewTop + kViewHeight);
  Form->Show();
  FramesChanged();
}

void TPreview::Hide() {
  if (playback_->Playing()) Stopped(playback_->Stop());
  SaveSettings();
  Form->Hide();
}

bool TPreview::Visible() const { return Form->Visible(); }

void TPreview::Layout() {
  const int width = Form->ClientWidth(), height = Form->ClientHeight();
  btnPlay->SetBounds(8, 6, 90, 25);
  btnPrev->SetBounds(104, 6, 80, 25);
  btnNext->SetBounds(188, 6, 80, 25);
  lblSpeed->SetBounds(8, 42, 60, 13);
  Speed->SetBounds(72, 38, 96, 22);
  Order->SetBounds(176, 38, width - 184, 22);
  lblBackground->SetBounds(8, 70, 60, 13);
  Background->SetBounds(72, 66, 128, 22);
  chkGrid->SetBounds(212, 66, width - 220, 22);
  chkOnion->SetBounds(8, 92, 184, 22);
  chkPointer->SetBounds(196, 92, width - 204, 22);
  Status->SetBounds(8, 122, width - 112, 13);
  Zoom->SetBounds(width - 96, 118, 88, 22);
  View->SetBounds(0, kViewTop, width, std::max(1, height - kViewTop));
  FitView();
}

void TPreview::FitView() {
  const int width = Form->ClientWidth(), height = std::max(1, Form->ClientHeight() - kViewTop);
  const int bar = VScroll->Thickness();
  // A bar on one side takes room from the other, which may need its bar then: at most three rounds.
  bool across = false, down = false;
  for (int round = 0; round < 3; ++round) {
    View->SetBounds(0, kViewTop, std::max(1, width - (down ? bar : 0)), std::max(1, height - (across ? bar : 0)));
    const TScrollState s = View->Scroll();
    if ((s.MaxX > 0) == across && (s.MaxY > 0) == down) break;
    across = s.MaxX > 0;
    down = s.MaxY > 0;
  }
  HScroll->SetBounds(0, kViewTop + View->Height(), View->Width(), bar);
  VScroll->SetBounds(View->Width(), kViewTop, bar, View->Height());
  HScroll->SetVisible(across);
  VScroll->SetVisible(down);
  FollowScroll();
}

void TPreview::FollowScroll() {
  const TScrollState s = View->Scroll();
  HScroll->SetRange(0, s.MaxX, s.PageX, s.Step);
  VScroll->SetRange(0, s.MaxY, s.PageY, s.Step);
  HScroll->SetPosition(s.X);
  VScroll->SetPosition(s.Y);
}

void TPreview::FramesChanged() {
  View->SetHotSpot(main_.Cursor().HotSpot().X, main_.Cursor().HotSpot().Y);
  const CFrames& frames = main_.Cursor().Frames();
  const std::int32_t count = frames.Count();
  if (playback_->Playing()) {
    // Find the frame on screen again: where it was, beside it (a move), or anywhere.
    std::int32_t at = 0;
    const std::int32_t was = playback_->Shown();
    for (const std::int32_t p : {was, was - 1, was + 1}) {
      if (at == 0 && shownId_ != 0 && frames.IdAt(p) == shownId_) at = p;
    }
    if (at == 0) at = frames.IndexOf(shownId_);
    playback_->FramesChanged(count, at);
    if (!playback_->Playing()) btnPlay->SetCaption("Пуск");
  } else {
    playback_->Show(main_.Cursor().Position(), count);
  }
  Display();
  Schedule();
}

void TPreview::Tick() {
  if (playback_->Tick()) Display(true);
  Schedule();
}

void TPreview::Display(bool tick) {
  const std::int32_t shown = playback_->Shown();
  const CBitMap* image = shown > 0 ? main_.Cursor().Frames().Find(shown) : nullptr;
  shownId_ = main_.Cursor().Frames().IdAt(shown);
  View->SetPicture(image != nullptr ? PictureOf(*image) : TPicture{});
  const CBitMap* before =
      chkOnion->Checked() && playback_->Previous() > 0 ? main_.Cursor().Frames().Find(playback_->Previous()) : nullptr;
  View->SetUnderlay(before != nullptr ? PictureOf(*before) : TPicture{});
  Zoom->SetValue(View->Zoom());
  // While playing, the number changes faster than anyone reads it (and its text layout
  // would cost more than the frame): a few times a second.
  const std::chrono::nanoseconds now = clock_->Now();
  if (tick && now - statusShown_ < kStatusPeriod && now >= statusShown_) return;
  statusShown_ = now;
  const std::string zoom = ", увеличение " + std::to_string(View->Zoom()) + "×";
  Status->SetCaption(shown > 0 ? "Кадр " + std::to_string(shown) + " из " + std::to_string(playback_->Count()) + zoom
                               : "Нет кадров" + zoom);
  // A label takes its text's width; in a wider font it would run under the zoom box beside it.
  Status->SetBounds(8, 122, std::max(0, Form->ClientWidth() - 112), 13);
}

void TPreview::Schedule() {
  const std::chrono::nanoseconds wait = playback_->UntilNextFrame();
  if (wait == std::chrono::nanoseconds::max() || !Form->Visible()) {
    Timer->Stop();
    return;
  }
  // Rounded up: a tick that comes early would find nothing due and wait once more.
  Timer->StartOnce(static_cast<int>((wait.count() + 999'999) / 1'000'000));
}

void TPreview::PlayPause() {
  if (playback_->Playing()) {
    Stopped(playback_->Stop());
    return;
  }
  if (!playback_->Play()) return;
  btnPlay->SetCaption("Пауза");
  Display();
  Schedule();
}

void TPreview::StepNext() { Stopped(playback_->StepNext()); }
void TPreview::StepPrevious() { Stopped(playback_->StepPrevious()); }

// The frame on screen becomes the current one, and the band follows.
void TPreview::Stopped(std::int32_t frame) {
  btnPlay->SetCaption("Пуск");
  Timer->Stop();
  if (frame > 0) main_.Cursor().SetPosition(frame);
  FramesChanged();
}

void TPreview::ZoomBy(int steps) {
  fitZoom_ = false;
  View->SetZoom(View->Zoom() + steps);
  FitView();
  Display();
}

void TPreview::UseClock(const PlaybackClock& clock) {
  if (playback_->Playing()) Stopped(playback_->Stop());
  clock_ = &clock;
  auto fresh = std::make_unique<Playback>(clock);
  fresh->SetSpeed(playback_->Speed());
  fresh->SetOrder(playback_->Order());
  playback_ = std::move(fresh);
  FramesChanged();
}

void FillBackgrounds(TComboBox& list) { list.SetItems({std::begin(kBackgrounds), std::end(kBackgrounds)}); }

bool ChooseBackground(const TComboBox& list, TColorDialog& dialog, TBackground& background, QColor& colour) {
  const int index = list.ItemIndex();
  if (index == kChosenColour) {
    dialog.Color = colour;
    if (!dialog.Execute()) return false;
    colour = dialog.Color;
  }
  background = static_cast<TBackground>(index);
  return true;
}

void TPreview::BackgroundChange() {
  if (!ChooseBackground(*Background, *ColourDialog, settings_.Background, settings_.Colour)) {
    Background->SetItemIndex(static_cast<int>(settings_.Background));
    return;
  }
  View->SetBackground(settings_.Background, settings_.Colour);
  SaveSettings();
}

void TPreview::SaveSettings() {
  settings_.Speed = playback_->Speed();
  settings_.Order = playback_->Order();
  settings_.Grid = chkGrid->Checked();
  settings_.Onion = chkOnion->Checked();
  settings_.Zoom = fitZoom_ ? 0 : View->Zoom();
  if (Form->Visible()) settings_.Place = Form->Placement();
  WriteSettings(main_.UserSettings(), settings_);
}

}  // namespace kesmar
