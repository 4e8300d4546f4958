// Frames stay square and sharp on a high-density screen: run with QT_SCALE_FACTOR set
// (ctest runs it at 1, 1.25 and 2). Every frame pixel covers the same whole number of
// device pixels in the band, its outline and the preview, and the pointer finds the pixel
// drawn under it.
#define KESMAR_WITH_EDITOR
#include "gui_support.h"

#include <QApplication>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "editor/preview.h"

namespace kesmar {
namespace {

using test::FrameColour;
using test::Numbers;
using test::WindowTest;

class HighDensityTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    ratio = w->MainImage->Widget()->devicePixelRatioF();
    const double wanted = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    ASSERT_DOUBLE_EQ(ratio, wanted);
    scale = std::max(1, int(std::floor(ratio)));
  }
  // The centre of band slot `slot` where it is drawn, in the widget's own pixels.
  QPointF SlotCentre(int slot) const {
    const int left = (int(std::lround(352 * ratio)) - 352 * scale) / 2;
    const int top = (int(std::lround(32 * ratio)) - 32 * scale) / 2;
    return {(left + (slot * 32 + 16) * scale) / ratio, (top + 16 * scale) / ratio};
  }
  double ratio = 1;
  int scale = 1;
};

TEST_F(HighDensityTest, BandPixelsAndOutlineAreWholeBlocksOfDevicePixels) {
  Load(20, 12);
  TImage& band = *w->MainImage;
  const QImage shown = band.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.width(), std::lround(352 * ratio));
  const int left = (shown.width() - 352 * scale) / 2, top = (shown.height() - 32 * scale) / 2;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const int sx = (x - left) / scale, sy = (y - top) / scale;
      const bool inside = x >= left && y >= top && sx < 352 && sy < 32;
      const QRgb want = inside ? band.Pixel(sx, sy).rgb() : qRgb(255, 255, 255);
      ASSERT_EQ(shown.pixel(x, y), want) << "device pixel " << x << ", " << y;
    }
  }
  // The outline is there, 2 pixels wide, in the middle slot.
  EXPECT_EQ(band.Pixel(5 * 32 + 1, 16), QColor(Qt::red));
  EXPECT_EQ(band.Pixel(5 * 32 + 2, 16), band.Pixel(5 * 32 + 16, 16));

  // A click lands on the slot drawn under the pointer.
  const QPoint slot8((left + (8 * 32 + 16) * scale) / ratio, (top + 16 * scale) / ratio);
  QTest::mouseClick(band.Widget(), Qt::LeftButton, {}, slot8);
  EXPECT_EQ(w->Track->Position(), 15);
}

// A frame dragged along the band lands in the slot drawn under the pointer, and a dropped
// frame goes in after the frame drawn there: the press, the moves, the release and the drop
// read the pointer the same way.
TEST_F(HighDensityTest, DragsAndDropsLandOnTheSlotUnderThePointer) {
  QWidget* band = w->MainImage->Widget();
  for (int slot = 0; slot < 11; ++slot) {
    SCOPED_TRACE(testing::Message() << "dragged to slot " << slot);
    Load(20, 12);  // frame 12 in slot 5, frames 7..17 shown
    QTest::mousePress(band, Qt::LeftButton, {}, SlotCentre(5).toPoint());
    ASSERT_EQ(w->Track->Position(), 12);
    QTest::mouseMove(band, (SlotCentre(5) + QPointF(slot >= 5 ? 6 : -6, 0)).toPoint());
    QTest::mouseMove(band, SlotCentre(slot).toPoint());
    QTest::mouseRelease(band, Qt::LeftButton, {}, SlotCentre(slot).toPoint());
    std::vector<int> want = Numbers(1, 20);
    want.erase(want.begin() + 11);
    want.insert(want.begin() + (6 + slot), 12);
    EXPECT_EQ(FrameNumbers(), want);
    EXPECT_EQ(w->Track->Position(), 7 + slot);
  }

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString frame = dir.filePath("frame.png");
  const PixelColor c = FrameColour(99);
  QImage picture(32, 32, QImage::Format_RGB32);
  picture.fill(qRgb(c.R, c.G, c.B));
  ASSERT_TRUE(picture.save(frame));
  const struct {
    QPointF at;
    int after;  // the frame the dropped one follows
  } drops[] = {{SlotCentre(0), 7}, {SlotCentre(8), 15}, {SlotCentre(10), 17}, {QPointF(1, 16 / ratio), 7}};
  for (const auto& d : drops) {
    SCOPED_TRACE(testing::Message() << "dropped at " << d.at.x());
    Load(20, 12);
    ASSERT_TRUE(test::DropFiles(band, d.at, {frame.toStdString()}));
    std::vector<int> want = Numbers(1, 20);
    want.insert(want.begin() + d.after, 99);
    EXPECT_EQ(FrameNumbers(), want);
    EXPECT_EQ(w->Track->Position(), d.after + 1);
  }
}

// One compositor decides the preview's pixels: a new frame that it writes straight into the
// window's buffer shows what a whole rendering shows, at every zoom, with and without the
// grid, the underlay and the pointer test.
TEST_F(HighDensityTest, FramesWrittenIntoTheWindowAreTheCompositorsPixels) {
  Load(2, 1);
  w->mnuPreview->Click();
  TPreview& p = *w->Preview;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.Form->Window()));
  TMagnifier& view = *p.View;
  auto pattern = [](int k) {
    TPicture picture{32, 32, {}};
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) picture.Pixels.push_back(qRgb(x * 8 + k, y * 8, ((x ^ y) * 8 + 40 * k) & 0xFF));
    }
    return picture;
  };
  const bool whole = ratio == scale;  // where the window's buffer lies on whole device pixels
  for (int zoom = kMinZoom; zoom <= kMaxZoom; ++zoom) {
    for (int look = 0; look < 8; ++look) {
      const bool grid = look & 1, underlay = look & 2, pointer = look & 4;
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << (grid ? ", grid" : "") << (underlay ? ", underlay" : "")
                                      << (pointer ? ", pointer test" : ""));
      view.SetZoom(zoom);
      view.SetGrid(grid);
      view.SetUnderlay(underlay ? pattern(7) : TPicture{});
      view.SetPointerTest(pointer);
      view.SetHotSpot(5, 9);
      view.SetPicture(pattern(1));
      QCoreApplication::processEvents();  // painted whole, through the cache
      const int direct = view.DirectPaints();
      view.SetPicture(pattern(2));  // a new frame of the same size: its area alone is painted at once
      if (pointer) QCoreApplication::processEvents();  // the pointer test paints all again, later
      if (whole && !pointer) {
        EXPECT_EQ(view.DirectPaints(), direct + 1);
      }
      const QImage shown = test::OnScreen(view.Widget());
      ASSERT_EQ(shown, view.Rendering());
    }
  }
}

// The preview's first size fits the screen's height, however small the ratio leaves it
// (its side, left or right of the main window, is the placement's own rule).
TEST_F(HighDensityTest, PreviewFirstOpensWithinTheScreensHeight) {
  w->mnuPreview->Click();
  TPreview& p = *w->Preview;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.Form->Window()));
  const QRect room = p.Form->Window()->screen()->availableGeometry();
  const auto fits = [&] {
    const QRect frame = p.Form->Window()->frameGeometry();
    return testing::AssertionResult(frame.top() >= room.top() && frame.bottom() <= room.bottom())
           << "rows " << frame.top() << ".." << frame.bottom() << " of " << room.top() << ".." << room.bottom();
  };
  EXPECT_TRUE(fits());
  // Asked for more than the screen holds, it takes what there is.
  p.Form->PlaceBesideOwner(360, 4 * room.height());
  EXPECT_TRUE(fits());
  EXPECT_GE(p.View->Widget()->height(), 1);
}

TEST_F(HighDensityTest, PreviewCellsAreTheZoomTimesTheWholeRatio) {
  Load(3, 2);
  w->mnuPreview->Click();
  TPreview& p = *w->Preview;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.Form->Window()));
  p.View->SetZoom(3);
  const QImage shown = p.View->Rendering();
  ASSERT_EQ(shown.devicePixelRatio(), ratio);
  const int cell = 3 * scale, left = p.View->PictureLeft(), top = p.View->PictureTop();
  const PixelColor c = FrameColour(2);
  for (int y = top - 1; y <= top + 32 * cell; ++y) {
    for (int x = left - 1; x <= left + 32 * cell; ++x) {
      const bool inside = x >= left && y >= top && x < left + 32 * cell && y < top + 32 * cell;
      if (inside) {
        ASSERT_EQ(shown.pixel(x, y), qRgb(c.R, c.G, c.B)) << x << ", " << y;
      } else {
        ASSERT_NE(shown.pixel(x, y), qRgb(c.R, c.G, c.B)) << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(p.View->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32), shown);
  // The next frame alone, as playback draws it, has the same pixels as a whole rendering.
  p.StepNext();
  const QImage next = p.View->Rendering();
  const QRect area = QRectF(left / ratio, top / ratio, 32 * cell / ratio, 32 * cell / ratio).toAlignedRect();
  const int fromX = int(std::lround(area.x() * ratio)), fromY = int(std::lround(area.y() * ratio));
  QImage painted(QSize(32 * cell, 32 * cell), QImage::Format_RGB32);  // the area's corner lands at (0, 0)
  painted.setDevicePixelRatio(ratio);
  painted.fill(Qt::red);
  p.View->Widget()->render(&painted, QPoint(), QRegion(area));
  for (int y = 0; y < 32 * cell; ++y) {
    for (int x = 0; x < 32 * cell; ++x) {
      ASSERT_EQ(painted.pixel(x, y), next.pixel(fromX + x, fromY + y)) << x << ", " << y;
    }
  }
  // And what playback writes into the window's buffer is that rendering too.
  EXPECT_EQ(test::OnScreen(p.View->Widget()), next);
  // The zoom that fits counts whole device pixels too.
  const QSize device = p.View->Widget()->size() * ratio;
  EXPECT_EQ(p.View->FittingZoom(32, 32), std::clamp(std::min(device.width(), device.height()) / (32 * scale), 1, 16));
}

// A frame zoomed beyond the view is scrolled as a desktop viewer does: the bars reach its
// bottom-right pixels and the wheel its top-left ones, every device pixel of the view showing
// the frame's pixel under it; a zoom that fits takes the bars away, Esc still closes.
TEST_F(HighDensityTest, PreviewScrollsAFrameLargerThanTheView) {
  // Every pixel of its own colour: upright row y, column x.
  auto colour = [](int x, int y) {
    return PixelColor{std::uint8_t(x * 8), std::uint8_t(y * 8), std::uint8_t(200 - x - y)};
  };
  auto frame = std::make_unique<CBitMap>(32, 32, PixelColor{});
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) frame->SetPixel(x, 31 - y, colour(x, y));
  }
  std::vector<std::unique_ptr<CBitMap>> frames;
  frames.push_back(std::move(frame));
  LoadFrames(std::move(frames), 1);
  w->mnuPreview->Click();
  TPreview& p = *w->Preview;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.Form->Window()));
  auto* zoomBox = static_cast<QSpinBox*>(p.Zoom->Widget());
  zoomBox->setValue(kMaxZoom);  // as typed into the box
  ASSERT_EQ(p.View->Zoom(), kMaxZoom);
  const int cell = kMaxZoom * scale;
  ASSERT_TRUE(p.HScroll->Visible());
  ASSERT_TRUE(p.VScroll->Visible());
  // Zoomed about the view's centre, where the middle of the frame was.
  const TPixelAt middle = p.View->PixelAt(p.View->Width() / 2.0, p.View->Height() / 2.0);
  EXPECT_NEAR(middle.X, 16, 1);
  EXPECT_NEAR(middle.Y, 16, 1);
  // The bars lie beside the view, not over it.
  EXPECT_EQ(p.HScroll->Top(), p.View->Top() + p.View->Height());
  EXPECT_EQ(p.VScroll->Left(), p.View->Left() + p.View->Width());
  EXPECT_EQ(p.VScroll->Left() + p.VScroll->Width(), p.Form->ClientWidth());

  // What the view shows, device pixel by device pixel, against the frame seen from `left`, `top`.
  const auto showsFrameFrom = [&](int left, int top) -> testing::AssertionResult {
    QCoreApplication::processEvents();
    const QImage shown = p.View->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.width() != std::lround(p.View->Width() * ratio)) return testing::AssertionFailure() << "grab size";
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const PixelColor c = colour((left + x) / cell, (top + y) / cell);
        if (shown.pixel(x, y) != qRgb(c.R, c.G, c.B))
          return testing::AssertionFailure() << "device pixel " << x << ", " << y << " from " << left << ", " << top;
      }
    }
    return testing::AssertionSuccess();
  };
  // The far corner through the bars, as a drag of each to its end does.
  auto* across = static_cast<QScrollBar*>(p.HScroll->Widget());
  auto* down = static_cast<QScrollBar*>(p.VScroll->Widget());
  across->setValue(across->maximum());
  down->setValue(down->maximum());
  const QSize device(std::lround(p.View->Width() * ratio), std::lround(p.View->Height() * ratio));
  ASSERT_EQ(across->maximum(), 32 * cell - device.width());
  ASSERT_EQ(down->maximum(), 32 * cell - device.height());
  EXPECT_TRUE(showsFrameFrom(across->maximum(), down->maximum()));
  const TPixelAt corner = p.View->PixelAt(p.View->Width() - 0.5, p.View->Height() - 0.5);
  EXPECT_EQ(corner.X, 31);
  EXPECT_EQ(corner.Y, 31);

  // Back to the top-left corner by the wheel: up, and with Shift to the left; the bars follow.
  for (const Qt::KeyboardModifiers keys : {Qt::NoModifier, Qt::ShiftModifier}) {
    const QPointF at(p.View->Width() / 2.0, p.View->Height() / 2.0);
    QWheelEvent wheel(at, p.View->Widget()->mapToGlobal(at), QPoint(), QPoint(0, 120 * 40), Qt::NoButton, keys,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(p.View->Widget(), &wheel);
  }
  EXPECT_EQ(across->value(), 0);
  EXPECT_EQ(down->value(), 0);
  EXPECT_TRUE(showsFrameFrom(0, 0));
  // A drag with the left button pulls the frame along: 10 pixels left and up show 10 more.
  const QPoint from(p.View->Width() / 2, p.View->Height() / 2);
  QTest::mousePress(p.View->Widget(), Qt::LeftButton, Qt::NoModifier, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(10, 10)),
                   p.View->Widget()->mapToGlobal(QPointF(from - QPoint(10, 10))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(p.View->Widget(), &move);
  QTest::mouseRelease(p.View->Widget(), Qt::LeftButton, Qt::NoModifier, from - QPoint(10, 10));
  const int dragged = int(std::lround(10 * ratio));
  EXPECT_EQ(across->value(), dragged);
  EXPECT_EQ(down->value(), dragged);
  EXPECT_TRUE(showsFrameFrom(dragged, dragged));

  // A zoom that fits: no bars, the view takes their room, the frame centred again.
  zoomBox->setValue(2);
  EXPECT_FALSE(p.HScroll->Visible());
  EXPECT_FALSE(p.VScroll->Visible());
  EXPECT_EQ(p.View->Width(), p.Form->ClientWidth());
  EXPECT_EQ(p.View->PictureLeft(), (int(std::lround(p.View->Width() * ratio)) - 64 * scale) / 2);
  QTest::keyClick(p.Form->Window(), Qt::Key_Escape);
  EXPECT_FALSE(p.Visible());
}

}  // namespace
}  // namespace kesmar
