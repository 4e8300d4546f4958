// The drawing window through the real windows: strokes sent as mouse events at every zoom
// (the program runs at device ratios 1, 1.25 and 2) give exactly the pixels of their tables,
// the tools' keys and colours, cancelled strokes, transforms, and what is remembered.
#define KESMAR_WITH_EDITOR
#include "gui_support.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/canvas.h"
#include "editor/preview.h"
#include "image/pixel_tools.h"
#include "texture/frame_clipboard.h"
#include "toolkit/device_scale.h"
#include "toolkit/dialogs.h"

namespace kesmar {
namespace {

using test::WindowTest;

constexpr PixelColor kBlack{};
constexpr PixelColor kWhite{255, 255, 255};

class CanvasTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<std::unique_ptr<CBitMap>> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(test::SolidFrame(kBlack));
    LoadFrames(std::move(frames), 2);
    w->mnuCanvas->Click();
    ASSERT_NE(w->Canvas, nullptr);
    c = w->Canvas.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c->Form->Window()));
  }

  QWidget* View() const { return c->View->Widget(); }

  // The point of the view, in its own pixels, at fraction (fx, fy) of picture pixel (x, y).
  QPointF At(int x, int y, double fx = 0.5, double fy = 0.5) const {
    const double ratio = View()->devicePixelRatioF();
    const int cell = c->View->Zoom() * WholeScale(ratio);
    return {(c->View->PictureLeft() + (x + fx) * cell) / ratio, (c->View->PictureTop() + (y + fy) * cell) / ratio};
  }
  void Send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent e(type, at, View()->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(View(), &e);
  }
  void Press(QPointF at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    Send(QEvent::MouseButtonPress, at, b, b, m);
  }
  void Move(QPointF at, Qt::MouseButton held = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    Send(QEvent::MouseMove, at, Qt::NoButton, held, m);
  }
  void Release(QPointF at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    Send(QEvent::MouseButtonRelease, at, b, Qt::NoButton, m);
  }
  // Presses at the first point, moves through the others and releases at the last.
  void Stroke(const std::vector<QPointF>& path, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    Press(path.front(), b, m);
    for (std::size_t i = 1; i < path.size(); ++i) Move(path[i], b, m);
    Release(path.back(), b, m);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(View(), key, mods); }

  // The pixels of the current frame that are not black, row by row from the top.
  std::vector<PixelPoint> Painted() const {
    std::vector<PixelPoint> points;
    const CBitMap* frame = w->Cursor().Current();
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (ColorAt(*frame, {x, y}) != kBlack) points.push_back({x, y});
    return points;
  }
  // Takes every stroke back, so that the next starts on a black frame.
  void UndoAll() {
    while (w->Cursor().CanUndo()) w->Cursor().Undo();
  }

  TCanvas* c = nullptr;
};

std::vector<PixelPoint> Sorted(std::vector<PixelPoint> points) {
  std::sort(points.begin(), points.end(),
            [](PixelPoint a, PixelPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

std::string Text(const std::vector<PixelPoint>& points) {
  std::string s;
  for (const PixelPoint p : points) s += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
  return s;
}

class CanvasZoomTest : public CanvasTest, public testing::WithParamInterface<int> {};

TEST_P(CanvasZoomTest, StrokesGiveExactlyTheirPixels) {
  c->View->SetZoom(GetParam());
  ASSERT_EQ(c->View->Zoom(), GetParam());
  struct Case {
    DrawingTool tool;
    std::vector<PixelPoint> path;  // press, moves, release
    Qt::KeyboardModifiers modifiers;
    std::vector<PixelPoint> expected;
  };
  const Case cases[] = {
      {DrawingTool::Pencil, {{5, 5}}, {}, {{5, 5}}},                  // a click is one pixel
      {DrawingTool::Pencil, {{0, 0}, {0, 0}, {0, 0}}, {}, {{0, 0}}},  // moves within one pixel
      {DrawingTool::Pencil, {{31, 31}}, {}, {{31, 31}}},
      // A fast drag corner to corner in one move: every pixel of the diagonal, no gap.
      {DrawingTool::Pencil,
       {{0, 31}, {31, 0}},
       {},
       {{31, 0},  {30, 1},  {29, 2},  {28, 3},  {27, 4},  {26, 5},  {25, 6},  {24, 7},  {23, 8},  {22, 9},  {21, 10},
        {20, 11}, {19, 12}, {18, 13}, {17, 14}, {16, 15}, {15, 16}, {14, 17}, {13, 18}, {12, 19}, {11, 20}, {10, 21},
        {9, 22},  {8, 23},  {7, 24},  {6, 25},  {5, 26},  {4, 27},  {3, 28},  {2, 29},  {1, 30},  {0, 31}}},
      {DrawingTool::Pencil, {{1, 1}, {4, 1}, {4, 3}}, {}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}},
      // A line shows only its last end: the moves between are previews.
      {DrawingTool::Line, {{0, 0}, {9, 9}, {5, 2}}, {}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {DrawingTool::Line, {{3, 3}}, {}, {{3, 3}}},  // zero length
      {DrawingTool::Line, {{0, 0}, {5, 1}}, Qt::ShiftModifier, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {DrawingTool::Line, {{0, 0}, {4, 3}}, Qt::ShiftModifier, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {DrawingTool::Rectangle, {{3, 2}, {1, 1}}, {}, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}},
      {DrawingTool::Rectangle,
       {{0, 0}, {3, 3}},
       {},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}}},
      {DrawingTool::Rectangle, {{0, 0}, {2, 1}}, Qt::ControlModifier, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {DrawingTool::Rectangle,
       {{0, 0}, {2, 1}},
       Qt::ShiftModifier | Qt::ControlModifier,
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
      {DrawingTool::Rectangle, {{7, 7}}, {}, {{7, 7}}},
      {DrawingTool::Ellipse, {{0, 0}, {2, 2}}, {}, {{1, 0}, {0, 1}, {2, 1}, {1, 2}}},
      {DrawingTool::Ellipse, {{0, 0}, {2, 2}}, Qt::ControlModifier, {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}},
      {DrawingTool::Ellipse, {{0, 0}, {2, 1}}, Qt::ShiftModifier, {{1, 0}, {0, 1}, {2, 1}, {1, 2}}},
      {DrawingTool::Ellipse, {{4, 4}}, {}, {{4, 4}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << int(k.tool) << " from " << k.path.front().X << "," << k.path.front().Y
                                    << " zoom " << GetParam());
    c->SetTool(k.tool);
    std::vector<QPointF> path;
    for (const PixelPoint p : k.path) path.push_back(At(p.X, p.Y));
    Stroke(path, Qt::LeftButton, k.modifiers);
    EXPECT_FALSE(c->Drawing());
    EXPECT_EQ(Text(Painted()), Text(Sorted(k.expected)));
    UndoAll();
  }
}

TEST_P(CanvasZoomTest, EveryPointOfAPixelIsThatPixel) {
  c->View->SetZoom(GetParam());
  for (const PixelPoint p : {PixelPoint{0, 0}, PixelPoint{31, 31}, PixelPoint{13, 6}}) {
    for (const auto& [fx, fy] :
         {std::pair{0.02, 0.02}, std::pair{0.98, 0.02}, std::pair{0.02, 0.98}, std::pair{0.98, 0.98}}) {
      SCOPED_TRACE(testing::Message() << p.X << "," << p.Y << " at " << fx << "," << fy);
      Stroke({At(p.X, p.Y, fx, fy)});
      EXPECT_EQ(Text(Painted()), Text({p}));
      UndoAll();
    }
  }
  // Beyond the picture nothing is drawn, and a stroke that leaves it is clipped.
  Stroke({At(-1, 3), At(32, 3)});
  EXPECT_EQ(Painted().size(), 32u);
  UndoAll();
  Stroke({At(40, 40)});
  EXPECT_TRUE(Painted().empty());
}

TEST_P(CanvasZoomTest, TheScreenShowsTheStrokeAsItIsDrawn) {
  c->View->SetZoom(GetParam());
  QCoreApplication::sendPostedEvents();
  // Only the cells a pencil move changes are painted again: the screen must still be the whole
  // rendering, at every step, mirrored too.
  Key(Qt::Key_M);
  Press(At(3, 3));
  for (const PixelPoint p : {PixelPoint{9, 5}, PixelPoint{2, 20}, PixelPoint{30, 1}}) {
    Move(At(p.X, p.Y));
    QCoreApplication::sendPostedEvents();
    const QImage screen = test::OnScreen(View()), rendering = c->View->Rendering();
    ASSERT_EQ(screen.size(), rendering.size());
    EXPECT_TRUE(screen == rendering) << p.X << "," << p.Y;
  }
  Release(At(30, 1));
  EXPECT_FALSE(Painted().empty());
}

INSTANTIATE_TEST_SUITE_P(Zooms, CanvasZoomTest, testing::Values(1, 7, 16, 32));

TEST_F(CanvasTest, OpensWithF8FocusedAndF8HidesIt) {
  EXPECT_EQ(w->mnuCanvas->Caption(), "Холст");
  EXPECT_EQ(w->mnuCanvas->Action()->shortcut(), QKeySequence(Qt::Key_F8));
  EXPECT_EQ(c->Form->Window()->windowTitle().toStdString(), "Холст");
  EXPECT_TRUE(c->Visible());
  EXPECT_EQ(QApplication::focusWidget(), View());
  Key(Qt::Key_F8);
  EXPECT_FALSE(c->Visible());
  w->mnuCanvas->Click();
  EXPECT_TRUE(c->Visible());
}

TEST_F(CanvasTest, ToolKeysSwapAndMirror) {
  const std::pair<Qt::Key, DrawingTool> keys[] = {
      {Qt::Key_L, DrawingTool::Line},    {Qt::Key_U, DrawingTool::Rectangle}, {Qt::Key_O, DrawingTool::Ellipse},
      {Qt::Key_G, DrawingTool::Fill},    {Qt::Key_I, DrawingTool::Picker},    {Qt::Key_R, DrawingTool::Replace},
      {Qt::Key_H, DrawingTool::HotSpot}, {Qt::Key_B, DrawingTool::Pencil},
  };
  for (const auto& [key, tool] : keys) {
    Key(key);
    EXPECT_EQ(c->Tool(), tool) << key;
    EXPECT_EQ(c->cmbTool->ItemIndex(), int(tool));
  }
  EXPECT_EQ(c->Primary(), kWhite);
  EXPECT_EQ(c->Secondary(), kBlack);
  Key(Qt::Key_X);
  EXPECT_EQ(c->Primary(), kBlack);
  EXPECT_EQ(c->Secondary(), kWhite);
  EXPECT_EQ(c->Hex->Text(), "#000000");
  Key(Qt::Key_X);
  Key(Qt::Key_M);
  EXPECT_TRUE(c->Mirror());
  Stroke({At(3, 4), At(4, 4)});
  EXPECT_EQ(Text(Painted()), Text({{3, 4}, {4, 4}, {27, 4}, {28, 4}}));
  Key(Qt::Key_M);
  EXPECT_FALSE(c->Mirror());
}

TEST_F(CanvasTest, ButtonsColoursPickerFillAndReplace) {
  c->SetColour(true, PixelColor{10, 20, 30});
  c->SetColour(false, PixelColor{200, 100, 50});
  Stroke({At(1, 1)}, Qt::RightButton);
  EXPECT_EQ(ColorAt(*w->Cursor().Current(), {1, 1}), (PixelColor{200, 100, 50}));
  Stroke({At(2, 1)});
  EXPECT_EQ(ColorAt(*w->Cursor().Current(), {2, 1}), (PixelColor{10, 20, 30}));
  EXPECT_EQ(c->RecentColours(), (std::vector<PixelColor>{{10, 20, 30}, {200, 100, 50}}));
  // The picker, and Alt+click with any tool, take the pixel's colour for that button.
  c->SetTool(DrawingTool::Picker);
  Stroke({At(1, 1)});
  EXPECT_EQ(c->Primary(), (PixelColor{200, 100, 50}));
  c->SetTool(DrawingTool::Pencil);
  Stroke({At(2, 1)}, Qt::RightButton, Qt::AltModifier);
  EXPECT_EQ(c->Secondary(), (PixelColor{10, 20, 30}));
  EXPECT_EQ(ColorAt(*w->Cursor().Current(), {2, 1}), (PixelColor{10, 20, 30}));  // nothing drawn
  // A fill of the black around the two pixels, 4-connected.
  c->SetTool(DrawingTool::Fill);
  c->SetColour(true, kWhite);
  Stroke({At(20, 20)});
  EXPECT_EQ(Painted().size(), 1024u);
  EXPECT_EQ(ColorAt(*w->Cursor().Current(), {0, 0}), kWhite);
  // Replace in this frame, and with Shift in every frame.
  c->SetTool(DrawingTool::Replace);
  c->SetColour(true, PixelColor{1, 2, 3});
  Stroke({At(0, 0)});
  EXPECT_EQ(ColorAt(*w->Cursor().Current(), {5, 5}), (PixelColor{1, 2, 3}));
  EXPECT_EQ(ColorAt(*w->Cursor().Frames().Find(1), {5, 5}), kBlack);
  c->SetColour(true, PixelColor{7, 7, 7});
  w->Cursor().SetPosition(1);
  Stroke({At(5, 5)}, Qt::LeftButton, Qt::ShiftModifier);  // black, in frames 1 and 3
  EXPECT_EQ(ColorAt(*w->Cursor().Frames().Find(1), {5, 5}), (PixelColor{7, 7, 7}));
  EXPECT_EQ(ColorAt(*w->Cursor().Frames().Find(3), {31, 31}), (PixelColor{7, 7, 7}));
  EXPECT_EQ(ColorAt(*w->Cursor().Frames().Find(2), {5, 5}), (PixelColor{1, 2, 3}));
  EXPECT_EQ(ColorAt(*w->Cursor().Frames().Find(2), {1, 1}), (PixelColor{200, 100, 50}));
}

TEST_F(CanvasTest, HexFieldAndColourDialog) {
  c->Hex->SetText("#12aBcD");
  c->Hex->OnEditingFinished(c->Hex);
  EXPECT_EQ(c->Primary(), (PixelColor{0x12, 0xAB, 0xCD}));
  EXPECT_EQ(c->Hex->Text(), "#12ABCD");
  c->Hex->SetText("#12345");  // not a colour: the text goes back
  c->Hex->OnEditingFinished(c->Hex);
  EXPECT_EQ(c->Primary(), (PixelColor{0x12, 0xAB, 0xCD}));
  EXPECT_EQ(c->Hex->Text(), "#12ABCD");
  ScriptedDialogs dialogs;
  dialogs.ChooseColor(QColor(0x12, 0x34, 0x56));
  c->btnColour->Click();
  EXPECT_EQ(c->Primary(), (PixelColor{0x12, 0x34, 0x56}));
  dialogs.Cancel();
  c->btnColour->Click();
  EXPECT_EQ(c->Primary(), (PixelColor{0x12, 0x34, 0x56}));
  const std::pair<std::string, std::optional<PixelColor>> texts[] = {
      {"#000000", PixelColor{}}, {"ffffff", kWhite}, {" #0A0b0C ", PixelColor{10, 11, 12}},
      {"#GG0000", std::nullopt}, {"", std::nullopt}, {"#1234567", std::nullopt},
  };
  for (const auto& [text, colour] : texts) EXPECT_EQ(ParseHex(text), colour) << text;
}

TEST_F(CanvasTest, EscAndAnEditElsewhereCancelTheStroke) {
  Press(At(2, 2));
  Move(At(9, 2));
  EXPECT_TRUE(c->Drawing());
  EXPECT_EQ(c->View->Picture().Pixels[2 * 32 + 5], 0xFFFFFFFFu);  // shown while drawn
  EXPECT_TRUE(Painted().empty());                                 // not yet in the cursor
  Key(Qt::Key_Escape);
  EXPECT_FALSE(c->Drawing());
  Release(At(9, 2));
  EXPECT_TRUE(Painted().empty());
  EXPECT_FALSE(w->Cursor().CanUndo());
  EXPECT_EQ(c->View->Picture().Pixels[2 * 32 + 5], 0xFF000000u);
  // An undo meanwhile (here of an earlier stroke on the same frame).
  Stroke({At(0, 0)});
  Press(At(2, 2));
  Move(At(9, 2));
  w->Cursor().Undo();
  EXPECT_FALSE(c->Drawing());
  Release(At(9, 2));
  EXPECT_TRUE(Painted().empty());
  EXPECT_FALSE(w->Cursor().CanUndo());
  // The frame drawn on is deleted meanwhile.
  Press(At(2, 2));
  Move(At(9, 2));
  w->btnDel->Click();
  EXPECT_FALSE(c->Drawing());
  Release(At(9, 2));
  EXPECT_EQ(w->Cursor().Frames().Count(), 2);
  EXPECT_TRUE(Painted().empty());
}

TEST_F(CanvasTest, AStrokeIsOneStepThatCtrlZAndCtrlYTakeInTheCanvas) {
  const std::uint64_t revision = w->Cursor().Revision();
  Stroke({At(1, 1), At(5, 1), At(5, 6), At(9, 9)});
  EXPECT_EQ(w->Cursor().Revision(), revision + 1);  // the band and the preview hear one change
  EXPECT_EQ(w->Cursor().UndoCount(), 1u);
  EXPECT_EQ(w->mnuUndo->Caption(), "Отменить карандаш");
  c->SetTool(DrawingTool::Fill);
  Stroke({At(20, 20)});
  EXPECT_EQ(w->mnuUndo->Caption(), "Отменить заливку");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->mnuUndo->Caption(), "Отменить карандаш");
  EXPECT_EQ(w->mnuRedo->Caption(), "Повторить заливку");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(Painted().empty());
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(w->mnuUndo->Caption(), "Отменить карандаш");
  EXPECT_FALSE(Painted().empty());
  // What the canvas shows follows the undo and the current frame.
  EXPECT_EQ(c->View->Picture().Pixels[1 * 32 + 1], 0xFFFFFFFFu);
  w->Cursor().SetPosition(1);
  EXPECT_EQ(c->View->Picture().Pixels[1 * 32 + 1], 0xFF000000u);
}

TEST_F(CanvasTest, StatusLineTellsPixelAndColour) {
  auto frame = test::SolidFrame(kBlack);
  Plot(*frame, {3, 7}, PixelColor{0xAB, 0xCD, 0xEF});
  ASSERT_TRUE(PaintFrame(w->Cursor(), w->Cursor().Frames().IdAt(2), *frame, DrawingTool::Pencil));
  Move(At(3, 7), Qt::NoButton);
  EXPECT_NE(c->Status->Caption().find("3, 7  #ABCDEF"), std::string::npos) << c->Status->Caption();
}

TEST_F(CanvasTest, TransformsWithCtrlArrowsAndButtons) {
  Stroke({At(0, 0)});
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(Text(Painted()), Text({{1, 0}}));
  Key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Text(Painted()), Text({{1, 1}}));
  Key(Qt::Key_Left, Qt::ControlModifier);
  Key(Qt::Key_Up, Qt::ControlModifier);
  Key(Qt::Key_Up, Qt::ControlModifier);  // wraps to the bottom row
  EXPECT_EQ(Text(Painted()), Text({{0, 31}}));
  c->btnFlipH->Click();
  EXPECT_EQ(Text(Painted()), Text({{31, 31}}));
  c->btnRotateLeft->Click();
  EXPECT_EQ(Text(Painted()), Text({{31, 0}}));
  // All frames: with Shift, or with «Все кадры».
  Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Text(Painted()), Text({{30, 0}}));
  EXPECT_EQ(ColorAt(*w->Cursor().Frames().Find(1), {0, 0}), kBlack);
  c->chkAllFrames->SetChecked(true);
  c->btnFlipV->Click();
  EXPECT_EQ(Text(Painted()), Text({{30, 31}}));
}

// Frame n (1-based) of a band: black, a white pixel at (n, 0) and a red one at (0, n), so that
// each frame and each transform of it differ.
std::unique_ptr<CBitMap> MarkedFrame(int n) {
  auto frame = test::SolidFrame(kBlack);
  Plot(*frame, {n, 0}, kWhite);
  Plot(*frame, {0, n}, PixelColor{255, 0, 0});
  return frame;
}

std::vector<std::uint8_t> PixelsOf(const CBitMap& image) {
  return {image.Pixels(), image.Pixels() + image.PixelBytes()};
}

// With a range in the band (frames 10..13, across the band's page of 11), the buttons, the
// keys and «Правка → Преобразовать» act on the range, one step each, and leave it selected.
TEST_F(CanvasTest, TransformsActOnTheBandsRangeAsOneStepAndKeepIt) {
  std::vector<std::unique_ptr<CBitMap>> frames;
  for (int n = 1; n <= 20; ++n) frames.push_back(MarkedFrame(n));
  LoadFrames(std::move(frames), 10);
  w->Cursor().ExtendSelection(13);
  const FrameRange range{10, 13};
  auto pixels = [&] {
    std::vector<std::vector<std::uint8_t>> all;
    for (std::int32_t p = 1; p <= w->Cursor().Frames().Count(); ++p)
      all.push_back(PixelsOf(*w->Cursor().Frames().Find(p)));
    return all;
  };
  // Each frame transformed by `t` where `which` holds it, from `from`.
  auto transformed = [](const std::vector<std::vector<std::uint8_t>>& from, FrameTransform t, FrameRange which) {
    std::vector<std::vector<std::uint8_t>> all;
    for (std::size_t i = 0; i < from.size(); ++i) {
      CBitMap image(32, 32, kBlack);
      std::copy(from[i].begin(), from[i].end(), image.Pixels());
      all.push_back(which.Holds(std::int32_t(i) + 1) ? PixelsOf(*Transformed(image, t)) : from[i]);
    }
    return all;
  };
  const auto start = pixels();
  const struct {
    const char* name;
    std::function<void()> act;
    FrameTransform t;
    FrameRange which;
    std::string undo;
  } steps[] = {
      {"button", [&] { c->btnRotateLeft->Click(); }, FrameTransform::RotateLeft, range,
       "Отменить поворот влево выбранных кадров"},
      {"Ctrl+arrow", [&] { Key(Qt::Key_Right, Qt::ControlModifier); }, FrameTransform::ShiftRight, range,
       "Отменить сдвиг выбранных кадров"},
      {"menu", [&] { w->mnuFlipV->Click(); }, FrameTransform::FlipVertical, range,
       "Отменить отражение по вертикали выбранных кадров"},
      {"Ctrl+Shift+arrow: every frame", [&] { Key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier); },
       FrameTransform::ShiftUp, FrameRange{1, 20}, "Отменить сдвиг всех кадров"},
  };
  std::vector<std::vector<std::vector<std::uint8_t>>> states{start};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const auto expected = transformed(states.back(), step.t, step.which);
    step.act();
    EXPECT_TRUE(pixels() == expected);
    EXPECT_EQ(w->mnuUndo->Caption(), step.undo);
    EXPECT_EQ(w->Cursor().Selection(), range);
    EXPECT_EQ(w->Cursor().Position(), 13);
    states.push_back(expected);
  }
  EXPECT_EQ(w->Cursor().UndoCount(), std::size(steps));
  for (std::size_t k = std::size(steps); k > 0; --k) {
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(pixels() == states[k - 1]) << k;
  }
  for (std::size_t k = 1; k <= std::size(steps); ++k) {
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(pixels() == states[k]) << k;
  }
  // The menu's items have nothing to act on without frames.
  EXPECT_TRUE(w->mnuTransform->Enabled());
  w->Cursor().New();
  EXPECT_FALSE(w->mnuTransform->Enabled());
}

// In the canvas Ctrl+C, Ctrl+X and Ctrl+V act on the current frame's picture, not on the band's
// range; in the main window they stay the band's.
TEST_F(CanvasTest, ClipboardKeysActOnTheCurrentFramesPicture) {
  MessageRecorder messages;
  QTRY_COMPARE(QApplication::activeWindow(), c->Form->Window());
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto put = [&](const QImage& image) {
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(image);
    clipboard->setMimeData(mime.release());
  };
  // With no frame to paste into, the picture goes in as a frame, as in the band.
  w->Cursor().New();
  QImage first(32, 32, QImage::Format_RGB32);
  first.fill(qRgb(9, 8, 7));
  put(first);
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(w->Cursor().Frames().Count(), 1);
  EXPECT_EQ(ColorAt(*w->Cursor().Current(), {0, 0}), (PixelColor{9, 8, 7}));

  Load(5, 2);
  w->Cursor().ExtendSelection(4);  // frames 2..4, the fourth current
  auto colourAt = [&](std::int32_t p) { return ColorAt(*w->Cursor().Frames().Find(p), {5, 5}); };

  Key(Qt::Key_C, Qt::ControlModifier);
  {
    PastedFrames copied = FramesFromMime(clipboard->mimeData());
    ASSERT_EQ(copied.Frames.size(), 1u);
    EXPECT_EQ(PixelsOf(*copied.Frames[0]), PixelsOf(*w->Cursor().Frames().Find(4)));
    const QImage png = QImage::fromData(clipboard->mimeData()->data("image/png"), "PNG");
    EXPECT_EQ(png.size(), QSize(32, 32));
    EXPECT_EQ(png.pixel(5, 5), qRgb(4, 0, 100));
  }
  EXPECT_FALSE(w->Cursor().Modified());

  // A picture of another program: it takes the current frame's place, one step.
  QImage picture(32, 32, QImage::Format_RGB32);
  picture.fill(qRgb(1, 2, 3));
  picture.setPixel(31, 0, qRgb(250, 0, 0));
  put(picture);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(messages.Messages().empty());
  EXPECT_EQ(w->Cursor().Frames().Count(), 5);
  EXPECT_EQ(colourAt(4), (PixelColor{1, 2, 3}));
  EXPECT_EQ(ColorAt(*w->Cursor().Frames().Find(4), {31, 0}), (PixelColor{250, 0, 0}));
  EXPECT_EQ(colourAt(3), test::FrameColour(3));
  EXPECT_EQ(w->Cursor().UndoCount(), 1u);
  EXPECT_EQ(w->mnuUndo->Caption(), "Отменить вставку рисунка");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(colourAt(4), test::FrameColour(4));
  EXPECT_FALSE(w->Cursor().Modified());
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(colourAt(4), (PixelColor{1, 2, 3}));
  Key(Qt::Key_Z, Qt::ControlModifier);

  // Other sizes are refused with their size; several of Kesmar's own frames are a sheet.
  QImage odd(40, 40, QImage::Format_RGB32);
  odd.fill(Qt::red);
  put(odd);
  Key(Qt::Key_V, Qt::ControlModifier);
  const std::vector<const CBitMap*> three{w->Cursor().Frames().Find(1), w->Cursor().Frames().Find(2),
                                          w->Cursor().Frames().Find(3)};
  clipboard->setMimeData(FramesToMime(three).release());
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(messages.Messages(),
            (std::vector<std::string>{
                "Рисунок из буфера обмена размером 40x40 не вставлен в кадр: кадр - это рисунок 32x32.",
                "Рисунок из буфера обмена размером 32x96 не вставлен в кадр: кадр - это рисунок 32x32."}));
  EXPECT_EQ(w->Cursor().UndoCount(), 0u);

  // Cut: the picture goes to the clipboard and the frame is left black; a paste brings it back
  // exactly.
  w->Cursor().SetPosition(2);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(w->Cursor().Frames().Count(), 5);
  EXPECT_EQ(colourAt(2), kBlack);
  EXPECT_EQ(w->mnuUndo->Caption(), "Отменить вырезание рисунка");
  w->Cursor().SetPosition(5);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(colourAt(5), test::FrameColour(2));
  EXPECT_EQ(w->Cursor().UndoCount(), 2u);

  // With the main window active the keys are the band's again: the range goes as frames.
  w->Cursor().SetPosition(1);
  w->Cursor().ExtendSelection(3);
  w->Window()->activateWindow();
  // Not qWaitForWindowActive: a tool window may share its owner's activation.
  QTRY_COMPARE(QApplication::activeWindow(), w->Window());
  QTest::keyClick(w->Window(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(FramesFromMime(clipboard->mimeData()).Frames.size(), 3u);
}

TEST(CanvasSettings, ZoomGridOnionToolAndPlaceAreKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
  TPlacement place;
  int zoom = 0;
  {
    ScriptedQuestions questions;
    auto w = CreateForm<TKesmar>();
    w->Show();
    w->mnuCanvas->Click();
    TCanvas& c = *w->Canvas;
    c.ZoomBy(-2);
    c.chkGrid->Click();
    c.Onion->SetItemIndex(3);
    c.Onion->OnChange(c.Onion);
    c.SetTool(DrawingTool::Ellipse);
    c.Form->SetPlacement({40, 50, 400, 500});
    place = c.Form->Placement();
    zoom = c.View->Zoom();
    c.Hide();
  }
  {
    ScriptedQuestions questions;
    auto w = CreateForm<TKesmar>();
    w->Show();
    w->mnuCanvas->Click();
    TCanvas& c = *w->Canvas;
    EXPECT_EQ(c.View->Zoom(), zoom);
    EXPECT_TRUE(c.chkGrid->Checked());
    EXPECT_EQ(c.Onion->ItemIndex(), 3);
    EXPECT_EQ(c.Tool(), DrawingTool::Ellipse);
    EXPECT_EQ(c.Form->Placement(), place);
  }
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, test::NoSettingsFolder());
}

TEST_F(CanvasTest, TheHotSpotToolSetsTheCursorsHotSpotAsOneStep) {
  Key(Qt::Key_H);
  ASSERT_EQ(c->Tool(), DrawingTool::HotSpot);
  EXPECT_EQ(c->cmbTool->ItemText(c->cmbTool->ItemIndex()), "Горячая точка");
  const QPointF at = At(6, 9);
  Stroke({at, At(12, 12)});  // the press sets it; the drag changes nothing
  EXPECT_EQ(w->Cursor().HotSpot(), (CHotSpot{6, 9}));
  EXPECT_TRUE(Painted().empty());
  EXPECT_EQ(w->Cursor().UndoCount(), 1u);
  EXPECT_EQ(w->mnuUndo->Caption(), "Отменить горячую точку");
  // The cross: white over the spot's middle, its arm above, black at its outline.
  const double ratio = View()->devicePixelRatioF();
  const int cell = c->View->Zoom() * WholeScale(ratio);
  const int cx = c->View->PictureLeft() + 6 * cell + cell / 2, cy = c->View->PictureTop() + 9 * cell + cell / 2;
  const QImage shown = c->View->Rendering();
  EXPECT_EQ(shown.pixel(cx, cy), qRgb(255, 255, 255));
  EXPECT_EQ(shown.pixel(cx, cy - cell / 2), qRgb(255, 255, 255));
  // The preview shows the same cross, in its own zoom, while the tool is chosen.
  w->mnuPreview->Click();
  ASSERT_NE(w->Preview, nullptr);
  TMagnifier* preview = w->Preview->View;
  const auto previewCross = [&] {
    const int pc = preview->Zoom() * WholeScale(preview->Widget()->devicePixelRatioF());
    return preview->Rendering().pixel(preview->PictureLeft() + 6 * pc + pc / 2,
                                      preview->PictureTop() + 9 * pc + pc / 2);
  };
  EXPECT_EQ(previewCross(), qRgb(255, 255, 255));
  c->SetTool(DrawingTool::Pencil);
  EXPECT_EQ(previewCross(), qRgb(0, 0, 0));
  c->SetTool(DrawingTool::HotSpot);
  Press(At(6, 9), Qt::RightButton);  // the right button and the same spot again: no step
  Release(At(6, 9), Qt::RightButton);
  Stroke({At(6, 9)});
  Stroke({At(20, 3)}, Qt::LeftButton, Qt::AltModifier);  // Alt+click picks, as with every tool
  EXPECT_EQ(c->Primary(), kBlack);
  EXPECT_EQ(w->Cursor().HotSpot(), (CHotSpot{6, 9}));
  EXPECT_EQ(w->Cursor().UndoCount(), 1u);
  w->Cursor().Undo();
  EXPECT_EQ(w->Cursor().HotSpot(), (CHotSpot{0, 0}));
  EXPECT_FALSE(w->Cursor().Modified());
  w->Cursor().Redo();
  EXPECT_EQ(w->Cursor().HotSpot(), (CHotSpot{6, 9}));
}

}  // namespace
}  // namespace kesmar
