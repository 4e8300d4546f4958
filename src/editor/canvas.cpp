#include "editor/canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "document/hot_spot_step.h"
#include "editor/kesmar.h"
#include "editor/preview.h"
#include "image/bitmap.h"
#include "platform/settings.h"

namespace kesmar {

namespace {

constexpr int kClientWidth = 380;  // the window's size the first time it opens
constexpr int kViewTop = 212;      // the magnified view fills the window below the controls
constexpr int kViewHeight = 420;
constexpr int kMinViewHeight = 64;
constexpr int kFramePixels = 32;  // a frame's side, for the zoom that fits
constexpr std::size_t kRecentKept = 8;
constexpr int kStatusInterval = 40;  // ms between the status line's texts while a stroke is drawn

const char* const kTools[] = {"Карандаш", "Линия",   "Прямоугольник", "Эллипс",
                              "Заливка",  "Пипетка", "Замена цвета",  "Горячая точка"};
const char* const kOnions[] = {"Без кальки", "Предыдущий кадр", "Следующий кадр", "Оба соседних"};

// The colour strip: primary and secondary swatches, the recent colours beside them, the
// palette below in rows.
constexpr int kSwatch = 28;         // primary and secondary
constexpr int kSecondaryLeft = 32;  // the secondary swatch's left edge
constexpr int kChip = 14;           // one recent or palette colour
constexpr int kRecentLeft = 68;
constexpr int kRecentTop = 7;
constexpr int kPaletteTop = 32;
constexpr int kPaletteColumns = 16;
constexpr int kColoursWidth = kPaletteColumns * kChip;
constexpr int kColoursHeight = kPaletteTop + 4 * kChip;

QColor QtColor(PixelColor c) { return QColor(c.R, c.G, c.B); }
PixelColor FromQtColor(const QColor& c) {
  return {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())};
}

CanvasSettings ReadSettings(const Settings& from) {
  CanvasSettings s;
  if (const auto place = from.Place(setting::kCanvasPlace); place && place->Width > 0 && place->Height > 0) {
    s.Place = {place->Left, place->Top, place->Width, place->Height};
  }
  s.Zoom = from.Int(setting::kCanvasZoom, 0, 0, kMaxCanvasZoom);
  s.Grid = from.Int(setting::kCanvasGrid, 0, 0, 1) == 1;
  s.Onion = static_cast<OnionSkin>(from.Int(setting::kCanvasOnion, 0, 0, 3));
  s.Tool = static_cast<DrawingTool>(from.Int(setting::kCanvasTool, 0, 0, int(std::size(kTools)) - 1));
  s.Background = static_cast<TBackground>(from.Int(setting::kCanvasBackground, 0, 0, kBackgroundCount - 1));
  const int colour = from.Int(setting::kCanvasColour, 0xFFFFFF, 0, 0xFFFFFF);
  s.Colour = QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
  return s;
}

void WriteSettings(Settings& to, const CanvasSettings& s) {
  if (s.Place.Width > 0) to.SetPlace(setting::kCanvasPlace, {s.Place.Left, s.Place.Top, s.Place.Width, s.Place.Height});
  to.SetInt(setting::kCanvasZoom, s.Zoom);
  to.SetInt(setting::kCanvasGrid, s.Grid ? 1 : 0);
  to.SetInt(setting::kCanvasOnion, static_cast<int>(s.Onion));
  to.SetInt(setting::kCanvasTool, static_cast<int>(s.Tool));
  to.SetInt(setting::kCanvasBackground, static_cast<int>(s.Background));
  to.SetInt(setting::kCanvasColour, int(s.Colour.rgb() & 0xFFFFFF));  // 0xRRGGBB
}

// Half of each of two pictures of one size; the one alone when the other is empty.
TPicture Blend(TPicture a, const TPicture& b) {
  if (a.Pixels.empty()) return b;
  if (b.Pixels.size() != a.Pixels.size()) return a;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
    const std::uint32_t x = a.Pixels[i], y = b.Pixels[i];
    a.Pixels[i] = 0xFF000000u | ((((x & 0xFEFEFEu) >> 1) + ((y & 0xFEFEFEu) >> 1)) & 0xFFFFFFu);
  }
  return a;
}

}  // namespace

std::string HexOf(PixelColor c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.R, c.G, c.B);
  return text;
}

std::optional<PixelColor> ParseHex(const std::string& text) {
  std::string digits = text;
  digits.erase(0, digits.find_first_not_of(' '));
  digits.erase(digits.find_last_not_of(' ') + 1);
  if (!digits.empty() && digits[0] == '#') digits.erase(0, 1);
  if (digits.size() != 6) return std::nullopt;
  std::uint32_t value = 0;
  for (const char ch : digits) {
    int v = -1;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    if (v < 0) return std::nullopt;
    value = value * 16 + std::uint32_t(v);
  }
  return PixelColor{std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

// A stroke in progress: the frame it started on, the frame as it was and the scratch copy
// drawn on, the button and its colour, and the points so far.
struct TCanvas::Stroke {
  FrameId Id = 0;
  std::unique_ptr<CBitMap> Before;
  std::unique_ptr<CBitMap> Work;
  DrawingTool Tool = DrawingTool::Pencil;
  PixelColor Colour;
  Qt::MouseButton Button = Qt::LeftButton;
  PixelPoint Start, Last;
};

TCanvas::TCanvas(TKesmar& main)
    : Form(std::make_unique<TToolForm>(main, "Canvas")), main_(main), settings_(ReadSettings(main.UserSettings())) {
  Form->SetCaption("Холст");
  Form->SetFont(WindowFont());
  Form->SetMinClientSize(kClientWidth, kViewTop + kMinViewHeight);

  cmbTool = Form->Add<TComboBox>("cmbTool");
  cmbTool->SetItems({std::begin(kTools), std::end(kTools)});
  chkMirror = Form->Add<TCheckBox>("chkMirror");
  chkMirror->SetCaption("Зеркально");
  chkGrid = Form->Add<TCheckBox>("chkGrid");
  chkGrid->SetCaption("Сетка");
  lblBackground = Form->Add<TLabel>("lblBackground");
  lblBackground->SetCaption("Фон:");
  Background = Form->Add<TComboBox>("Background");
  FillBackgrounds(*Background);
  lblOnion = Form->Add<TLabel>("lblOnion");
  lblOnion->SetCaption("Калька:");
  Onion = Form->Add<TComboBox>("Onion");
  Onion->SetItems({std::begin(kOnions), std::end(kOnions)});
  Colours = Form->Add<TImage>("Colours");
  Hex = Form->Add<TLabeledEdit>("Hex");
  Hex->EditLabel().SetCaption("Цвет:");
  Hex->SetMaxLength(7);
  btnColour = Form->Add<TButton>("btnColour");
  btnColour->SetCaption("Выбрать…");
  chkAllFrames = Form->Add<TCheckBox>("chkAllFrames");
  chkAllFrames->SetCaption("Все кадры");
  btnFlipH = Form->Add<TButton>("btnFlipH");
  btnFlipH->SetCaption("↔");
  btnFlipV = Form->Add<TButton>("btnFlipV");
  btnFlipV->SetCaption("↕");
  btnRotateLeft = Form->Add<TButton>("btnRotateLeft");
  btnRotateLeft->SetCaption("↺ 90°");
  btnRotateRight = Form->Add<TButton>("btnRotateRight");
  btnRotateRight->SetCaption("↻ 90°");
  btnRotate180 = Form->Add<TButton>("btnRotate180");
  btnRotate180->SetCaption("180°");
  Status = Form->Add<TLabel>("Status");
  StatusLater = Form->Add<TTimer>("StatusLater");
  View = Form->Add<TMagnifier>("View");
  View->SetZoomLimit(kMaxCanvasZoom);
  View->SetDrawing(true);
  ColourDialog = Form->Add<TColorDialog>("ColourDialog");
  ColourDialog->Title = "Цвет рисования";
  BackgroundDialog = Form->Add<TColorDialog>("BackgroundDialog");
  BackgroundDialog->Title = "Цвет фона";

  // The stored settings.
  tool_ = settings_.Tool;
  cmbTool->SetItemIndex(static_cast<int>(tool_));
  View->ShowHotSpot(tool_ == DrawingTool::HotSpot);
  chkGrid->SetChecked(settings_.Grid);
  View->SetGrid(settings_.Grid);
  Background->SetItemIndex(static_cast<int>(settings_.Background));
  View->SetBackground(settings_.Background, settings_.Colour);
  Onion->SetItemIndex(static_cast<int>(settings_.Onion));
  if (settings_.Zoom > 0) {
    fitZoom_ = false;
    View->SetZoom(settings_.Zoom);
  }
  Hex->SetText(HexOf(Primary()));

  cmbTool->OnChange = [this](TComponent*) { SetTool(static_cast<DrawingTool>(cmbTool->ItemIndex())); };
  chkGrid->OnClick = [this](TComponent*) {
    View->SetGrid(chkGrid->Checked());
    SaveSettings();
  };
  Background->OnChange = [this](TComponent*) { BackgroundChange(); };
  Onion->OnChange = [this](TComponent*) {
    Display();
    SaveSettings();
  };
  Colours->OnMouseDown = [this](TComponent*, Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint at) {
    ColoursClick(b, at.x(), at.y());
  };
  Hex->OnEditingFinished = [this](TComponent*) { HexEntered(); };
  btnColour->OnClick = [this](TComponent*) { ChooseColour(); };
  btnFlipH->OnClick = [this](TComponent*) { Transform(FrameTransform::FlipHorizontal, chkAllFrames->Checked()); };
  btnFlipV->OnClick = [this](TComponent*) { Transform(FrameTransform::FlipVertical, chkAllFrames->Checked()); };
  btnRotateLeft->OnClick = [this](TComponent*) { Transform(FrameTransform::RotateLeft, chkAllFrames->Checked()); };
  btnRotateRight->OnClick = [this](TComponent*) { Transform(FrameTransform::RotateRight, chkAllFrames->Checked()); };
  btnRotate180->OnClick = [this](TComponent*) { Transform(FrameTransform::Rotate180, chkAllFrames->Checked()); };
  View->OnPointerDown = [this](TComponent*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    PointerDown(b, m, x, y);
  };
  View->OnPointerMove = [this](TComponent*, Qt::MouseButton, Qt::KeyboardModifiers m, int x, int y) {
    PointerMove(m, x, y);
  };
  View->OnPointerUp = [this](TComponent*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    PointerUp(b, m, x, y);
  };
  View->OnPointerLeave = [this](TComponent*) { ShowStatus(-1, -1); };
  StatusLater->OnTimer = [this](TComponent*) {
    ShowStatus(statusAt_.X, statusAt_.Y);
    Status->PaintNow();  // not left for the next move's cells to carry
  };
  View->OnZoom = [this](TComponent*, int notches) { ZoomBy(notches); };
  View->OnResize = [this](TComponent*) {
    if (fitZoom_) View->SetZoom(View->FittingZoom(kFramePixels, kFramePixels));
    Display();
    ShowStatus(-1, -1);
  };
  Form->OnResize = [this](TComponent*) { Layout(); };
  Form->OnClose = [this](TComponent*) {
    CancelStroke();
    SaveSettings();
  };

  // The tool keys, also where a Russian layout puts its letters on those keys.
  const struct {
    const char* latin;
    const char* cyrillic;
    DrawingTool tool;
  } keys[] = {
      {"B", "И", DrawingTool::Pencil},  {"L", "Д", DrawingTool::Line},    {"U", "Г", DrawingTool::Rectangle},
      {"O", "Щ", DrawingTool::Ellipse}, {"G", "П", DrawingTool::Fill},    {"I", "Ш", DrawingTool::Picker},
      {"R", "К", DrawingTool::Replace}, {"H", "Р", DrawingTool::HotSpot},
  };
  for (const auto& k : keys) {
    for (const char* key : {k.latin, k.cyrillic})
      Form->AddShortcut(key, [this, t = k.tool](TComponent*) { SetTool(t); });
  }
  for (const char* key : {"X", "Ч"}) Form->AddShortcut(key, [this](TComponent*) { SwapColours(); });
  for (const char* key : {"M", "Ь"}) Form->AddShortcut(key, [this](TComponent*) { chkMirror->Click(); });
  for (const char* key : {"+", "="}) Form->AddShortcut(key, [this](TComponent*) { ZoomBy(+1); });
  Form->AddShortcut("-", [this](TComponent*) { ZoomBy(-1); });
  Form->AddShortcut("Esc", [this](TComponent*) { CancelStroke(); });
  const struct {
    const char* key;
    FrameTransform t;
  } shifts[] = {{"Left", FrameTransform::ShiftLeft},
                {"Right", FrameTransform::ShiftRight},
                {"Up", FrameTransform::ShiftUp},
                {"Down", FrameTransform::ShiftDown}};
  for (const auto& s : shifts) {
    Form->AddShortcut(std::string("Ctrl+") + s.key, [this, t = s.t](TComponent*) { Transform(t, false); });
    Form->AddShortcut(std::string("Ctrl+Shift+") + s.key, [this, t = s.t](TComponent*) { Transform(t, true); });
  }
  // Ctrl+Z, Ctrl+Y and F8 are the main window's menu keys, which act in its tool windows too;
  // Ctrl+C, Ctrl+X and Ctrl+V as well, and they come back here (CanvasHasTheKeys).

  listenKey_ = main_.Cursor().Listen([this](CursorEvent) { FramesChanged(); });
  Layout();
  FramesChanged();
  ShowStatus(-1, -1);
}

TCanvas::~TCanvas() {
  main_.Cursor().Unlisten(listenKey_);
  SaveSettings();
}

void TCanvas::Toggle() {
  if (Visible()) {
    Hide();
  } else {
    Show();
  }
}

void TCanvas::Show() {
  // Not over the preview where that stands already: beside it.
  const bool preview = main_.Preview != nullptr && main_.Preview->Visible();
  const TPlacement beside = preview ? main_.Preview->Form->Placement() : TPlacement{};
  Form->PlaceFirstTime(settings_.Place, kClientWidth, kViewTop + kViewHeight, preview ? &beside : nullptr);
  Form->Show();
  View->SetFocus();  // the tool keys act at once
  FramesChanged();
}

void TCanvas::Hide() {
  CancelStroke();
  SaveSettings();
  Form->Hide();
}

bool TCanvas::Visible() const { return Form->Visible(); }

void TCanvas::Layout() {
  const int width = Form->ClientWidth(), height = Form->ClientHeight();
  cmbTool->SetBounds(8, 6, 150, 22);
  chkMirror->SetBounds(168, 6, 110, 22);
  chkGrid->SetBounds(284, 6, width - 292, 22);
  lblBackground->SetBounds(8, 38, 40, 13);
  Background->SetBounds(52, 34, 110, 22);
  lblOnion->SetBounds(168, 38, 56, 13);
  Onion->SetBounds(226, 34, width - 234, 22);
  Colours->SetBounds(8, 64, kColoursWidth, kColoursHeight);
  Hex->SetBounds(244, 82, width - 252, 22);
  Hex->PlaceLabel();
  btnColour->SetBounds(244, 112, width - 252, 25);
  chkAllFrames->SetBounds(8, 158, 90, 22);
  int left = 100;
  for (TButton* b : {btnFlipH, btnFlipV, btnRotateLeft, btnRotateRight, btnRotate180}) {
    const int w = b == btnFlipH || b == btnFlipV ? 36 : 52;
    b->SetBounds(left, 156, w, 25);
    left += w + 4;
  }
  Status->SetBounds(8, 190, width - 16, 13);
  View->SetBounds(0, kViewTop, width, std::max(1, height - kViewTop));
  PaintColours();
}

void TCanvas::FramesChanged() {
  // An edit from elsewhere (undo, an external edit, a deleted frame, another frame chosen)
  // ends the stroke that was drawn on the frame as it was.
  if (stroke_ != nullptr && !committing_) stroke_.reset();
  if (Visible() && countedAt_ != main_.Cursor().Revision()) CountColours();
  Display();
}

void TCanvas::CountColours() {
  const CCursor& cursor = main_.Cursor();
  const ColorCounts* change = cursor.ColorChange();
  if (countedAt_ && *countedAt_ + 1 == cursor.Revision() && change != nullptr) {
    for (const auto& [packed, n] : *change) AddCount(colourCounts_, packed, n);
  } else {
    std::vector<const CBitMap*> frames;
    for (std::int32_t p = 1; p <= cursor.Frames().Count(); ++p) frames.push_back(cursor.Frames().Find(p));
    colourCounts_ = CountColors(frames);
  }
  countedAt_ = cursor.Revision();
  std::vector<PixelColor> palette = MostUsed(colourCounts_);
  if (palette == palette_) return;
  palette_ = std::move(palette);
  PaintColours();
}

void TCanvas::Display() {
  const CCursor& cursor = main_.Cursor();
  View->SetHotSpot(cursor.HotSpot().X, cursor.HotSpot().Y);
  const CBitMap* frame = stroke_ != nullptr ? stroke_->Work.get() : cursor.Current();
  View->SetPicture(frame != nullptr ? PictureOf(*frame) : TPicture{});
  const auto onion = static_cast<OnionSkin>(std::max(0, Onion->ItemIndex()));
  TPicture under;
  const std::int32_t p = cursor.Position();
  if (onion == OnionSkin::Previous || onion == OnionSkin::Both) {
    if (const CBitMap* before = cursor.Frames().Find(p - 1)) under = PictureOf(*before);
  }
  if (onion == OnionSkin::Next || onion == OnionSkin::Both) {
    if (const CBitMap* after = cursor.Frames().Find(p + 1)) under = Blend(std::move(under), PictureOf(*after));
  }
  View->SetUnderlay(std::move(under));
}

void TCanvas::ShowStatusLater(int x, int y) {
  statusAt_ = {x, y};
  if (!StatusLater->Active()) StatusLater->StartOnce(kStatusInterval);
}

void TCanvas::ShowStatus(int x, int y) {
  StatusLater->Stop();  // this one is newer
  const TPicture& picture = View->Picture();
  const std::string zoom = "увеличение " + std::to_string(View->Zoom()) + "×";
  if (x < 0 || y < 0 || x >= picture.Width || y >= picture.Height) {
    Status->SetCaption(zoom);
    return;
  }
  const std::uint32_t v = picture.Pixels[std::size_t(y) * picture.Width + x];
  const PixelColor c{std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
  Status->SetCaption(std::to_string(x) + ", " + std::to_string(y) + "  " + HexOf(c) + "   " + zoom);
}

void TCanvas::SetTool(DrawingTool tool) {
  if (stroke_ != nullptr) CancelStroke();
  tool_ = tool;
  cmbTool->SetItemIndex(static_cast<int>(tool));
  View->ShowHotSpot(tool == DrawingTool::HotSpot);
  // The preview shows the same cross while the hot spot is being placed.
  if (main_.Preview != nullptr) main_.Preview->View->ShowHotSpot(tool == DrawingTool::HotSpot);
  SaveSettings();
}

void TCanvas::SetColour(bool primary, PixelColor c) {
  colours_[primary ? 0 : 1] = c;
  if (primary) Hex->SetText(HexOf(c));
  PaintColours();
}

void TCanvas::SwapColours() {
  std::swap(colours_[0], colours_[1]);
  Hex->SetText(HexOf(colours_[0]));
  PaintColours();
}

void TCanvas::Used(PixelColor c) {
  std::erase(recent_, c);
  recent_.insert(recent_.begin(), c);
  if (recent_.size() > kRecentKept) recent_.resize(kRecentKept);
  PaintColours();
}

void TCanvas::PaintColours() {
  Colours->EnsureSurface();
  Colours->FillRect(QRect(0, 0, Colours->SurfaceWidth(), Colours->SurfaceHeight()), QColor(0xF0, 0xF0, 0xF0));
  auto swatch = [this](int left, int top, int side, PixelColor c) {
    Colours->FillRect(QRect(left, top, side, side), QColor(0x40, 0x40, 0x40));
    Colours->FillRect(QRect(left + 1, top + 1, side - 2, side - 2), QtColor(c));
  };
  swatch(0, 0, kSwatch, colours_[0]);
  swatch(kSecondaryLeft, 0, kSwatch, colours_[1]);
  for (std::size_t i = 0; i < recent_.size(); ++i) swatch(kRecentLeft + int(i) * kChip, kRecentTop, kChip, recent_[i]);
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    swatch(int(i % kPaletteColumns) * kChip, kPaletteTop + int(i / kPaletteColumns) * kChip, kChip, palette_[i]);
  }
  Colours->Repaint();
}

void TCanvas::ColoursClick(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  const bool primary = button == Qt::LeftButton;
  if (y < kSwatch && x < kSecondaryLeft + kSwatch) {
    if (x >= kSecondaryLeft) SwapColours();  // a click on the secondary brings it to the front
    return;
  }
  const std::vector<PixelColor>* from = nullptr;
  std::size_t i = 0;
  if (y >= kRecentTop && y < kRecentTop + kChip && x >= kRecentLeft) {
    from = &recent_;
    i = std::size_t((x - kRecentLeft) / kChip);
  } else if (y >= kPaletteTop && x >= 0 && x < kColoursWidth) {
    from = &palette_;
    i = std::size_t((y - kPaletteTop) / kChip * kPaletteColumns + x / kChip);
  }
  if (from != nullptr && i < from->size()) SetColour(primary, (*from)[i]);
}

void TCanvas::ChooseColour() {
  ColourDialog->Color = QtColor(Primary());
  if (ColourDialog->Execute()) SetColour(true, FromQtColor(ColourDialog->Color));
}

void TCanvas::HexEntered() {
  if (const auto c = ParseHex(Hex->Text())) {
    SetColour(true, *c);
  } else {
    Hex->SetText(HexOf(Primary()));  // the text goes back to the colour it stands for
  }
}

void TCanvas::PointerDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) {
  if (stroke_ != nullptr || (button != Qt::LeftButton && button != Qt::RightButton)) return;
  CCursor& cursor = main_.Cursor();
  const CBitMap* frame = cursor.Current();
  if (frame == nullptr) return;
  const bool primary = button == Qt::LeftButton;
  const PixelColor colour = colours_[primary ? 0 : 1];
  const PixelPoint p{x, y};
  const bool inside = x >= 0 && y >= 0 && x < frame->Width() && y < frame->Height();
  const FrameId id = cursor.Frames().IdAt(cursor.Position());
  if (tool_ == DrawingTool::Picker || (modifiers & Qt::AltModifier)) {
    if (inside) SetColour(primary, ColorAt(*frame, p));
    return;
  }
  if (tool_ == DrawingTool::HotSpot) {  // Alt+click still picks, as with every tool
    const CHotSpot spot{x, y};
    if (inside && primary && spot != cursor.HotSpot()) cursor.Apply(std::make_unique<CHotSpotStep>(spot));
    return;
  }
  if (tool_ == DrawingTool::Fill || tool_ == DrawingTool::Replace) {
    if (!inside) return;
    if (tool_ == DrawingTool::Replace && (modifiers & Qt::ShiftModifier)) {
      ReplaceColorInAllFrames(cursor, ColorAt(*frame, p), colour);
    } else {
      auto painted = CopyImage(*frame);
      if (tool_ == DrawingTool::Replace) {
        ReplaceColor(*painted, ColorAt(*frame, p), colour);
      } else {
        const Connectivity connectivity = (modifiers & Qt::ShiftModifier) ? Connectivity::Eight : Connectivity::Four;
        FloodFill(*painted, p, colour, connectivity);
        if (Mirror()) FloodFill(*painted, {frame->Width() - 1 - x, y}, colour, connectivity);
      }
      PaintFrame(cursor, id, *painted, tool_);
    }
    Used(colour);
    return;
  }
  stroke_ = std::make_unique<Stroke>();
  stroke_->Id = id;
  stroke_->Before = CopyImage(*frame);
  stroke_->Work = CopyImage(*frame);
  stroke_->Tool = tool_;
  stroke_->Colour = colour;
  stroke_->Button = button;
  stroke_->Start = stroke_->Last = p;
  if (tool_ == DrawingTool::Pencil) {
    Put({p});
  } else {
    DrawShape(modifiers, p);
  }
  ShowStroke(p, p);
}

void TCanvas::PointerMove(Qt::KeyboardModifiers modifiers, int x, int y) {
  if (stroke_ == nullptr) return ShowStatus(x, y);
  ShowStatusLater(x, y);
  const PixelPoint p{x, y};
  if (stroke_->Tool == DrawingTool::Pencil) {
    if (p == stroke_->Last) return;
    Put(LinePixels(stroke_->Last, p));  // a fast drag leaves no gap
    ShowStroke(stroke_->Last, p);
  } else {
    DrawShape(modifiers, p);
    View->SetPicture(PictureOf(*stroke_->Work));
  }
  stroke_->Last = p;
}

// Only the cells between `a` and `b` (and their mirror) changed: only they are painted again.
void TCanvas::ShowStroke(PixelPoint a, PixelPoint b) {
  const int width = stroke_->Work->Width();
  int left = std::min(a.X, b.X), right = std::max(a.X, b.X);
  if (Mirror()) std::tie(left, right) = std::pair{std::min(left, width - 1 - right), std::max(right, width - 1 - left)};
  View->SetPicture(PictureOf(*stroke_->Work), left, std::min(a.Y, b.Y), right, std::max(a.Y, b.Y));
}

void TCanvas::PointerUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) {
  if (stroke_ == nullptr || button != stroke_->Button) return;
  PointerMove(modifiers, x, y);
  committing_ = true;
  PaintFrame(main_.Cursor(), stroke_->Id, *stroke_->Work, stroke_->Tool);
  committing_ = false;
  const PixelColor colour = stroke_->Colour;
  stroke_.reset();
  Used(colour);
  Display();
}

void TCanvas::DrawShape(Qt::KeyboardModifiers modifiers, PixelPoint to) {
  std::memcpy(stroke_->Work->Pixels(), stroke_->Before->Pixels(), stroke_->Before->PixelBytes());
  const bool constrained = modifiers & Qt::ShiftModifier;
  const bool filled = modifiers & Qt::ControlModifier;
  const PixelPoint from = stroke_->Start;
  switch (stroke_->Tool) {
    case DrawingTool::Line: Put(LinePixels(from, constrained ? ConstrainToOctant(from, to) : to)); break;
    case DrawingTool::Rectangle:
      Put(RectanglePixels(from, constrained ? ConstrainToSquare(from, to) : to, filled));
      break;
    case DrawingTool::Ellipse: Put(EllipsePixels(from, constrained ? ConstrainToSquare(from, to) : to, filled)); break;
    default: break;
  }
}

void TCanvas::Put(const std::vector<PixelPoint>& points) {
  CBitMap& work = *stroke_->Work;
  if (Mirror()) {
    PlotAll(work, WithMirror(points, work.Width()), stroke_->Colour);
  } else {
    PlotAll(work, points, stroke_->Colour);
  }
}

void TCanvas::CancelStroke() {
  if (stroke_ == nullptr) return;
  stroke_.reset();
  Display();
}

void TCanvas::Transform(FrameTransform t, bool allFrames) {
  CancelStroke();
  TransformFrames(main_.Cursor(), t, allFrames);
}

void TCanvas::ZoomBy(int steps) {
  fitZoom_ = false;
  View->SetZoom(View->Zoom() + steps);
  ShowStatus(-1, -1);
  SaveSettings();
}

void TCanvas::BackgroundChange() {
  if (!ChooseBackground(*Background, *BackgroundDialog, settings_.Background, settings_.Colour)) {
    Background->SetItemIndex(static_cast<int>(settings_.Background));
    return;
  }
  View->SetBackground(settings_.Background, settings_.Colour);
  SaveSettings();
}

void TCanvas::SaveSettings() {
  settings_.Grid = chkGrid->Checked();
  settings_.Onion = static_cast<OnionSkin>(std::max(0, Onion->ItemIndex()));
  settings_.Tool = tool_;
  settings_.Zoom = fitZoom_ ? 0 : View->Zoom();
  if (Form->Visible()) settings_.Place = Form->Placement();
  WriteSettings(main_.UserSettings(), settings_);
}

}  // namespace kesmar
