// Ranges of frames in the model: how a range is chosen and given up, and every range command
// at the list's ends, in its middle and across a band page (11 frames), undone and redone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/cursor.h"

namespace kesmar {
namespace {

// Frames are told apart by the red value of their only pixel.
std::unique_ptr<CBitMap> Frame(int id) {
  return std::make_unique<CBitMap>(1, 1, PixelColor{static_cast<std::uint8_t>(id), 0, 0});
}

void Prepare(CCursor& c, int count, std::int32_t position) {
  CFrames frames;
  for (int i = 1; i <= count; ++i) frames.InsertAfter(frames.Count(), Frame(i));
  c.Load(std::move(frames), "walk");
  c.SetPosition(position);
}

std::vector<int> Numbers(const CCursor& c) {
  std::vector<int> numbers;
  for (std::int32_t p = 1; p <= c.Frames().Count(); ++p) numbers.push_back(c.Frames().Find(p)->GetPixel(0, 0).R);
  return numbers;
}

std::vector<int> Numbered(int from, int to) {
  std::vector<int> numbers;
  for (int i = from; i <= to; ++i) numbers.push_back(i);
  return numbers;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(FrameRange, ChosenByExtendingAndGivenUpByAPlainMoveOrAnyOtherChange) {
  CCursor c;
  EXPECT_EQ(c.Selection(), FrameRange{});
  c.ExtendSelection(3);  // nothing to select
  EXPECT_EQ(c.Selection(), FrameRange{});
  Prepare(c, 20, 5);
  EXPECT_EQ(c.Selection(), (FrameRange{5, 5}));
  EXPECT_FALSE(c.HasRange());
  c.ExtendSelection(8);
  EXPECT_EQ(c.Selection(), (FrameRange{5, 8}));
  EXPECT_EQ(c.Position(), 8);
  c.ExtendSelection(2);  // back past where it started
  EXPECT_EQ(c.Selection(), (FrameRange{2, 5}));
  c.ExtendSelection(99);  // clamped like the position
  EXPECT_EQ(c.Selection(), (FrameRange{5, 20}));
  c.SetPosition(7);
  EXPECT_EQ(c.Selection(), (FrameRange{7, 7})) << "a plain move gives the range up";
  c.SelectAll();
  EXPECT_EQ(c.Selection(), (FrameRange{1, 20}));
  EXPECT_EQ(c.Position(), 7);
  c.SelectOne();
  EXPECT_EQ(c.Selection(), (FrameRange{7, 7}));
  c.ExtendSelection(9);
  c.MoveRight();  // a change of another kind
  EXPECT_EQ(c.Selection(), (FrameRange{10, 10}));
  c.SelectAll();
  c.Undo();
  EXPECT_FALSE(c.HasRange());
}

TEST(FrameRange, EveryCommandAtTheEndsInTheMiddleAndAcrossAPageUndoneAndRedone) {
  struct Case {
    const char* name;
    int count;
    std::int32_t start, extendTo;  // the current frame, then Shift to there
    std::function<void(CCursor&)> command;
    std::vector<int> frames;
    std::int32_t position;
    FrameRange selected;
    std::string label;
  };
  const auto left = [](CCursor& c) { c.MoveSelectionBy(-1); };
  const auto right = [](CCursor& c) { c.MoveSelectionBy(+1); };
  const auto del = [](CCursor& c) { c.DeleteSelection(); };
  const auto dup = [](CCursor& c) { c.DuplicateSelection(); };
  const auto rev = [](CCursor& c) { c.ReverseSelection(); };
  const Case cases[] = {
      {"left in the middle", 8, 3, 5, left, {1, 3, 4, 5, 2, 6, 7, 8}, 4, {2, 4}, "перемещение кадров"},
      {"left at the start stays", 8, 1, 3, left, Numbered(1, 8), 3, {1, 3}, ""},
      {"right to the end", 8, 6, 7, right, {1, 2, 3, 4, 5, 8, 6, 7}, 8, {7, 8}, "перемещение кадров"},
      {"right at the end stays", 8, 8, 6, right, Numbered(1, 8), 6, {6, 8}, ""},
      {"right across a page",
       20,
       9,
       13,
       right,
       Join({Numbered(1, 8), {14}, Numbered(9, 13), Numbered(15, 20)}),
       14,
       {10, 14},
       "перемещение кадров"},
      {"drag to the start",
       20,
       12,
       14,
       [](CCursor& c) { c.MoveSelectionTo(1); },
       Join({Numbered(12, 14), Numbered(1, 11), Numbered(15, 20)}),
       3,
       {1, 3},
       "перемещение кадров"},
      {"one frame dragged",
       5,
       2,
       2,
       [](CCursor& c) { c.MoveSelectionTo(4); },
       {1, 3, 4, 2, 5},
       4,
       {4, 4},
       "перемещение кадров"},
      {"delete in the middle", 8, 3, 5, del, {1, 2, 6, 7, 8}, 2, {2, 2}, "удаление кадров"},
      {"delete from the start", 8, 3, 1, del, Numbered(4, 8), 1, {1, 1}, "удаление кадров"},
      {"delete to the end", 8, 6, 8, del, Numbered(1, 5), 5, {5, 5}, "удаление кадров"},
      {"delete all", 4, 1, 4, del, {}, 1, {}, "удаление кадров"},
      {"delete one", 4, 2, 2, del, {1, 3, 4}, 1, {1, 1}, "удаление кадра"},
      {"duplicate in the middle", 6, 2, 3, dup, {1, 2, 3, 2, 3, 4, 5, 6}, 5, {4, 5}, "дублирование кадров"},
      {"duplicate the last ones", 6, 6, 5, dup, {1, 2, 3, 4, 5, 6, 5, 6}, 8, {7, 8}, "дублирование кадров"},
      {"duplicate one", 3, 3, 3, dup, {1, 2, 3, 3}, 4, {4, 4}, "дублирование кадра"},
      {"reverse across a page",
       20,
       9,
       14,
       rev,
       Join({Numbered(1, 8), {14, 13, 12, 11, 10, 9}, Numbered(15, 20)}),
       9,
       {9, 14},
       "обратный порядок кадров"},
      {"reverse all", 5, 1, 5, rev, {5, 4, 3, 2, 1}, 1, {1, 5}, "обратный порядок кадров"},
      {"reverse one does nothing", 5, 2, 2, rev, Numbered(1, 5), 2, {2, 2}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCursor cursor;
    Prepare(cursor, c.count, c.start);
    if (c.extendTo != c.start) cursor.ExtendSelection(c.extendTo);
    const std::vector<int> before = Numbers(cursor);
    const std::int32_t positionBefore = cursor.Position();
    c.command(cursor);
    EXPECT_EQ(Numbers(cursor), c.frames);
    EXPECT_EQ(cursor.Position(), c.position);
    EXPECT_EQ(cursor.Selection(), c.selected);
    if (c.label.empty()) {
      EXPECT_FALSE(cursor.CanUndo()) << "nothing to do is no step";
      continue;
    }
    EXPECT_EQ(cursor.UndoLabel(), c.label);
    EXPECT_EQ(cursor.UndoCount(), 1u) << "one step";
    for (int round = 0; round < 2; ++round) {
      cursor.Undo();
      EXPECT_EQ(Numbers(cursor), before);
      EXPECT_EQ(cursor.Position(), positionBefore);
      EXPECT_FALSE(cursor.Modified());
      cursor.Redo();
      EXPECT_EQ(Numbers(cursor), c.frames);
      EXPECT_EQ(cursor.Position(), c.position);
    }
  }
}

// Two commands in a row act on the block where the first left it.
TEST(FrameRange, TheBlockStaysSelectedForTheNextCommand) {
  CCursor c;
  Prepare(c, 10, 4);
  c.ExtendSelection(6);
  c.MoveSelectionBy(+1);
  c.MoveSelectionBy(+1);
  EXPECT_EQ(Numbers(c), (std::vector<int>{1, 2, 3, 7, 8, 4, 5, 6, 9, 10}));
  EXPECT_EQ(c.Selection(), (FrameRange{6, 8}));
  c.ExtendSelection(9);  // Shift goes on from where the range started
  EXPECT_EQ(c.Selection(), (FrameRange{6, 9}));
  c.DuplicateSelection();
  EXPECT_EQ(c.Selection(), (FrameRange{10, 13}));
  EXPECT_EQ(c.Frames().Count(), 14);
  // The copies are images of their own.
  EXPECT_NE(c.Frames().Find(10), c.Frames().Find(6));
  EXPECT_EQ(c.Frames().Find(10)->GetPixel(0, 0), c.Frames().Find(6)->GetPixel(0, 0));
}

}  // namespace
}  // namespace kesmar
