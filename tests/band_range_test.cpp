// Ranges of frames in the window: chosen on the band by clicks and keys, shown on it, and acted
// on by keys, menus, the clipboard and a drag, each command one step; paging by keys, the
// slider's groove and the wheel.
#include "command_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSlider>
#include <QWheelEvent>

namespace kesmar {
namespace {

using test::CommandTest;
using test::FrameColour;
using test::Numbers;

constexpr int kBandRow = 16;  // a row of the band away from the marks

class BandRangeTest : public CommandTest {
 public:  // for the tables of cases
  QWidget* Band() const { return w->MainImage->Widget(); }
  void ClickSlot(int slot, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(Band(), Qt::LeftButton, modifiers, QPoint(32 * slot + 10, kBandRow));
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : w->Window(), key, modifiers);
  }
  // Frames 1..count, the band clicked at the current one so that it has the keys.
  void Focused(int count, int position) {
    Load(count, position);
    ClickSlot(w->SelectedSlot());
    ASSERT_TRUE(w->MainImage->Focused());
    ASSERT_EQ(w->Cursor().Position(), position);
  }
  FrameRange Selected() const { return w->Cursor().Selection(); }
  std::string Status() const { return w->StatusText(); }
  // A point on the slider's groove near its far end, where the style draws it (above the ticks).
  static QPoint GrooveEnd(const QSlider& slider) {
    const QRect groove = test::SliderPart(slider, QStyle::SC_SliderGroove);
    return {groove.right() - 4, groove.center().y()};
  }
  void Wheel(QWidget* on, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(on->width() / 2.0, on->height() / 2.0);
    QWheelEvent e(at, on->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(on, &e);
  }
};

TEST_F(BandRangeTest, ChosenByShiftClickAndKeysShownOnTheBandAndCounted) {
  Focused(20, 5);
  ClickSlot(7, Qt::ShiftModifier);  // slot 7 shows frame 8
  EXPECT_EQ(Selected(), (FrameRange{5, 8}));
  EXPECT_EQ(Status(), "Выбрано кадров: 4");
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (FrameRange{5, 9}));
  Key(Qt::Key_Left, Qt::ShiftModifier);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (FrameRange{5, 7}));
  EXPECT_EQ(Status(), "Выбрано кадров: 3");

  // The range's slots carry blue stripes; the current frame keeps its red outline.
  const int firstShown = w->Cursor().Position() - w->SelectedSlot();
  for (int slot = 0; slot < 11; ++slot) {
    const int frame = firstShown + slot;
    const PixelColor own = FrameColour(frame);
    const QColor want = frame >= 5 && frame <= 7 ? QColor(0, 102, 255) : QColor(own.R, own.G, own.B);
    EXPECT_EQ(w->MainImage->Pixel(32 * slot + 16, 2), want) << "slot " << slot;
    EXPECT_EQ(w->MainImage->Pixel(32 * slot + 16, 29), want) << "slot " << slot;
  }
  EXPECT_EQ(w->MainImage->Pixel(32 * w->SelectedSlot(), 16), QColor(Qt::red));

  Key(Qt::Key_Escape);
  EXPECT_EQ(Selected(), (FrameRange{7, 7}));
  EXPECT_EQ(Status(), "");
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (FrameRange{1, 20}));
  EXPECT_EQ(Status(), "Выбрано кадров: 20");
  ClickSlot(w->SelectedSlot() + 1);  // a plain click: that frame alone
  EXPECT_EQ(Selected(), (FrameRange{8, 8}));
}

// In «Название курсора» the same keys edit the text.
TEST_F(BandRangeTest, InTheNameFieldTheKeysStayTheTexts) {
  Focused(10, 3);
  QWidget* edit = w->CurName->Widget();
  w->CurName->SetText("walk");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(w->CurName->Text(), "");
  EXPECT_EQ(w->Cursor().Frames().Count(), 10);
  EXPECT_EQ(Selected(), (FrameRange{3, 3}));
}

TEST_F(BandRangeTest, EveryRangeCommandIsOneStepAtTheEndsInTheMiddleAndAcrossAPage) {
  struct Case {
    const char* name;
    int count, position, extend;  // Shift+→ (or ← when negative) this many times
    std::function<void(BandRangeTest&)> command;
    std::vector<int> frames;
    FrameRange selected;
  };
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return [k, m](BandRangeTest& t) { t.Key(k, m); };
  };
  const Case cases[] = {
      {"Alt+Right across a page",
       20,
       9,
       4,
       key(Qt::Key_Right, Qt::AltModifier),
       [] {
         std::vector<int> f = Numbers(1, 8);
         f.push_back(14);
         for (int i = 9; i <= 13; ++i) f.push_back(i);
         for (int i = 15; i <= 20; ++i) f.push_back(i);
         return f;
       }(),
       {10, 14}},
      {"Alt+Left at the start", 6, 1, 2, key(Qt::Key_Left, Qt::AltModifier), Numbers(1, 6), {1, 3}},
      {"Delete at the end", 6, 6, -2, key(Qt::Key_Delete), Numbers(1, 3), {3, 3}},
      {"Ctrl+D in the middle", 6, 2, 1, key(Qt::Key_D, Qt::ControlModifier), {1, 2, 3, 2, 3, 4, 5, 6}, {4, 5}},
      {"reverse from the menu",
       6,
       2,
       3,
       [](BandRangeTest& t) { t.w->mnuReverse->Click(); },
       {1, 5, 4, 3, 2, 6},
       {2, 5}},
      {"cut and paste",
       6,
       1,
       1,
       [](BandRangeTest& t) {
         t.Key(Qt::Key_X, Qt::ControlModifier);
         t.Key(Qt::Key_End);
         t.Key(Qt::Key_V, Qt::ControlModifier);
       },
       {3, 4, 5, 6, 1, 2},
       {6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Focused(c.count, c.position);
    for (int i = 0; i < std::abs(c.extend); ++i) Key(c.extend > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::ShiftModifier);
    const std::vector<int> before = FrameNumbers();
    c.command(*this);
    EXPECT_EQ(FrameNumbers(), c.frames);
    EXPECT_EQ(Selected(), c.selected);
    const bool changed = c.frames != before;
    if (!changed) {
      EXPECT_FALSE(w->Cursor().CanUndo());
      continue;
    }
    // The clipboard's two steps are undone one by one; every other command is one.
    const int steps = std::string(c.name) == "cut and paste" ? 2 : 1;
    for (int i = 0; i < steps; ++i) Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(FrameNumbers(), before);
    EXPECT_FALSE(w->Cursor().Modified());
    for (int i = 0; i < steps; ++i) Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(FrameNumbers(), c.frames);
  }
}

TEST_F(BandRangeTest, ACopiedRangeIsAVerticalSheetAndPastesBackExactly) {
  Focused(5, 2);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  const QImage sheet = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
  ASSERT_EQ(sheet.size(), QSize(32, 96));
  for (int k = 0; k < 3; ++k) {
    const PixelColor c = FrameColour(2 + k);
    EXPECT_EQ(QColor(sheet.pixel(5, 32 * k + 5)), QColor(c.R, c.G, c.B)) << "frame " << 2 + k;
  }
  Key(Qt::Key_End);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3, 4, 5, 2, 3, 4}));
}

// A drag carries the block; while it moves a bar shows where it will land.
TEST_F(BandRangeTest, DraggingTheRangeMovesTheBlockWithAMarkWhereItLands) {
  Focused(8, 2);
  Key(Qt::Key_Right, Qt::ShiftModifier);  // frames 2 and 3, in slots 1 and 2
  ASSERT_EQ(w->SelectedSlot(), 2);
  QTest::mousePress(Band(), Qt::LeftButton, {}, QPoint(32 * 1 + 10, kBandRow));
  EXPECT_EQ(Selected(), (FrameRange{2, 3})) << "a press in the range keeps it";
  QTest::mouseMove(Band(), QPoint(32 * 3 + 10, kBandRow));
  QTest::mouseMove(Band(), QPoint(32 * 5 + 10, kBandRow));
  // Frame 2 pressed, over frame 6: the block would start at 6, after frame 7 of the others.
  EXPECT_EQ(w->MainImage->Pixel(32 * 7, kBandRow), QColor(Qt::black));
  QTest::mouseRelease(Band(), Qt::LeftButton, {}, QPoint(32 * 5 + 10, kBandRow));
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 4, 5, 6, 7, 2, 3, 8}));
  EXPECT_EQ(Selected(), (FrameRange{6, 7}));
  EXPECT_EQ(w->Cursor().UndoLabel(), "перемещение кадров");
  // A click in the range without a drag gives it up for that frame.
  ClickSlot(w->SelectedSlot() - 1);
  EXPECT_EQ(Selected(), (FrameRange{6, 6}));
}

TEST_F(BandRangeTest, AnEmptyFrameAndACopyOfTheCurrentOneAreOneStepEach) {
  Focused(3, 2);
  w->mnuAddEmpty->Click();
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, -1, 3}));
  EXPECT_EQ(w->Cursor().Current()->GetPixel(7, 7), (PixelColor{0, 0, 0}));
  EXPECT_EQ(w->Cursor().Position(), 3);
  Key(Qt::Key_Home);
  Key(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 1, 2, -1, 3}));
  EXPECT_EQ(w->Cursor().UndoLabel(), "дублирование кадра");
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3}));
}

TEST_F(BandRangeTest, ExportOfARangeNumbersItsFilesFromOne) {
  Focused(6, 3);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  dialogs_.Choose(Path("part.bmp"));
  w->mnuExportRange->Click();
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Экспортировано 3 кадров %)"});
  EXPECT_EQ(QDir(dir_.path()).entryList({"part*"}, QDir::Files, QDir::Name),
            (QStringList{"part001.bmp", "part002.bmp", "part003.bmp"}));
  EXPECT_EQ(ReadBmpFile(Path("part001.bmp")).Image->GetPixel(0, 0), FrameColour(3));
  EXPECT_EQ(ReadBmpFile(Path("part003.bmp")).Image->GetPixel(0, 0), FrameColour(5));
}

// At 5,000 frames each way of paging moves by a band page (11) or a frame, as it says.
TEST_F(BandRangeTest, PagingByKeysTheGrooveAndTheWheel) {
  Focused(5000, 2500);
  auto* slider = static_cast<QSlider*>(w->Track->Widget());
  struct Step {
    const char* name;
    std::function<void()> act;
    int position;
  };
  const Step steps[] = {
      {"PageDown on the band", [&] { Key(Qt::Key_PageDown); }, 2511},
      {"PageUp on the band", [&] { Key(Qt::Key_PageUp); }, 2500},
      {"wheel towards the user on the band", [&] { Wheel(Band(), -120); }, 2501},
      {"wheel away on the band", [&] { Wheel(Band(), 120); }, 2500},
      {"Ctrl+wheel on the band", [&] { Wheel(Band(), -120, Qt::ControlModifier); }, 2511},
      {"End", [&] { Key(Qt::Key_End); }, 5000},
      {"Home", [&] { Key(Qt::Key_Home); }, 1},
      {"wheel on the slider", [&] { Wheel(slider, -120); }, 2},
      {"Ctrl+wheel on the slider", [&] { Wheel(slider, -120, Qt::ControlModifier); }, 13},
      {"PageDown on the slider",
       [&] {
         slider->setFocus();
         QTest::keyClick(slider, Qt::Key_PageDown);
       },
       24},
      {"a click on the groove past the handle",
       [&] { QTest::mouseClick(slider, Qt::LeftButton, {}, GrooveEnd(*slider)); }, 35},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(w->Cursor().Position(), s.position) << s.name;
  }
}

}  // namespace
}  // namespace kesmar

namespace kesmar {
namespace {

TEST_F(BandRangeTest, CommandsWithNothingToActOnAreOff) {
  const auto states = [&] {
    std::vector<bool> on;
    for (TMenuItem* item : {w->mnuExportAll, w->mnuEdit, w->mnuCut, w->mnuCopy, w->mnuSelectAll, w->mnuDuplicate,
                            w->mnuReverse, w->mnuExportRange})
      on.push_back(item->Enabled());
    on.push_back(w->btnExport->Enabled());
    return on;
  };
  const std::vector<bool> none(9, false);
  EXPECT_EQ(states(), none) << "no frames";
  Focused(3, 1);
  EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true, true, false, false, true})) << "one frame";
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(states(), std::vector<bool>(9, true)) << "a range";
  Key(Qt::Key_Escape);
  questions_.Answer(TAnswer::No);
  QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(states(), none) << "after New";
}

}  // namespace
}  // namespace kesmar
