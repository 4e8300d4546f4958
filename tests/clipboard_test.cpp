// The clipboard commands in the window: copy, cut and paste give the exact frames back, as one
// step each, and a picture of the wrong size is refused with its size.
#include "command_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "texture/frame_clipboard.h"

namespace kesmar {
namespace {

using test::CommandTest;
using test::FrameColour;

class ClipboardTest : public CommandTest {
 protected:
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QTest::keyClick(w->Window(), key, modifiers);
  }
  static void PutPicture(const QImage& image) {
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime.release());
  }
};

TEST_F(ClipboardTest, CopyAndPasteGiveTheExactFrameAfterTheCurrentOneAsOneStep) {
  Load(4, 2);
  Key(Qt::Key_C);
  EXPECT_FALSE(w->Cursor().Modified()) << "a copy changes nothing";
  w->Track->SetPosition(4);
  Key(Qt::Key_V);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3, 4, 2}));
  EXPECT_EQ(w->Cursor().Position(), 5);
  EXPECT_TRUE(messages_.Messages().empty());
  w->mnuUndo->Click();
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(w->Cursor().Modified());
}

TEST_F(ClipboardTest, CutTakesTheFrameOutAndPasteBringsItBack) {
  Load(3, 2);
  Key(Qt::Key_X);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 3}));
  EXPECT_EQ(w->Cursor().Position(), 1);
  Key(Qt::Key_V);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3}));
  w->mnuUndo->Click();
  w->mnuUndo->Click();
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(w->Cursor().Modified());
}

TEST_F(ClipboardTest, PicturesOfOtherProgramsGoInByTheSheetRulesOrAreRefusedWithTheirSize) {
  Load(2, 1);
  QImage sheet(32, 96, QImage::Format_RGB32);
  for (int k = 0; k < 3; ++k) {
    const PixelColor c = FrameColour(10 + k);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) sheet.setPixel(x, 32 * k + y, qRgb(c.R, c.G, c.B));
    }
  }
  PutPicture(sheet);
  Key(Qt::Key_V);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 10, 11, 12, 2}));
  EXPECT_EQ(w->Cursor().Position(), 4);

  QImage odd(40, 40, QImage::Format_RGB32);
  odd.fill(Qt::red);
  PutPicture(odd);
  Key(Qt::Key_V);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 10, 11, 12, 2}));
  EXPECT_EQ(messages_.Messages(),
            std::vector<std::string>{"Рисунок из буфера обмена размером 40x40 не вставлен: кадр - это рисунок 32x32, "
                                     "лист кадров - со сторонами, кратными 32."});
}

TEST_F(ClipboardTest, WithoutFramesCopyAndCutLeaveTheClipboardAsItWas) {
  QGuiApplication::clipboard()->setText("kept");
  Key(Qt::Key_C);
  Key(Qt::Key_X);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  Key(Qt::Key_V);
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"В буфере обмена нет рисунка."});
  EXPECT_EQ(w->Cursor().Frames().Count(), 0);
}

// Typing in the name keeps the text editor's own keys.
TEST_F(ClipboardTest, InTheNameFieldTheKeysCopyAndPasteText) {
  Load(2, 1);
  w->CurName->SetText("walk");
  QWidget* edit = w->CurName->Widget();
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "walk");
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(w->CurName->Text(), "walkwalk");
  EXPECT_EQ(w->Cursor().Frames().Count(), 2);
}

}  // namespace
}  // namespace kesmar
