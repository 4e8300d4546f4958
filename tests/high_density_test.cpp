// Frames stay square and sharp on a high-density screen: run with QT_SCALE_FACTOR set
// (ctest runs it at 1.25 and at 2). Every frame pixel covers the same whole number of
// device pixels in the band, its outline and the preview.
#define KESMAR_WITH_EDITOR
#include "gui_support.h"

#include <QTest>
#include <algorithm>
#include <cmath>

#include "editor/preview.h"

namespace kesmar {
namespace {

using test::FrameColour;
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
      const TColor c = inside ? band.Pixel(sx, sy) : clWhite;
      const QRgb want = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      ASSERT_EQ(shown.pixel(x, y), want) << "device pixel " << x << ", " << y;
    }
  }
  // The outline is there, 2 pixels wide, in the middle slot.
  EXPECT_EQ(band.Pixel(5 * 32 + 1, 16), clRed);
  EXPECT_EQ(band.Pixel(5 * 32 + 2, 16), band.Pixel(5 * 32 + 16, 16));

  // A click lands on the slot drawn under the pointer.
  const QPoint slot8((left + (8 * 32 + 16) * scale) / ratio, (top + 16 * scale) / ratio);
  QTest::mouseClick(band.Widget(), Qt::LeftButton, {}, slot8);
  EXPECT_EQ(w->Track->Position(), 15);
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

}  // namespace
}  // namespace kesmar
