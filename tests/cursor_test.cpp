// The cursor model without a window: every command's effect on the frames, the position,
// the name, the revision and the change notices; undo and redo of each; the modified state
// and the history's bound.
#include "document/cursor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "document/hot_spot_step.h"
#include "document/steps.h"

#include <functional>
#include <string>
#include <vector>

namespace kesmar {
namespace {

// Frames are told apart by the red value of their only pixel (1..255).
std::unique_ptr<CBitMap> Frame(int id) {
  return std::make_unique<CBitMap>(1, 1, PixelColor{static_cast<std::uint8_t>(id), 0, 0});
}

std::vector<std::unique_ptr<CBitMap>> Frames(const std::vector<int>& ids) {
  std::vector<std::unique_ptr<CBitMap>> frames;
  for (int id : ids) frames.push_back(Frame(id));
  return frames;
}

struct State {
  std::vector<int> frames;
  std::int32_t min, max, position;
  std::string name;
  friend bool operator==(const State&, const State&) = default;
};

std::ostream& operator<<(std::ostream& out, const State& s) {
  out << "{";
  for (int f : s.frames) out << f << " ";
  return out << "} " << s.min << ".." << s.max << " @" << s.position << " '" << s.name << "'";
}

State StateOf(const CCursor& c) {
  State s{{}, c.Range().Min(), c.Range().Max(), c.Position(), c.Name()};
  for (std::int32_t p = 1; p <= c.Frames().Count(); ++p) s.frames.push_back(c.Frames().Find(p)->GetPixel(0, 0).R);
  return s;
}

// The images in order, to see that undo hands back the very same ones.
std::vector<const CBitMap*> ImagesOf(const CCursor& c) {
  std::vector<const CBitMap*> images;
  for (std::int32_t p = 1; p <= c.Frames().Count(); ++p) images.push_back(c.Frames().Find(p));
  return images;
}

// Frames 1..count loaded as Open does, then moved to `position`; count < 0: the start state.
void Prepare(CCursor& c, int count, std::int32_t position) {
  if (count < 0) return;
  CFrames frames;
  for (int i = 1; i <= count; ++i) frames.InsertAfter(frames.Count(), Frame(i));
  c.Load(std::move(frames), "walk");
  c.SetPosition(position);
}

// Counts the notices, and the position at each move.
struct Recorder {
  explicit Recorder(CCursor& c) {
    c.Listen([this, &c](CursorEvent e) {
      if (e == CursorEvent::Moved) {
        moves.push_back(c.Position());
      } else {
        ++changed;
      }
    });
  }
  std::vector<std::int32_t> moves;
  int changed = 0;
};

using Command = std::function<void(CCursor&)>;
const Command kLeft = [](CCursor& c) { c.MoveLeft(); };
const Command kRight = [](CCursor& c) { c.MoveRight(); };
const Command kDelete = [](CCursor& c) { c.DeleteCurrent(); };
Command Insert(std::vector<int> ids) {
  return [ids](CCursor& c) { c.InsertAfterCurrent(Frames(ids)); };
}
Command InsertAt(std::int32_t p, std::vector<int> ids) {
  return [p, ids](CCursor& c) { c.InsertAfter(p, Frames(ids)); };
}
Command MoveFrame(std::int32_t from, std::int32_t to) {
  return [from, to](CCursor& c) { c.MoveFrame(from, to); };
}
Command Rename(std::string name) {
  return [name](CCursor& c) { c.Rename(name); };
}

struct CommandCase {
  const char* name;
  int count;  // frames loaded first; -1: the start state
  std::int32_t position;
  Command command;
  State after;
  std::vector<std::int32_t> moves;  // positions at each move, in order
  bool step;                        // one step of the history (and a new revision)
};

// The track bar's order of moves is what the window's change events showed.
const CommandCase kCommands[] = {
    {"< in the middle", 5, 3, kLeft, {{1, 3, 2, 4, 5}, 1, 5, 2, "walk"}, {2}, true},
    {"< on the first", 5, 1, kLeft, {{1, 2, 3, 4, 5}, 1, 5, 1, "walk"}, {}, false},
    {"< on the last", 5, 5, kLeft, {{1, 2, 3, 5, 4}, 1, 5, 4, "walk"}, {4}, true},
    {"> in the middle", 5, 3, kRight, {{1, 2, 4, 3, 5}, 1, 5, 4, "walk"}, {4}, true},
    {"> on the first", 5, 1, kRight, {{2, 1, 3, 4, 5}, 1, 5, 2, "walk"}, {2}, true},
    {"> on the last", 5, 5, kRight, {{1, 2, 3, 4, 5}, 1, 5, 5, "walk"}, {}, false},
    {"> on the only frame", 1, 1, kRight, {{1}, 1, 1, 1, "walk"}, {}, false},
    {"> right after start", -1, 0, kRight, {{}, 0, 1, 1, kDefaultCursorName}, {1}, false},
    {"< right after start", -1, 0, kLeft, {{}, 0, 1, 0, kDefaultCursorName}, {}, false},

    {"insert in the middle", 3, 2, Insert({10, 11}), {{1, 2, 10, 11, 3}, 1, 5, 4, "walk"}, {4}, true},
    {"insert after the first", 3, 1, Insert({10}), {{1, 10, 2, 3}, 1, 4, 2, "walk"}, {2}, true},
    {"insert after the last", 3, 3, Insert({10}), {{1, 2, 3, 10}, 1, 4, 4, "walk"}, {4}, true},
    {"insert right after start", -1, 0, Insert({7}), {{7}, 1, 1, 1, kDefaultCursorName}, {1}, true},
    {"insert three right after start",
     -1,
     0,
     Insert({7, 8, 9}),
     {{7, 8, 9}, 1, 3, 3, kDefaultCursorName},
     {1, 3},
     true},
    {"insert into an empty list", 0, 1, Insert({7}), {{7}, 1, 1, 1, "walk"}, {}, true},
    {"insert nothing", 3, 2, Insert({}), {{1, 2, 3}, 1, 3, 2, "walk"}, {}, false},
    {"insert at 0", 3, 2, InsertAt(0, {10}), {{10, 1, 2, 3}, 1, 4, 1, "walk"}, {1}, true},
    {"insert past the end", 3, 2, InsertAt(9, {10}), {{1, 2, 3, 10}, 1, 4, 4, "walk"}, {4}, true},

    {"delete in the middle", 5, 3, kDelete, {{1, 2, 4, 5}, 1, 4, 2, "walk"}, {2}, true},
    {"delete the first", 5, 1, kDelete, {{2, 3, 4, 5}, 1, 4, 1, "walk"}, {}, true},
    {"delete the last", 5, 5, kDelete, {{1, 2, 3, 4}, 1, 4, 3, "walk"}, {4, 3}, true},
    {"delete the last of 2", 2, 2, kDelete, {{1}, 1, 1, 1, "walk"}, {1}, true},
    {"delete the only frame", 1, 1, kDelete, {{}, 1, 1, 1, "walk"}, {}, true},
    {"delete right after start", -1, 0, kDelete, {{}, 1, 1, 1, kDefaultCursorName}, {1}, false},

    {"move a frame forward", 5, 1, MoveFrame(2, 4), {{1, 3, 4, 2, 5}, 1, 5, 4, "walk"}, {4}, true},
    {"move a frame back", 5, 5, MoveFrame(5, 1), {{5, 1, 2, 3, 4}, 1, 5, 1, "walk"}, {1}, true},
    {"move a frame onto itself", 5, 2, MoveFrame(3, 3), {{1, 2, 3, 4, 5}, 1, 5, 2, "walk"}, {}, false},
    {"move a frame from outside", 5, 2, MoveFrame(0, 3), {{1, 2, 3, 4, 5}, 1, 5, 2, "walk"}, {}, false},

    {"rename", 2, 1, Rename("run"), {{1, 2}, 1, 2, 1, "run"}, {}, true},
    {"rename to the same", 2, 1, Rename("walk"), {{1, 2}, 1, 2, 1, "walk"}, {}, false},
};

TEST(CursorCommands, EffectOnFramesPositionRevisionAndNotices) {
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(c.name);
    CCursor cursor;
    Prepare(cursor, c.count, c.position);
    const std::uint64_t revision = cursor.Revision();
    Recorder seen(cursor);
    c.command(cursor);
    EXPECT_EQ(StateOf(cursor), c.after);
    EXPECT_EQ(seen.moves, c.moves);
    EXPECT_EQ(cursor.Revision() > revision, c.step);
    EXPECT_EQ(cursor.CanUndo(), c.step);
    EXPECT_EQ(cursor.Modified(), c.step);
    if (c.step) {
      EXPECT_EQ(seen.changed, 1);
    }
  }
}

// Every step undone gives back frames (the very images), position and name; redone, the
// state after it. Each at the list's ends and in its middle.
TEST(CursorHistory, UndoAndRedoOfEveryCommand) {
  for (const CommandCase& c : kCommands) {
    if (!c.step) continue;
    SCOPED_TRACE(c.name);
    CCursor cursor;
    Prepare(cursor, c.count, c.position);
    const State before = StateOf(cursor);
    const auto images = ImagesOf(cursor);
    c.command(cursor);
    const State after = StateOf(cursor);
    const auto imagesAfter = ImagesOf(cursor);
    for (int round = 0; round < 2; ++round) {
      cursor.Undo();
      EXPECT_EQ(StateOf(cursor), before);
      EXPECT_EQ(ImagesOf(cursor), images);
      EXPECT_FALSE(cursor.Modified());
      EXPECT_FALSE(cursor.CanUndo());
      ASSERT_TRUE(cursor.CanRedo());
      cursor.Redo();
      EXPECT_EQ(StateOf(cursor), after);
      EXPECT_EQ(ImagesOf(cursor), imagesAfter);
      EXPECT_TRUE(cursor.Modified());
      EXPECT_FALSE(cursor.CanRedo());
    }
  }
}

TEST(CursorHistory, LabelsNameTheStep) {
  CCursor cursor;
  Prepare(cursor, 3, 2);
  EXPECT_EQ(cursor.UndoLabel(), "");
  const struct {
    Command command;
    const char* label;
  } steps[] = {
      {kLeft, "перемещение кадра"}, {Insert({9}), "вставку кадра"},  {Insert({9, 8}), "вставку кадров"},
      {kDelete, "удаление кадра"},  {Rename("x"), "переименование"}, {MoveFrame(1, 2), "перемещение кадра"},
  };
  for (const auto& s : steps) {
    s.command(cursor);
    EXPECT_EQ(cursor.UndoLabel(), s.label);
  }
  cursor.Undo();
  EXPECT_EQ(cursor.RedoLabel(), "перемещение кадра");
  EXPECT_EQ(cursor.UndoLabel(), "переименование");
}

TEST(CursorHistory, OpenAndNewStartANewHistory) {
  for (const bool open : {true, false}) {
    CCursor cursor;
    Prepare(cursor, 3, 2);
    kDelete(cursor);
    cursor.Undo();
    kLeft(cursor);
    if (open) {
      Prepare(cursor, 4, 1);
    } else {
      cursor.New();
    }
    EXPECT_FALSE(cursor.CanUndo());
    EXPECT_FALSE(cursor.CanRedo());
    EXPECT_FALSE(cursor.Modified());
    EXPECT_EQ(cursor.HistoryBytes(), 0u);
  }
}

TEST(CursorHistory, ModifiedFollowsTheSavedState) {
  CCursor cursor;
  Prepare(cursor, 3, 2);
  kDelete(cursor);  // 1 3, the first current
  cursor.MarkSaved();
  EXPECT_FALSE(cursor.Modified());
  kRight(cursor);
  EXPECT_TRUE(cursor.Modified());
  cursor.Undo();
  EXPECT_FALSE(cursor.Modified());  // back at the saved state
  cursor.Undo();
  EXPECT_TRUE(cursor.Modified());  // before it
  cursor.Redo();
  EXPECT_FALSE(cursor.Modified());
  // A new step after undoing past the save makes the saved state unreachable.
  cursor.Undo();
  Rename("other")(cursor);
  EXPECT_TRUE(cursor.Modified());
  cursor.Undo();
  EXPECT_TRUE(cursor.Modified());
}

TEST(CursorHistory, RenamesMergeUntilFinished) {
  CCursor cursor;
  Prepare(cursor, 1, 1);
  for (const char* typed : {"w", "wa", "wal", "walk2"}) cursor.Rename(typed);
  EXPECT_EQ(cursor.UndoCount(), 1u);
  cursor.FinishRename();
  cursor.Rename("walk3");
  EXPECT_EQ(cursor.UndoCount(), 2u);
  cursor.Undo();
  EXPECT_EQ(cursor.Name(), "walk2");
  cursor.Undo();
  EXPECT_EQ(cursor.Name(), "walk");
  // A save in the middle of typing ends the step, so that undo comes back to the saved name.
  cursor.Redo();
  cursor.MarkSaved();
  cursor.Rename("walk2x");
  EXPECT_EQ(cursor.UndoCount(), 2u);
  cursor.Undo();
  EXPECT_FALSE(cursor.Modified());
}

// The history keeps at most kHistoryLimitBytes of frames, dropping the oldest steps.
TEST(CursorHistory, OldestStepsGoBeyondTheBound) {
  CCursor cursor;
  constexpr int kFrames = 4;
  CFrames frames;
  // Frames of 48 MB each: five deletes fit in 256 MB, the sixth drops the first.
  for (int i = 1; i <= kFrames + 2; ++i)
    frames.InsertAfter(frames.Count(), std::make_unique<CBitMap>(4096, 4096, PixelColor{}));
  cursor.Load(std::move(frames), "big");
  for (int i = 0; i < kFrames + 2; ++i) {
    cursor.DeleteCurrent();
    EXPECT_LE(cursor.HistoryBytes(), kHistoryLimitBytes);
  }
  EXPECT_EQ(cursor.UndoCount(), 5u);
  while (cursor.CanUndo()) cursor.Undo();
  EXPECT_EQ(cursor.Frames().Count(), 5);
  EXPECT_TRUE(cursor.Modified());  // the opened state is out of reach
}

// A frame handed out (to a paint program) is found again wherever it has moved since.
TEST(CursorFrames, ReplaceFindsTheFrameWhereverItMoved) {
  CCursor cursor;
  Prepare(cursor, 5, 2);
  const FrameId id = cursor.Frames().IdAt(2);
  MoveFrame(2, 5)(cursor);
  cursor.SetPosition(1);
  kDelete(cursor);
  ASSERT_EQ(cursor.Frames().IndexOf(id), 4);
  EXPECT_TRUE(cursor.ReplaceImage(id, Frame(42)));
  EXPECT_EQ(StateOf(cursor).frames, (std::vector<int>{3, 4, 5, 42}));
  EXPECT_EQ(cursor.Frames().IdAt(4), id);
  EXPECT_EQ(cursor.UndoLabel(), "замену кадра");
  cursor.Undo();
  EXPECT_EQ(StateOf(cursor).frames, (std::vector<int>{3, 4, 5, 2}));
  cursor.Undo();  // the delete: the frame comes back with its id
  EXPECT_EQ(cursor.Frames().IndexOf(id), 5);
  cursor.Redo();
  cursor.Redo();
  EXPECT_EQ(StateOf(cursor).frames, (std::vector<int>{3, 4, 5, 42}));
  // Gone: nothing happens.
  cursor.SetPosition(4);
  kDelete(cursor);
  EXPECT_FALSE(cursor.ReplaceImage(id, Frame(43)));
}

TEST(CursorFrames, OpenAndNewReplaceEverything) {
  CCursor cursor;
  EXPECT_EQ(StateOf(cursor), (State{{}, 0, 1, 0, kDefaultCursorName}));
  Prepare(cursor, 3, 3);
  EXPECT_EQ(StateOf(cursor), (State{{1, 2, 3}, 1, 3, 3, "walk"}));
  // An Open that yields no frames keeps Max.
  cursor.Load(CFrames(), "short");
  EXPECT_EQ(StateOf(cursor), (State{{}, 1, 3, 1, "short"}));
  Recorder seen(cursor);
  cursor.SetPosition(3);
  cursor.New();
  EXPECT_EQ(StateOf(cursor), (State{{}, 1, 1, 1, kDefaultCursorName}));
  EXPECT_EQ(seen.moves, (std::vector<std::int32_t>{3, 1}));
  EXPECT_EQ(seen.changed, 1);
}

TEST(CursorFrames, ListenersComeAndGo) {
  CCursor cursor;
  int heard = 0;
  const int key = cursor.Listen([&](CursorEvent) { ++heard; });
  cursor.SetPosition(1);
  EXPECT_EQ(heard, 1);
  cursor.Unlisten(key);
  cursor.SetPosition(0);
  EXPECT_EQ(heard, 1);
}

// --- Kinds of change made outside the model, through Apply

// A kind the model does not know: all frames in reverse order, the position on the same frame.
class ReverseStep : public CStep {
 public:
  void Do(CCursorContent& content) override { Reverse(content.Frames); }
  void Undo(CCursorContent& content) override { Reverse(content.Frames); }
  std::string Label() const override { return "обращение кадров"; }
  std::int32_t PositionAfter(std::int32_t position) const override { return count_ + 1 - position; }

 private:
  void Reverse(CFrames& frames) {
    count_ = frames.Count();
    for (std::int32_t p = 1; p < count_; ++p) frames.Move(count_, p);
  }
  std::int32_t count_ = 0;
};

std::vector<std::unique_ptr<CStep>> Parts(std::unique_ptr<CStep> a, std::unique_ptr<CStep> b) {
  std::vector<std::unique_ptr<CStep>> parts;
  parts.push_back(std::move(a));
  parts.push_back(std::move(b));
  return parts;
}

TEST(CursorSteps, ANewKindIsOneClassHandedToApply) {
  CCursor cursor;
  Prepare(cursor, 4, 1);
  const State before = StateOf(cursor);
  Recorder seen(cursor);
  cursor.Apply(std::make_unique<ReverseStep>());
  EXPECT_EQ(StateOf(cursor), (State{{4, 3, 2, 1}, 1, 4, 4, "walk"}));
  EXPECT_EQ(seen.moves, (std::vector<std::int32_t>{4}));
  EXPECT_EQ(seen.changed, 1);
  EXPECT_EQ(cursor.UndoLabel(), "обращение кадров");
  EXPECT_TRUE(cursor.Modified());
  cursor.Undo();
  EXPECT_EQ(StateOf(cursor), before);
  EXPECT_FALSE(cursor.Modified());
  EXPECT_EQ(cursor.RedoLabel(), "обращение кадров");
  cursor.Redo();
  EXPECT_EQ(StateOf(cursor), (State{{4, 3, 2, 1}, 1, 4, 4, "walk"}));
}

// Two steps of different kinds as one: a frame deleted and the cursor renamed, taken back
// and done again together; the frame it holds counts towards the bound.
TEST(CursorSteps, ACompoundStepIsUndoneAsOne) {
  CCursor cursor;
  Prepare(cursor, 3, 3);
  const State before = StateOf(cursor);
  const auto images = ImagesOf(cursor);
  Recorder seen(cursor);
  cursor.Apply(std::make_unique<CCompoundStep>(
      "чистку", Parts(std::make_unique<CDeleteStep>(3), std::make_unique<CRenameStep>("walk", "short"))));
  const State after{{1, 2}, 1, 2, 1, "short"};
  EXPECT_EQ(StateOf(cursor), after);
  EXPECT_EQ(seen.moves, (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(seen.changed, 1);
  EXPECT_EQ(cursor.UndoCount(), 1u);
  EXPECT_EQ(cursor.UndoLabel(), "чистку");
  EXPECT_EQ(cursor.HistoryBytes(), images[2]->PixelBytes());
  for (int round = 0; round < 2; ++round) {
    cursor.Undo();
    EXPECT_EQ(StateOf(cursor), before);
    EXPECT_EQ(ImagesOf(cursor), images);
    EXPECT_EQ(cursor.HistoryBytes(), 0u);
    EXPECT_FALSE(cursor.Modified());
    cursor.Redo();
    EXPECT_EQ(StateOf(cursor), after);
    EXPECT_EQ(cursor.HistoryBytes(), images[2]->PixelBytes());
  }
  // A compound of many inserts is still one step, its label the one it was given.
  cursor.Apply(std::make_unique<CCompoundStep>("вставку кадров", Parts(std::make_unique<CInsertStep>(0, Frames({7})),
                                                                       std::make_unique<CInsertStep>(3, Frames({8})))));
  EXPECT_EQ(StateOf(cursor).frames, (std::vector<int>{7, 1, 2, 8}));
  EXPECT_EQ(cursor.Position(), 4);
  cursor.Undo();
  EXPECT_EQ(StateOf(cursor), after);
}

// A save that took its strip earlier marks the state the strip came from, not the present.
TEST(CursorHistory, MarkSavedAtAnEarlierPoint) {
  CCursor cursor;
  Prepare(cursor, 3, 2);
  kDelete(cursor);
  const HistoryPoint saved = cursor.SavePoint();
  kRight(cursor);  // made while the save waited
  cursor.MarkSaved(saved);
  EXPECT_TRUE(cursor.Modified());
  cursor.Undo();
  EXPECT_FALSE(cursor.Modified());
  // A point whose state was undone and replaced by another names nothing any more.
  kRight(cursor);
  const HistoryPoint gone = cursor.SavePoint();
  cursor.Undo();
  kLeft(cursor);
  cursor.MarkSaved(gone);
  EXPECT_TRUE(cursor.Modified());
  cursor.Undo();
  EXPECT_TRUE(cursor.Modified());
  // Nor does a point of an earlier history.
  const HistoryPoint old = cursor.SavePoint();
  Prepare(cursor, 2, 1);
  kRight(cursor);
  cursor.Undo();
  cursor.MarkSaved(old);
  EXPECT_TRUE(cursor.Modified());
}

// The hot spot: a step of its own that keeps frames and position; Open and New put it back.
TEST(CursorHotSpot, IsAStepThatMarksTheCursorModified) {
  CCursor cursor;
  Prepare(cursor, 3, 2);
  EXPECT_EQ(cursor.HotSpot(), (CHotSpot{0, 0}));
  const std::vector<const CBitMap*> images = ImagesOf(cursor);
  const std::uint64_t revision = cursor.Revision();
  cursor.Apply(std::make_unique<CHotSpotStep>(CHotSpot{5, 31}));
  EXPECT_EQ(cursor.HotSpot(), (CHotSpot{5, 31}));
  EXPECT_GT(cursor.Revision(), revision);
  EXPECT_TRUE(cursor.Modified());
  EXPECT_EQ(cursor.UndoLabel(), "горячую точку");
  EXPECT_EQ(ImagesOf(cursor), images);
  EXPECT_EQ(cursor.Position(), 2);

  cursor.Apply(std::make_unique<CHotSpotStep>(CHotSpot{40, -3}));  // held within the frame
  EXPECT_EQ(cursor.HotSpot(), (CHotSpot{31, 0}));
  cursor.SetPosition(3);
  cursor.Undo();
  EXPECT_EQ(cursor.HotSpot(), (CHotSpot{5, 31}));
  EXPECT_EQ(cursor.Position(), 3);  // the user's frame stays
  cursor.Undo();
  EXPECT_EQ(cursor.HotSpot(), (CHotSpot{0, 0}));
  EXPECT_FALSE(cursor.Modified());
  EXPECT_EQ(cursor.RedoLabel(), "горячую точку");
  cursor.Redo();
  EXPECT_EQ(cursor.HotSpot(), (CHotSpot{5, 31}));
  EXPECT_TRUE(cursor.Modified());

  cursor.Load(CFrames(), "other", CHotSpot{7, 99});
  EXPECT_EQ(cursor.HotSpot(), (CHotSpot{7, 31}));
  EXPECT_FALSE(cursor.CanUndo());
  cursor.Load(CFrames(), "plain");
  EXPECT_EQ(cursor.HotSpot(), (CHotSpot{0, 0}));
  cursor.Apply(std::make_unique<CHotSpotStep>(CHotSpot{1, 2}));
  cursor.New();
  EXPECT_EQ(cursor.HotSpot(), (CHotSpot{0, 0}));
  EXPECT_FALSE(cursor.Modified());
}

}  // namespace
}  // namespace kesmar
