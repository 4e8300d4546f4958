// The frame editing buttons: moving the current frame, inserting frame files after it and
// deleting it, with the track bar and its change events as they follow.
#include "command_support.h"

#include "image/bmp_codec.h"

namespace kesmar {
namespace {

using test::CommandTest;
using test::FrameColour;

const char kNotInserted[] = "Не вставлены файлы (кадр - это рисунок размером 32x32: битмап 24 бита, PNG и другие):";

class EditingTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    CountChanges();
  }
  void Restart() override {
    CommandTest::Restart();
    CountChanges();
  }
  // Counts the change events and still redraws, as the window's own handler does.
  void CountChanges() {
    w->Track->OnChange = [this](TComponent* sender) {
      ++changes_;
      w->TrackChange(sender);
    };
  }

  // Marks the status text, so that a redraw shows by replacing it.
  void MarkStatus() { w->CurCadr->SetCaption("marked"); }
  bool Redrawn() const { return w->CurCadr->Caption() != "marked"; }

  std::string FrameFile(int number) {
    return SolidBitmap("frame" + std::to_string(number) + ".bmp", FrameColour(number));
  }

  int changes_ = 0;
};

TEST_F(EditingTest, MovingTheCurrentFrame) {
  struct Case {
    int count, position;
    bool left;  // "<" or ">"
    std::vector<int> order;
    std::int32_t positionAfter;
    bool redrawn;
  };
  const Case cases[] = {
      {5, 1, true, {1, 2, 3, 4, 5}, 1, false},   // "<" on the first frame
      {5, 5, false, {1, 2, 3, 4, 5}, 5, false},  // ">" on the last frame
      {5, 3, true, {1, 3, 2, 4, 5}, 2, true},
      {5, 3, false, {1, 2, 4, 3, 5}, 4, true},
      {5, 1, false, {2, 1, 3, 4, 5}, 2, true},
      {5, 5, true, {1, 2, 3, 5, 4}, 4, true},
      {2, 2, true, {2, 1}, 1, true},
      {1, 1, false, {1}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.left ? "<" : ">") << " on " << c.position << " of " << c.count);
    Load(c.count, c.position);
    MarkStatus();
    changes_ = 0;
    Click(c.left ? w->btnLeft : w->btnRight);
    EXPECT_EQ(FrameNumbers(), c.order);
    EXPECT_EQ(w->Track->Position(), c.positionAfter);
    EXPECT_EQ(Redrawn(), c.redrawn);
    EXPECT_EQ(changes_, c.redrawn ? 1 : 0);
  }
}

TEST_F(EditingTest, MovingRightAfterStart) {
  MarkStatus();
  Click(w->btnLeft);
  EXPECT_EQ(w->Track->Position(), 0);
  EXPECT_FALSE(Redrawn());
  Click(w->btnRight);
  EXPECT_EQ(w->Track->Position(), 1);
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(w->CurCadr->Caption(), "Текущий кадр: 1\r\nВсего кадров: 0");
  EXPECT_EQ(w->Cursor().Frames().Count(), 0);
}

// The example of the add command: A B C with B current, files x and y give A B x y C, y current.
TEST_F(EditingTest, FilesGoInAfterTheCurrentFrameInTheDialogsOrder) {
  Load(3, 2);
  dialogs_.ChooseMany({FrameFile(10), FrameFile(11)});
  Click(w->btnAdd);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 10, 11, 3}));
  EXPECT_EQ(w->Track->Position(), 4);
  EXPECT_EQ(w->Track->Max(), 5);
  EXPECT_EQ(w->CurCadr->Caption(), "Текущий кадр: 4\r\nВсего кадров: 5");
  ASSERT_EQ(dialogs_.Requests().size(), 1u);
  EXPECT_EQ(dialogs_.Requests()[0].DialogName, "OpenFrame");
  EXPECT_EQ(dialogs_.Requests()[0].Filter, kFrameFilter);
  EXPECT_NE(dialogs_.Requests()[0].Options & ofAllowMultiSelect, 0u);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(EditingTest, CancelledAddChangesNothing) {
  Load(3, 2);
  dialogs_.Cancel();
  Click(w->btnAdd);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(w->Track->Position(), 2);
}

TEST_F(EditingTest, InsertingIntoAnEmptyList) {
  struct Case {
    const char* name;
    std::function<void(EditingTest&)> before;
    int changes;  // start: Min 1 moves Position from 0 to 1; the later 2 is clamped back
  };
  const Case cases[] = {
      {"right after start", [](EditingTest&) {}, 1},
      {"after New", [](EditingTest& t) { QTest::keyClick(t.w->Window(), Qt::Key_N, Qt::ControlModifier); }, 0},
      {"after deleting the last frame",
       [](EditingTest& t) {
         t.Load(1, 1);
         t.Click(t.w->btnDel);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    c.before(*this);
    ASSERT_EQ(w->Cursor().Frames().Count(), 0);
    changes_ = 0;
    dialogs_.Choose(FrameFile(7));
    Click(w->btnAdd);
    EXPECT_EQ(FrameNumbers(), std::vector<int>{7});
    EXPECT_EQ(w->Track->Min(), 1);
    EXPECT_EQ(w->Track->Max(), 1);
    EXPECT_EQ(w->Track->Position(), 1);
    EXPECT_EQ(changes_, c.changes);
    EXPECT_EQ(w->CurCadr->Caption(), "Текущий кадр: 1\r\nВсего кадров: 1");
  }
}

// Only readable 32 x 32 bitmaps go in; the others are named in one message at the end, and
// a refused one no longer goes in as a black frame.
TEST_F(EditingTest, FilesOfOtherSizesAndContentsAreSkipped) {
  struct Case {
    const char* name;
    std::function<std::string(EditingTest&)> make;
    const char* cause;
  };
  const char* unreadable = "не читается как рисунок";
  const Case cases[] = {
      {"32 x 64", [](EditingTest& t) { return t.MagickBitmap("tall.bmp", 32, 64); }, "32x64"},
      {"64 x 32", [](EditingTest& t) { return t.MagickBitmap("wide.bmp", 64, 32); }, "64x32"},
      {"32 x 32 packed, which no reader takes", [](EditingTest& t) { return t.PackedBitmap("packed.bmp"); },
       unreadable},
      {"no BM",
       [](EditingTest& t) {
         const std::string p = t.Path("text.bmp");
         t.WriteBytes(p, "XY this is no bitmap at all, but long enough for a header of one");
         return p;
       },
       unreadable},
      {"a surface", [](EditingTest& t) { return t.SurfaceOf(t.MagickBitmap("surface.bmp", 32, 32)); }, unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(2, 1);
    messages_.Clear();
    const std::string path = c.make(*this);
    // Between two good files, so that the others are seen to go on.
    dialogs_.ChooseMany({FrameFile(20), path, FrameFile(21)});
    Click(w->btnAdd);
    EXPECT_EQ(messages_.Messages(),
              std::vector<std::string>{std::string(kNotInserted) + "\r\n" + path + ": " + c.cause});
    EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 20, 21, 2}));
    EXPECT_EQ(w->Track->Position(), 3);
    EXPECT_EQ(w->Cursor().UndoCount(), 1u);  // both good files in one step
  }
}

// One refused file alone: the reader's own message, and nothing goes in.
TEST_F(EditingTest, ARefusedFileAloneInsertsNothing) {
  Load(2, 1);
  const std::string path = PackedBitmap("packed.bmp");
  dialogs_.Choose(path);
  Click(w->btnAdd);
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{kMsgCompressed});
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2}));
  EXPECT_FALSE(w->Cursor().Modified());
  // A wrong size alone is told too.
  messages_.Clear();
  const std::string wide = MagickBitmap("wide.bmp", 64, 32);
  dialogs_.Choose(wide);
  Click(w->btnAdd);
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{std::string(kNotInserted) + "\r\n" + wide + ": 64x32"});
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2}));
}

TEST_F(EditingTest, DeleteTable) {
  struct Case {
    const char* name;
    std::function<void(EditingTest&)> before;
    std::vector<int> after;
    std::int32_t position, max;
    int changes;
  };
  const Case cases[] = {
      {"middle: 3 of 5", [](EditingTest& t) { t.Load(5, 3); }, {1, 2, 4, 5}, 2, 4, 1},
      {"first: 1 of 5", [](EditingTest& t) { t.Load(5, 1); }, {2, 3, 4, 5}, 1, 4, 0},
      {"last: 5 of 5", [](EditingTest& t) { t.Load(5, 5); }, {1, 2, 3, 4}, 3, 4, 2},
      {"last: 3 of 3", [](EditingTest& t) { t.Load(3, 3); }, {1, 2}, 1, 2, 2},
      {"last: 2 of 2", [](EditingTest& t) { t.Load(2, 2); }, {1}, 1, 1, 1},
      {"only frame", [](EditingTest& t) { t.Load(1, 1); }, {}, 1, 1, 0},
      {"no frames, right after start", [](EditingTest&) {}, {}, 1, 1, 1},
      {"no frames, after New", [](EditingTest& t) { t.w->mnuNew->Click(); }, {}, 1, 1, 0},
      {"no frames, Position 3 of Max 5",
       [](EditingTest& t) {
         t.Load(5, 2);
         t.OpenThroughShortcut(t.MagickBitmap("short.bmp", 32, 20));  // empties, keeps Max 5
         t.messages_.Clear();
         t.w->Track->SetPosition(3);
       },
       {},
       2,
       5,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    c.before(*this);
    MarkStatus();
    changes_ = 0;
    Click(w->btnDel);
    EXPECT_EQ(FrameNumbers(), c.after);
    EXPECT_EQ(w->Track->Min(), 1);
    EXPECT_EQ(w->Track->Max(), c.max);
    EXPECT_EQ(w->Track->Position(), c.position);
    EXPECT_EQ(changes_, c.changes);
    EXPECT_EQ(w->CurCadr->Caption(),
              "Текущий кадр: " + std::to_string(c.position) + "\r\nВсего кадров: " + std::to_string(c.after.size()));
    EXPECT_TRUE(messages_.Messages().empty());
  }
}

}  // namespace
}  // namespace kesmar
