// One session as a user runs it: open a strip, reorder, insert, delete, save in each of the
// three formats, reopen each and find the same frames.
#include "command_support.h"

namespace kesmar {
namespace {

using test::CommandTest;
using test::Picture;

class UserSessionTest : public CommandTest {
 protected:
  // Clicks band slot `slot`, as the user picks a frame.
  void ClickSlot(int slot) {
    QTest::mouseClick(w->MainImage->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(32 * slot + 10, 10));
  }
};

TEST_F(UserSessionTest, OpenReorderInsertDeleteSaveReopen) {
  const std::string strip = MagickBitmap("walk_src.bmp", 32, 128);
  const std::string opened = GameFileOf(SurfaceOf(strip));
  std::vector<Picture> expected = test::FramesOfStrip(test::DecodedByMagick(strip, 32, 128));
  ASSERT_EQ(expected.size(), 4u);

  OpenThroughShortcut(opened);
  ASSERT_EQ(WindowFrames(), expected);
  EXPECT_EQ(w->CurName->Text(), "walk_src");

  // Frame 3 to the end, then frame 1 one step right.
  ClickSlot(2);
  ASSERT_EQ(w->Track->Position(), 3);
  Click(w->btnRight);
  std::swap(expected[2], expected[3]);
  ClickSlot(0);
  Click(w->btnRight);
  std::swap(expected[0], expected[1]);
  EXPECT_EQ(w->Track->Position(), 2);
  ASSERT_EQ(WindowFrames(), expected);

  // Two frames after the current one; then the frame before them, picked on the band, deleted.
  const std::string red = SolidBitmap("red.bmp", {200, 10, 10});
  const std::string green = SolidBitmap("green.bmp", {10, 200, 10});
  dialogs_.ChooseMany({red, green});
  Click(w->btnAdd);
  expected.insert(expected.begin() + 2,
                  {test::Upright(*test::SolidFrame({200, 10, 10})), test::Upright(*test::SolidFrame({10, 200, 10}))});
  EXPECT_EQ(w->Track->Position(), 4);
  ClickSlot(1);
  Click(w->btnDel);
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(w->Track->Position(), 1);
  ASSERT_EQ(WindowFrames(), expected);
  ASSERT_EQ(expected.size(), 5u);

  w->CurName->SetText("walk_edited");
  std::string offered = "walk_edited.mmp";  // the name typed, in the format of the file opened
  for (const char* extension : {".bmp", ".dds", ".mmp"}) {
    SCOPED_TRACE(extension);
    const std::string saved = Path(std::string("walk_edited") + extension);
    messages_.Clear();
    dialogs_.Choose(saved);
    QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogs_.Requests().back().FileName, offered);
    EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Saved " + saved});
    offered = std::string("walk_edited") + extension;
  }
  for (const char* extension : {".bmp", ".dds", ".mmp"}) {
    SCOPED_TRACE(extension);
    QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(w->Cursor().Frames().Count(), 0);
    OpenThroughShortcut(Path(std::string("walk_edited") + extension));
    EXPECT_EQ(WindowFrames(), expected);
    EXPECT_EQ(w->CurName->Text(), "walk_edited");
    EXPECT_EQ(w->Track->Max(), 5);
  }
}

}  // namespace
}  // namespace kesmar
