// The frame band: which frames the eleven slots show, the outline, the status text,
// clicks on the band and the band following the slider.
#define KESMAR_WITH_EDITOR
#include "gui_support.h"

#include <QSlider>
#include <ostream>
#include <set>

namespace kesmar {
namespace {

using test::FrameColour;
using test::WindowTest;

QColor ColourOf(PixelColor c) { return QColor(c.R, c.G, c.B); }

// Compares the whole band with what frames firstShown.. in slots 0..10 (solid colours,
// white where there is no frame) and the outline at `outline` must give.
::testing::AssertionResult BandShows(TKesmar* w, int count, int firstShown, int outline) {
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 352; ++x) {
      const int slot = x / 32, sx = x % 32;
      const int frame = firstShown + slot;
      QColor want = frame >= 1 && frame <= count ? ColourOf(FrameColour(frame)) : QColor(Qt::white);
      if (slot == outline && (sx < 2 || sx >= 30 || y < 2 || y >= 30)) want = Qt::red;
      const QColor got = w->MainImage->Pixel(x, y);
      if (got != want) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got.name().toStdString()
                                             << ", want " << want.name().toStdString();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::string StatusFor(int p, int n) {
  return "Текущий кадр: " + std::to_string(p) + "\r\nВсего кадров: " + std::to_string(n);
}

struct BandCase {
  int count, position;
  int firstShown;  // frame number in slot 0
  int outline;
  friend void PrintTo(const BandCase& c, std::ostream* os) { *os << c.position << " of " << c.count; }
};

class BandLayout : public WindowTest, public testing::WithParamInterface<BandCase> {};

TEST_P(BandLayout, ShowsElevenFramesAroundTheCurrentOne) {
  const BandCase& c = GetParam();
  Load(c.count, c.position);
  ASSERT_EQ(w->Track->Position(), c.position);
  EXPECT_EQ(w->CurCadr->Caption(), StatusFor(c.position, c.count));
  EXPECT_EQ(w->SelectedSlot(), c.outline);
  EXPECT_TRUE(BandShows(w, c.count, c.firstShown, c.outline));
  // What the window shows is the surface, already repainted.
  const QImage shown = w->MainImage->Widget()->grab().toImage();
  const PixelColor middle = FrameColour(c.position);
  EXPECT_EQ(shown.pixel(32 * c.outline + 16, 16), qRgb(middle.R, middle.G, middle.B));
}

INSTANTIATE_TEST_SUITE_P(Frames, BandLayout,
                         testing::Values(BandCase{20, 10, 1, 9}, BandCase{20, 11, 6, 5}, BandCase{20, 15, 10, 5},
                                         BandCase{20, 16, 10, 6}, BandCase{20, 20, 10, 10}, BandCase{11, 11, 1, 10},
                                         BandCase{12, 11, 2, 9}, BandCase{3, 1, 1, 0}, BandCase{3, 2, 1, 1},
                                         BandCase{3, 3, 1, 2}, BandCase{10000, 5000, 4995, 5}),
                         [](const testing::TestParamInfo<BandCase>& info) {
                           return std::to_string(info.param.count) + "_at_" + std::to_string(info.param.position);
                         });

// Without frames the outline follows Position; past slot 10 nothing of it shows.
TEST_F(WindowTest, EmptyListWithPositionAboveOne) {
  Load(15, 1);
  w->Track->SetPosition(13);
  w->Cursor().Load(CFrames(), w->Cursor().Name());  // as an Open that yielded no frames: Max stays 15
  const struct { int p, outline; } cases[] = {{2, 1}, {10, 9}, {11, 21}, {13, 23}};
  for (const auto& c : cases) {
    w->Track->SetPosition(c.p);
    w->RefreshBand();
    EXPECT_EQ(w->SelectedSlot(), c.outline) << c.p;
    EXPECT_TRUE(BandShows(w, 0, 1, c.outline)) << c.p;
  }
}

struct ClickCase {
  const char* name;
  int count, position;
  int x;
  Qt::MouseButton button;
  int wantPosition, wantFirstShown, wantOutline;
  friend void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }
};

class BandClick : public WindowTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(BandClick, SelectsTheFrameShownInTheClickedSlot) {
  const ClickCase& c = GetParam();
  if (c.count > 0) Load(c.count, c.position);
  // A mark that only a redraw removes.
  w->MainImage->SetPixel(200, 16, QColor(0x56, 0x34, 0x12));
  const bool moves = c.wantPosition != w->Track->Position();
  QTest::mouseClick(w->MainImage->Widget(), c.button, {}, QPoint(c.x, 16));
  EXPECT_EQ(w->Track->Position(), c.wantPosition);
  EXPECT_EQ(w->SelectedSlot(), c.wantOutline);
  if (moves) {
    EXPECT_TRUE(BandShows(w, c.count, c.wantFirstShown, c.wantOutline));
    EXPECT_EQ(w->CurCadr->Caption(), StatusFor(c.wantPosition, c.count));
  } else {
    EXPECT_EQ(w->MainImage->Pixel(200, 16), QColor(0x56, 0x34, 0x12)) << "redrawn without a change";
  }
}

INSTANTIATE_TEST_SUITE_P(Clicks, BandClick,
                         testing::Values(ClickCase{"LeftEdgeAt15Of20", 20, 15, 0, Qt::LeftButton, 10, 1, 9},
                                         ClickCase{"RightButtonSelectsToo", 20, 15, 0, Qt::RightButton, 10, 1, 9},
                                         ClickCase{"MiddleButtonSelectsToo", 20, 15, 351, Qt::MiddleButton, 20, 10, 10},
                                         ClickCase{"PastTheLastOfThreeClamps", 3, 1, 351, Qt::LeftButton, 3, 1, 2},
                                         ClickCase{"OutlinedSlotChangesNothing", 20, 15, 5 * 32 + 17, Qt::LeftButton,
                                                   15, 10, 5},
                                         ClickCase{"AtStartClampsToOne", 0, 0, 200, Qt::LeftButton, 1, 1, 0}),
                         [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// A change made to the model from outside the window's commands (another window, a file
// watch) shows in the band and the status at once.
TEST_F(WindowTest, ChangesFromOutsideShowAtOnce) {
  Load(20, 15);
  w->CurCadr->SetCaption("marked");
  w->Cursor().DeleteCurrent();
  EXPECT_EQ(w->CurCadr->Caption(), StatusFor(14, 19));
  EXPECT_EQ(w->MainImage->Pixel(5 * 32 + 16, 16), ColourOf(FrameColour(14)));
  EXPECT_EQ(w->MainImage->Pixel(6 * 32 + 16, 16), ColourOf(FrameColour(16)));
  std::vector<std::unique_ptr<CBitMap>> images;
  images.push_back(test::SolidFrame(FrameColour(15)));
  w->Cursor().InsertAfter(14, std::move(images));
  EXPECT_EQ(w->CurCadr->Caption(), StatusFor(15, 20));
  EXPECT_TRUE(BandShows(w, 20, 10, 5));
  w->Cursor().Undo();
  EXPECT_EQ(w->Track->Position(), 14);
  EXPECT_EQ(w->CurCadr->Caption(), StatusFor(14, 19));
}

// A frame is drawn upright and unscaled, in exactly its colours.
TEST_F(WindowTest, FrameIsDrawnUprightInExactColours) {
  Load(3, 1);
  auto frame = std::make_unique<CBitMap>(32, 32, PixelColor{0, 0, 0});
  for (int x = 0; x < 32; ++x) frame->SetPixel(x, 31, PixelColor{0, 0, 255});  // stored row 31: the top
  frame->SetPixel(0, 15, PixelColor{0, 255, 0});                               // left column, row 16 from the top
  frame->SetPixel(5, 28, PixelColor{1, 2, 3});                                 // row 3 from the top
  ASSERT_TRUE(w->Cursor().ReplaceImage(w->Cursor().Frames().IdAt(2), std::move(frame)));
  w->RefreshBand();
  for (int r = 0; r < 32; ++r) {
    for (int x = 0; x < 32; ++x) {
      QColor want(0, 0, 0);
      if (r == 0) want = QColor(0, 0, 255);
      if (x == 0 && r == 16) want = QColor(0, 255, 0);
      if (x == 5 && r == 3) want = QColor(1, 2, 3);
      ASSERT_EQ(w->MainImage->Pixel(32 + x, r), want) << "slot column " << x << ", row " << r;
    }
  }
}

// A frame that is not 32 wide, or has no whole rows, is read pixel by pixel: black outside it.
TEST_F(WindowTest, FrameOfAnotherSizeIsClippedAndPaddedBlack) {
  auto odd = std::make_unique<CBitMap>(17, 40, PixelColor{9, 8, 7});
  odd->SetPixel(16, 39, PixelColor{200, 0, 0});  // top-right pixel of the picture
  std::vector<std::unique_ptr<CBitMap>> frames;
  frames.push_back(test::SolidFrame(FrameColour(1)));
  frames.push_back(test::SolidFrame(FrameColour(2)));
  frames.push_back(std::move(odd));
  LoadFrames(std::move(frames), 1);
  w->RefreshBand();
  EXPECT_EQ(w->MainImage->Pixel(64 + 16, 0), QColor(200, 0, 0));
  EXPECT_EQ(w->MainImage->Pixel(64 + 3, 20), QColor(9, 8, 7));
  EXPECT_EQ(w->MainImage->Pixel(64 + 17, 20), QColor(0, 0, 0));
  EXPECT_EQ(w->MainImage->Pixel(64 + 31, 31), QColor(0, 0, 0));
}

// The band and the status follow every step of the slider, by keys and by dragging.
TEST_F(WindowTest, BandFollowsTheSliderStepByStep) {
  Load(20, 1);
  auto* slider = static_cast<QSlider*>(w->Track->Widget());
  slider->setFocus();
  for (int p = 2; p <= 4; ++p) {
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(w->CurCadr->Caption(), StatusFor(p, 20));
    EXPECT_EQ(w->SelectedSlot(), p - 1);
  }
  const QPoint handle = test::SliderHandleCentre(*slider);
  QTest::mousePress(slider, Qt::LeftButton, {}, handle);
  std::set<int> visited;
  for (int x = handle.x(); x <= slider->width(); x += 3) {
    QTest::mouseMove(slider, QPoint(x, handle.y()));
    const int p = w->Track->Position();
    visited.insert(p);
    ASSERT_EQ(w->CurCadr->Caption(), StatusFor(p, 20)) << "while dragging at x " << x;
    const int first = p <= 10 ? 1 : p <= 15 ? p - 5 : 10;
    ASSERT_TRUE(BandShows(w, 20, first, p - first)) << "while dragging at p " << p;
  }
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width(), handle.y()));
  EXPECT_EQ(w->Track->Position(), 20);
  EXPECT_EQ(visited.size(), 17u);  // 4..20, each one shown on the way
}

}  // namespace
}  // namespace kesmar
