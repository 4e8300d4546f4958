// The animation preview through the real windows: the magnified frame pixel for pixel,
// playback with a set clock while the frames are edited, the stop rule, the pointer test
// (the cursor the view sets), the keys, and what is remembered.
#define KESMAR_WITH_EDITOR
#include "gui_support.h"

#include <QCursor>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QtGlobal>

#include "editor/preview.h"
#include "toolkit/dialogs.h"

namespace kesmar {
namespace {

using namespace std::chrono_literals;
using test::WindowTest;

// Frame `k`: every pixel tells its column, its row and the frame apart.
std::unique_ptr<CBitMap> PatternFrame(int k) {
  auto frame = std::make_unique<CBitMap>(32, 32, PixelColor{});
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      frame->SetPixel(x, 31 - y, PixelColor{std::uint8_t(x * 8), std::uint8_t(y * 8), std::uint8_t(k * 20)});
    }
  }
  return frame;
}

// The colour of pixel (x, y from the top) of PatternFrame(k), as the screen holds it.
QRgb PatternPixel(int k, int x, int y) { return qRgb(x * 8, y * 8, k * 20); }

class PreviewTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    w->mnuPreview->Click();
    ASSERT_NE(w->Preview, nullptr);
    p = w->Preview.get();
    p->UseClock(clock);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p->Form->Window()));
  }

  // `count` pattern frames, the current one at `position`.
  void LoadPatterns(int count, int position) {
    std::vector<std::unique_ptr<CBitMap>> frames;
    for (int k = 1; k <= count; ++k) frames.push_back(PatternFrame(k));
    LoadFrames(std::move(frames), position);
  }

  // The pattern frame the preview shows (by its blue), 0 for none.
  int ShownPattern() const {
    const TPicture& picture = p->View->Picture();
    if (picture.Pixels.empty()) return 0;
    return int(picture.Pixels[0] & 0xFF) / 20;
  }

  void Wait(std::chrono::nanoseconds time) {
    clock.Advance(time);
    p->Tick();
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(p->View->Widget(), key, mods); }

  ManualClock clock;
  TPreview* p = nullptr;
};

// Compares every device pixel of `shown` with PatternFrame(k) magnified `cell` times at
// (left, top), over `background` elsewhere.
::testing::AssertionResult ShowsMagnified(const QImage& shown, int k, int cell, int left, int top, QRgb background) {
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const bool inside = x >= left && y >= top && x < left + 32 * cell && y < top + 32 * cell;
      const QRgb want = inside ? PatternPixel(k, (x - left) / cell, (y - top) / cell) : background;
      if (shown.pixel(x, y) != want) {
        return ::testing::AssertionFailure()
               << "device pixel (" << x << ", " << y << ") is " << std::hex << shown.pixel(x, y) << ", want " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(PreviewTest, OpensBesideTheMainWindowAndF7HidesIt) {
  EXPECT_EQ(w->mnuPreview->Caption(), "Просмотр анимации");
  EXPECT_EQ(w->mnuPreview->Action()->shortcut(), QKeySequence(Qt::Key_F7));
  EXPECT_EQ(p->Form->Window()->windowTitle().toStdString(), "Просмотр анимации");
  EXPECT_TRUE(p->Visible());
  // Right of the main window where the screen has room, else left of it.
  const QRect screen = w->Window()->screen()->availableGeometry();
  for (const int mainLeft : {screen.left(), screen.right() - w->Window()->frameGeometry().width()}) {
    w->SetPosition(mainLeft, screen.top() + 40);
    p->Form->PlaceBesideOwner(360, 300);
    const QRect main = w->Window()->frameGeometry(), preview = p->Form->Window()->frameGeometry();
    EXPECT_FALSE(main.intersects(preview)) << mainLeft;
    EXPECT_EQ(preview.left() > main.left(), mainLeft == screen.left()) << mainLeft;
    EXPECT_EQ(preview.top(), main.top()) << mainLeft;
    EXPECT_EQ(p->Form->ClientWidth(), 360);
  }
  Key(Qt::Key_F7);
  EXPECT_FALSE(p->Visible());
  w->mnuPreview->Click();
  EXPECT_TRUE(p->Visible());
  // Esc closes it too, also while playing (which then stops).
  LoadPatterns(3, 1);
  p->PlayPause();
  Key(Qt::Key_Escape);
  EXPECT_FALSE(p->Visible());
  EXPECT_FALSE(p->Player().Playing());
  w->mnuPreview->Click();
  EXPECT_TRUE(p->Visible());
}

// The zoom beside the status: it shows the zoom however it changed, and changes it.
TEST_F(PreviewTest, ZoomBesideTheStatusShowsAndChangesTheZoom) {
  LoadPatterns(2, 1);
  QWidget* spin = p->Zoom->Widget();
  EXPECT_TRUE(spin->isVisible());
  EXPECT_FALSE(spin->geometry().intersects(p->Status->Widget()->geometry()));
  EXPECT_TRUE(p->Form->Window()->rect().contains(spin->geometry()));
  EXPECT_EQ(p->Zoom->Value(), p->View->Zoom());
  const int fitting = p->View->Zoom();
  Key(Qt::Key_Minus);
  EXPECT_EQ(p->Zoom->Value(), fitting - 1);
  // Typed or stepped in the box: the view follows, and keeps that zoom as the keys do.
  const struct {
    Qt::Key key;
    int zoom;
  } steps[] = {{Qt::Key_Up, fitting}, {Qt::Key_Up, fitting + 1}, {Qt::Key_Down, fitting}, {Qt::Key_PageDown, 1}};
  for (const auto& step : steps) {
    QTest::keyClick(spin, step.key);
    EXPECT_EQ(p->View->Zoom(), std::max(1, step.zoom)) << step.key;
    EXPECT_EQ(p->Zoom->Value(), p->View->Zoom());
  }
  EXPECT_NE(p->Status->Caption().find("увеличение " + std::to_string(p->View->Zoom()) + "×"), std::string::npos);
  const TPlacement place = p->Form->Placement();
  p->Form->SetPlacement({place.Left, place.Top, place.Width + 100, place.Height + 100});
  EXPECT_EQ(p->View->Zoom(), p->Zoom->Value());
}

TEST_F(PreviewTest, MagnifiesTheFramePixelForPixel) {
  LoadPatterns(3, 2);
  p->Form->SetPlacement({100, 100, 600, 146 + 560});
  ASSERT_EQ(p->View->Zoom(), 16);  // the largest that fits
  p->Background->SetItemIndex(1);  // black
  p->Background->OnChange(p->Background);
  for (const int zoom : {16, 1, 3, 7}) {
    p->View->SetZoom(zoom);
    const QImage shown = p->View->Rendering();
    ASSERT_EQ(shown.width(), 600);
    EXPECT_EQ(p->View->PictureLeft(), (600 - 32 * zoom) / 2);
    EXPECT_TRUE(ShowsMagnified(shown, 2, zoom, p->View->PictureLeft(), p->View->PictureTop(), qRgb(0, 0, 0)))
        << "zoom " << zoom;
    // What reaches the screen is that rendering.
    EXPECT_EQ(p->View->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32), shown) << "zoom " << zoom;
  }
  // The next frame alone is drawn the quicker way, straight from the frame: the same pixels.
  QWidget* view = p->View->Widget();
  Key(Qt::Key_Period);
  ASSERT_EQ(ShownPattern(), 3);
  const int left = p->View->PictureLeft(), top = p->View->PictureTop();
  QImage painted(32 * 7, 32 * 7, QImage::Format_RGB32);  // the region's corner lands at (0, 0)
  painted.fill(Qt::red);
  view->render(&painted, QPoint(), QRegion(left, top, 32 * 7, 32 * 7));
  EXPECT_TRUE(ShowsMagnified(painted, 3, 7, 0, 0, qRgb(0, 0, 0)));
  EXPECT_TRUE(ShowsMagnified(p->View->Rendering(), 3, 7, left, top, qRgb(0, 0, 0)));
}

TEST_F(PreviewTest, PlaybackPutsEachFrameIntoTheWindowPixelForPixel) {
  // Playback writes a new frame straight into the window's buffer: what reaches the screen,
  // below the controls, must be the frame at every zoom, at both ends of the list.
  LoadPatterns(3, 1);
  p->Form->SetPlacement({100, 100, 600, 146 + 560});
  p->Background->SetItemIndex(1);  // black
  p->Background->OnChange(p->Background);
  QWidget* view = p->View->Widget();
  ASSERT_GT(view->mapTo(view->window(), QPoint()).y(), 0);
  for (const int zoom : {16, 1, 5}) {
    p->View->SetZoom(zoom);
    QCoreApplication::sendPostedEvents();
    p->PlayPause();
    for (const int want : {2, 3, 1}) {
      Wait(100ms);  // one frame at the 10 a second it starts with
      ASSERT_EQ(ShownPattern(), want);
      EXPECT_TRUE(ShowsMagnified(test::OnScreen(view), want, zoom, p->View->PictureLeft(), p->View->PictureTop(),
                                 qRgb(0, 0, 0)))
          << "zoom " << zoom << ", frame " << want;
    }
    p->PlayPause();
  }
}

TEST_F(PreviewTest, GridOnionSkinAndBackgroundsAreDrawnWhereTheyBelong) {
  LoadPatterns(3, 2);
  p->View->SetZoom(4);
  const int left = p->View->PictureLeft(), top = p->View->PictureTop();
  auto halfGrey = [](QRgb c) { return qRgb(qRed(c) / 2 + 64, qGreen(c) / 2 + 64, qBlue(c) / 2 + 64); };

  p->chkGrid->Click();
  QImage shown = p->View->Rendering();
  EXPECT_EQ(shown.pixel(left + 4 * 5, top + 4 * 6 + 1), halfGrey(PatternPixel(2, 5, 6)));  // a line left of a pixel
  EXPECT_EQ(shown.pixel(left + 4 * 5 + 1, top + 4 * 6), halfGrey(PatternPixel(2, 5, 6)));  // and above it
  EXPECT_EQ(shown.pixel(left + 4 * 5 + 1, top + 4 * 6 + 1), PatternPixel(2, 5, 6));        // inside: the pixel
  EXPECT_EQ(shown.pixel(left + 2, top + 2), PatternPixel(2, 0, 0));  // no line along the picture's edge
  p->chkGrid->Click();

  // The previous frame shows faintly under the current one.
  p->chkOnion->Click();
  shown = p->View->Rendering();
  const int w8 = kUnderlayWeight;
  auto mix = [&](int a, int b) { return (a * (256 - w8) + b * w8 + 128) >> 8; };
  const QRgb now = PatternPixel(2, 9, 4), before = PatternPixel(1, 9, 4);
  EXPECT_EQ(shown.pixel(left + 4 * 9 + 2, top + 4 * 4 + 2),
            qRgb(mix(qRed(now), qRed(before)), mix(qGreen(now), qGreen(before)), mix(qBlue(now), qBlue(before))));
  p->chkOnion->Click();

  // Backgrounds show around the frame; the checkerboard's squares start at the frame's corner.
  const struct {
    int item;
    QRgb at, beside;
  } backgrounds[] = {{0, qRgb(0xCC, 0xCC, 0xCC), qRgb(0xFF, 0xFF, 0xFF)},
                     {1, qRgb(0, 0, 0), qRgb(0, 0, 0)},
                     {2, qRgb(0xFF, 0xFF, 0xFF), qRgb(0xFF, 0xFF, 0xFF)},
                     {3, qRgb(0x12, 0x34, 0x56), qRgb(0x12, 0x34, 0x56)}};
  ScriptedDialogs dialogs;
  dialogs.ChooseColor(QColor(0x12, 0x34, 0x56));
  for (const auto& b : backgrounds) {
    p->Background->SetItemIndex(b.item);
    p->Background->OnChange(p->Background);
    shown = p->View->Rendering();
    EXPECT_EQ(shown.pixel(left - 1, top), b.at) << b.item;
    EXPECT_EQ(shown.pixel(left - 9, top), b.beside) << b.item;
  }
  // A cancelled colour leaves the background as it was.
  p->Background->SetItemIndex(1);
  p->Background->OnChange(p->Background);
  p->Background->SetItemIndex(3);
  p->Background->OnChange(p->Background);
  EXPECT_EQ(p->Background->ItemIndex(), 1);
  EXPECT_EQ(p->View->Rendering().pixel(left - 1, top), qRgb(0, 0, 0));
}

TEST_F(PreviewTest, PlaysWhileTheCurrentFrameStaysAndStopsOnTheFrameShown) {
  LoadPatterns(4, 3);
  EXPECT_EQ(ShownPattern(), 3);  // stopped: the current frame
  Key(Qt::Key_Space);
  ASSERT_TRUE(p->Player().Playing());
  EXPECT_EQ(p->btnPlay->Caption(), "Пауза");
  std::vector<int> shown;
  for (int i = 0; i < 6; ++i) {
    shown.push_back(ShownPattern());
    Wait(100ms);
  }
  EXPECT_EQ(shown, (std::vector<int>{3, 4, 1, 2, 3, 4}));
  EXPECT_EQ(w->Track->Position(), 3);
  EXPECT_EQ(w->SelectedSlot(), 2);
  ASSERT_EQ(ShownPattern(), 1);
  Key(Qt::Key_Space);
  EXPECT_FALSE(p->Player().Playing());
  EXPECT_EQ(p->btnPlay->Caption(), "Пуск");
  EXPECT_EQ(w->Track->Position(), 1);
  EXPECT_EQ(w->SelectedSlot(), 0);  // the band follows
  // Steps move the current frame, round the ends.
  Key(Qt::Key_Comma);
  EXPECT_EQ(w->Track->Position(), 4);
  Key(Qt::Key_Period);
  Key(Qt::Key_Period);
  EXPECT_EQ(w->Track->Position(), 2);
  EXPECT_EQ(ShownPattern(), 2);
  // Back and forth, at the chosen speed.
  p->Order->SetItemIndex(1);
  p->Order->OnChange(p->Order);
  p->Speed->SetValue(20);
  p->Speed->OnChange(p->Speed);
  p->btnPlay->Click();
  shown.clear();
  for (int i = 0; i < 8; ++i) {
    shown.push_back(ShownPattern());
    Wait(50ms);
  }
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 3, 2, 1, 2, 3}));
}

TEST_F(PreviewTest, PlaybackFollowsEditsAtTheNextTick) {
  LoadPatterns(5, 2);
  Key(Qt::Key_Space);
  Wait(100ms);
  ASSERT_EQ(ShownPattern(), 3);
  ASSERT_EQ(w->Track->Position(), 2);
  // The current frame (pattern 2) moves right, past the one on screen: pattern 3 is now
  // frame 2, so the next tick shows frame 3, which is pattern 2.
  w->btnRight->Click();
  EXPECT_EQ(ShownPattern(), 3);
  Wait(100ms);
  EXPECT_EQ(ShownPattern(), 2);
  EXPECT_EQ(p->Player().Shown(), 3);
  // The frame on screen is deleted (it is the current one): its follower shows at once.
  ASSERT_EQ(w->Track->Position(), 3);
  w->btnDel->Click();
  EXPECT_EQ(w->Cursor().Frames().Count(), 4);
  EXPECT_EQ(ShownPattern(), 4);
  Wait(100ms);
  EXPECT_EQ(ShownPattern(), 5);
  Wait(100ms);
  EXPECT_EQ(ShownPattern(), 1);
  // Changes from elsewhere than the window's commands: an undo brings pattern 2 back as
  // frame 3, an insertion at the start moves the frame on screen on by one.
  w->Cursor().Undo();
  EXPECT_EQ(w->Cursor().Frames().Count(), 5);
  EXPECT_EQ(ShownPattern(), 1);
  std::vector<std::unique_ptr<CBitMap>> inserted;
  inserted.push_back(PatternFrame(9));
  w->Cursor().InsertAfter(0, std::move(inserted));
  EXPECT_EQ(ShownPattern(), 1);
  EXPECT_EQ(p->Player().Shown(), 2);
  Wait(100ms);
  EXPECT_EQ(ShownPattern(), 3);
  Wait(100ms);
  EXPECT_EQ(ShownPattern(), 2);
  // All frames gone: playback stops and shows nothing.
  w->Cursor().MarkSaved();  // nothing to ask about
  w->mnuNew->Click();
  EXPECT_FALSE(p->Player().Playing());
  EXPECT_EQ(ShownPattern(), 0);
  EXPECT_EQ(p->Status->Caption().rfind("Нет кадров", 0), 0u);
}

TEST_F(PreviewTest, PointerTestMakesThePointerTheAnimatedFrame) {
  LoadPatterns(3, 1);
  QWidget* view = p->View->Widget();
  EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor));
  p->chkPointer->Click();
  EXPECT_TRUE(p->Player().Playing());  // the pointer moves as the animation will
  auto pointerShows = [&](int k) -> ::testing::AssertionResult {
    const QImage image = view->cursor().pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.size() != QSize(32, 32)) return ::testing::AssertionFailure() << "no 32 x 32 pointer";
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (image.pixel(x, y) != PatternPixel(k, x, y)) return ::testing::AssertionFailure() << "at " << x << ", " << y;
      }
    }
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(view->testAttribute(Qt::WA_SetCursor));
  EXPECT_TRUE(pointerShows(1));
  EXPECT_EQ(view->cursor().hotSpot(), QPoint(0, 0));
  Wait(100ms);
  EXPECT_TRUE(pointerShows(2));

  // Shift+click in the magnified view moves the hot spot, which shows as a cross.
  p->View->SetZoom(4);
  const double ratio = view->devicePixelRatioF();
  const QPoint at((p->View->PictureLeft() + 4 * 5 + 2) / ratio, (p->View->PictureTop() + 4 * 7 + 2) / ratio);
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at);
  EXPECT_EQ(view->cursor().hotSpot(), QPoint(5, 7));
  const QImage shown = p->View->Rendering();
  EXPECT_EQ(shown.pixel(p->View->PictureLeft() + 4 * 5 + 2, p->View->PictureTop() + 4 * 7 + 2), qRgb(255, 255, 255));
  EXPECT_EQ(shown.pixel(p->View->PictureLeft() + 4 * 5 + 2, p->View->PictureTop() + 4 * 7 - 2), qRgb(255, 255, 255));
  EXPECT_EQ(shown.pixel(p->View->PictureLeft() + 4 * 5 + 2, p->View->PictureTop() + 4 * 7 - 4), qRgb(0, 0, 0));
  QTest::mouseClick(view, Qt::LeftButton, {}, at);  // without Shift: nothing moves
  EXPECT_EQ(view->cursor().hotSpot(), QPoint(5, 7));
  // It is the cursor's hot spot, set as one step that undo takes back, pointer included.
  EXPECT_EQ(w->Cursor().HotSpot(), (CHotSpot{5, 7}));
  EXPECT_TRUE(w->Cursor().Modified());
  EXPECT_EQ(w->Cursor().UndoLabel(), "горячую точку");
  w->Cursor().Undo();
  EXPECT_EQ(view->cursor().hotSpot(), QPoint(0, 0));
  w->Cursor().Redo();
  EXPECT_EQ(view->cursor().hotSpot(), QPoint(5, 7));

  // Elsewhere the pointer stays the normal one; off, the view gives its own up too.
  EXPECT_FALSE(p->Form->Window()->testAttribute(Qt::WA_SetCursor));
  EXPECT_FALSE(w->Window()->testAttribute(Qt::WA_SetCursor));
  p->chkPointer->Click();
  EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PreviewTest, ZoomFollowsCtrlWheelAndPlusMinusWithinOneToSixteen) {
  LoadPatterns(2, 1);
  const int fitting = p->View->Zoom();
  EXPECT_EQ(fitting, p->View->FittingZoom(32, 32));
  EXPECT_GT(fitting, 1);
  auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
    QWidget* view = p->View->Widget();
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent e(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(view, &e);
  };
  wheel(120, Qt::ControlModifier);
  EXPECT_EQ(p->View->Zoom(), fitting + 1);
  wheel(120, Qt::NoModifier);  // no Ctrl: no zoom
  wheel(-60, Qt::ControlModifier);
  EXPECT_EQ(p->View->Zoom(), fitting + 1);
  wheel(-60, Qt::ControlModifier);  // two half notches make one
  EXPECT_EQ(p->View->Zoom(), fitting);
  Key(Qt::Key_Minus);
  EXPECT_EQ(p->View->Zoom(), fitting - 1);
  for (int i = 0; i < 20; ++i) Key(Qt::Key_Plus);
  EXPECT_EQ(p->View->Zoom(), 16);
  for (int i = 0; i < 20; ++i) Key(Qt::Key_Minus);
  EXPECT_EQ(p->View->Zoom(), 1);
  EXPECT_NE(p->Status->Caption().find("увеличение 1×"), std::string::npos);
  // A zoom the user chose stays when the window's size changes.
  const TPlacement place = p->Form->Placement();
  p->Form->SetPlacement({place.Left, place.Top, place.Width + 100, place.Height + 100});
  EXPECT_EQ(p->View->Zoom(), 1);
}

TEST_F(PreviewTest, PlaceSizeSpeedAndLookAreRememberedForTheNextSession) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
  int speedBeforeOpening = 0;
  auto restart = [&] {
    form_.reset();  // the editor ends and writes its settings
    form_ = CreateForm<TKesmar>();
    w = form_.get();
    form_->Show();
    speedBeforeOpening = w->AnimationSpeed();  // what an exported animation would get
    w->mnuPreview->Click();
    p = w->Preview.get();
  };
  restart();
  p->Form->SetPlacement({300, 250, 420, 500});
  p->Speed->SetValue(24);
  p->Speed->OnChange(p->Speed);
  p->Order->SetItemIndex(1);
  p->Order->OnChange(p->Order);
  p->chkGrid->Click();
  Key(Qt::Key_Minus);  // a zoom of its own
  const int zoom = p->View->Zoom();
  restart();
  EXPECT_EQ(p->Form->Placement(), (TPlacement{300, 250, 420, 500}));
  EXPECT_EQ(speedBeforeOpening, 24);
  EXPECT_EQ(p->Speed->Value(), 24);
  EXPECT_EQ(p->Player().Speed(), 24);
  EXPECT_EQ(p->Player().Order(), PlaybackOrder::BackAndForth);
  EXPECT_EQ(p->Order->ItemIndex(), 1);
  EXPECT_TRUE(p->chkGrid->Checked());
  EXPECT_EQ(p->View->Zoom(), zoom);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, test::NoSettingsFolder());
}

}  // namespace
}  // namespace kesmar
