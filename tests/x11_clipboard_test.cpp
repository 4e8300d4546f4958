// The clipboard with another program on a real X server: xclip reads the PNG Kesmar put there
// (its pixels as ImageMagick decodes them), and pictures xclip offers are pasted as frames, or
// in the canvas into the current frame.
#include "command_support.h"

#include <QApplication>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <algorithm>

#include "editor/canvas.h"

namespace kesmar {
namespace {

using test::CommandTest;
using test::DecodedByMagick;
using test::FrameColour;
using test::Picture;
using test::RunProgram;
using test::Upright;

class X11ClipboardTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "these tests need a real X server (xvfb-run)";
    xclip_ = QStandardPaths::findExecutable("xclip");
    ASSERT_FALSE(xclip_.isEmpty()) << "xclip is needed for these tests";
  }
  void TearDown() override {
    for (auto& p : servers_) {
      p->kill();
      p->waitForFinished();
    }
    CommandTest::TearDown();
  }

  // Runs xclip while the window answers it: Kesmar owns the selection, so it must keep
  // handling events while xclip asks.
  QByteArray ReadClipboard(const QString& type) {
    QProcess p;
    p.start(xclip_, {"-selection", "clipboard", "-t", type, "-o"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10'000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
  }

  // xclip takes the clipboard with the PNG file and serves it until another owner comes.
  void OfferPng(const std::string& path) { Offer("image/png", path); }
  void Offer(const QString& type, const std::string& path) {
    // Qt keeps what it last read until the server tells it of the new owner.
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    auto p = std::make_unique<QProcess>();
    p->start(xclip_, {"-selection", "clipboard", "-t", type, "-i", QString::fromStdString(path)});
    ASSERT_TRUE(p->waitForStarted());
    servers_.push_back(std::move(p));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 10'000));
    ASSERT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
  }

  // A PNG made by ImageMagick of `frames` cells of FrameColour(first + k) stacked top down.
  std::string MagickSheet(const std::string& name, int width, int height, int first) {
    QStringList args;
    for (int y = 0; y < height; y += 32) {
      const PixelColor c = FrameColour(first + y / 32);
      args << "-size" << QStringLiteral("%1x%2").arg(width).arg(std::min(32, height - y))
           << QStringLiteral("xc:rgb(%1,%2,%3)").arg(c.R).arg(c.G).arg(c.B);
    }
    args << "-append" << QString::fromStdString("PNG24:" + Path(name));
    EXPECT_TRUE(RunProgram(test::ImageMagick(), args));
    return Path(name);
  }

  QString xclip_;
  std::vector<std::unique_ptr<QProcess>> servers_;
};

TEST_F(X11ClipboardTest, AnotherProgramReadsTheCopiedFrameAsPng) {
  OpenThroughShortcut(MagickBitmap("source.bmp", 32, 96));
  ASSERT_EQ(w->Cursor().Frames().Count(), 3);
  w->Track->SetPosition(2);
  QTest::keyClick(w->Window(), Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
  EXPECT_TRUE(ReadClipboard("TARGETS").contains("image/png"));
  const QByteArray png = ReadClipboard("image/png");
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  WriteBytes(Path("out.png"), png);
  EXPECT_EQ(DecodedByMagick(Path("out.png"), 32, 32), Upright(*w->Cursor().Frames().Find(2)));
}

TEST_F(X11ClipboardTest, PicturesAnotherProgramOffersArePastedOrRefused) {
  Load(2, 1);
  OfferPng(MagickSheet("one.png", 32, 32, 20));
  QTest::keyClick(w->Window(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 20, 2}));

  OfferPng(MagickSheet("sheet.png", 32, 96, 30));
  QTest::keyClick(w->Window(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 20, 30, 31, 32, 2}));
  EXPECT_EQ(w->Cursor().Position(), 5);
  EXPECT_TRUE(messages_.Messages().empty());

  OfferPng(MagickSheet("odd.png", 40, 40, 40));
  QTest::keyClick(w->Window(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 20, 30, 31, 32, 2}));
  EXPECT_EQ(messages_.Messages(),
            std::vector<std::string>{"Рисунок из буфера обмена размером 40x40 не вставлен: кадр - это рисунок 32x32, "
                                     "лист кадров - со сторонами, кратными 32."});

  w->mnuUndo->Click();
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 20, 2})) << "the sheet went in as one step";
}

// Through the X server and back: Kesmar's own type keeps every bit of the frame.
TEST_F(X11ClipboardTest, OwnFramesComeBackExactlyThroughTheServer) {
  OpenThroughShortcut(MagickBitmap("source.bmp", 32, 64));
  w->Track->SetPosition(2);
  QTest::keyClick(w->Window(), Qt::Key_C, Qt::ControlModifier);
  // Another client holds a copy of our own type and offers it back once we let go.
  const QByteArray own = ReadClipboard("application/x-kesmar-frames");
  ASSERT_EQ(own.size(), 8 + 32 * 32 * 3);
  WriteBytes(Path("own.bin"), own);
  auto p = std::make_unique<QProcess>();
  p->start(xclip_, {"-selection", "clipboard", "-t", "application/x-kesmar-frames", "-i",
                    QString::fromStdString(Path("own.bin"))});
  ASSERT_TRUE(p->waitForStarted());
  servers_.push_back(std::move(p));
  ASSERT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }, 10'000));
  QTest::keyClick(w->Window(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(w->Cursor().Frames().Count(), 3);
  EXPECT_EQ(Upright(*w->Cursor().Frames().Find(3)), Upright(*w->Cursor().Frames().Find(2)));
  EXPECT_TRUE(messages_.Messages().empty());
}

// In the canvas the keys act on the current frame's picture, not on the band's range.
TEST_F(X11ClipboardTest, TheCanvasCopiesAndPastesTheCurrentFramesPicture) {
  OpenThroughShortcut(MagickBitmap("source.bmp", 32, 96));
  ASSERT_EQ(w->Cursor().Frames().Count(), 3);
  w->Cursor().SetPosition(1);
  w->Cursor().ExtendSelection(3);
  w->mnuCanvas->Click();
  ASSERT_NE(w->Canvas, nullptr);
  QWidget* view = w->Canvas->View->Widget();
  QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), w->Canvas->Form->Window(), 10'000);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
  const QByteArray png = ReadClipboard("image/png");
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  WriteBytes(Path("out.png"), png);
  EXPECT_EQ(DecodedByMagick(Path("out.png"), 32, 32), Upright(*w->Cursor().Frames().Find(3)));

  OfferPng(MagickSheet("one.png", 32, 32, 20));
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(w->Cursor().Frames().Count(), 3);
  EXPECT_EQ(ColorAt(*w->Cursor().Frames().Find(3), {7, 7}), FrameColour(20));
  EXPECT_EQ(w->mnuUndo->Caption(), "Отменить вставку рисунка");

  OfferPng(MagickSheet("odd.png", 40, 40, 40));
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Рисунок из буфера обмена размером 40x40 не вставлен в "
                                                           "кадр: кадр - это рисунок 32x32."});
  EXPECT_EQ(w->Cursor().UndoCount(), 1u);
  EXPECT_EQ(ColorAt(*w->Cursor().Frames().Find(3), {7, 7}), FrameColour(20));
}

}  // namespace
}  // namespace kesmar
