// CCursor: the cursor being edited, apart from any window. It holds the frames, the current
// position under the track bar's rules, the name and a revision, and every command of the
// editor is one of its operations. Listeners hear of each change as it happens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/history.h"
#include "document/step.h"
#include "document/track_range.h"
#include "frames/frames.h"

namespace kesmar {

// The name a new cursor gets.
inline constexpr const char* kDefaultCursorName = "cursor_attack";

enum class CursorEvent {
  // The position moved. Fires at once, also in the middle of an operation, exactly when the
  // track bar's rules move it (so a window can mirror every step as the track bar did).
  Moved,
  // An operation ended that changed the frames, the name, the range or the history.
  Changed,
};
using CursorListener = std::function<void(CursorEvent)>;

// Frames First .. Last (both 1..Count), or none (First 0).
struct FrameRange {
  std::int32_t First = 0, Last = 0;
  std::int32_t Count() const { return First > 0 ? Last - First + 1 : 0; }
  bool Holds(std::int32_t p) const { return First > 0 && p >= First && p <= Last; }
  friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

class CCursor {
 public:
  // No frames, Min 0, Max 1, Position 0, the default name.
  CCursor();
  ~CCursor();
  CCursor(const CCursor&) = delete;
  CCursor& operator=(const CCursor&) = delete;

  const CFrames& Frames() const { return frames_; }
  const TrackRange& Range() const { return range_; }
  std::int32_t Position() const { return range_.Position(); }
  // The current frame's image, or null when Position names no frame.
  const CBitMap* Current() const { return frames_.Find(range_.Position()); }
  const std::string& Name() const { return name_; }
  // One for all frames; changed only by a step (CHotSpotStep).
  CHotSpot HotSpot() const { return hotSpot_; }
  // Grows by one with every change of the frames or the name (undo and redo included).
  std::uint64_t Revision() const { return revision_; }

  // Calls `listener` after every change until Unlisten; returns the key for Unlisten.
  int Listen(CursorListener listener);
  void Unlisten(int key);
  // True while an operation is under way: a Moved told now is one of its steps, and its
  // Changed is still to come, so a view waits for that to draw the end state once. False
  // for a Moved that is the whole change (SetPosition, a move that swaps nothing).
  bool Operating() const { return operating_; }

  // --- Operations; each change of frames or name is one step of the history.

  // Open: `frames` replace all frames, Min 1, Max their count (kept when none), Position 1,
  // the name `name`, the hot spot `hotSpot` (clamped to the frame); a new, unmodified history.
  void Load(CFrames frames, std::string name, CHotSpot hotSpot = {});
  // New: the default name, no frames, Min 1, Max 1, Position 1, the hot spot (0, 0); a new,
  // unmodified history.
  void New();
  // Moves the position as the user does (clamped); true when it moved. Not a step. A chosen
  // range is given up unless `keepRange` (the band paging while a range is dragged).
  bool SetPosition(std::int32_t p, bool keepRange = false);
  // "<": swaps the current frame with the one before and follows it.
  void MoveLeft();
  // ">": swaps the current frame with the one after and follows it.
  void MoveRight();
  // Moves frame `from` to place `to` (both 1..Count) and makes it current; one step.
  void MoveFrame(std::int32_t from, std::int32_t to);
  // Inserts `images` in order after frame p and makes the last of them current; one step.
  void InsertAfter(std::int32_t p, std::vector<std::unique_ptr<CBitMap>> images);
  // Inserts `images` after the current frame, as the add command does.
  void InsertAfterCurrent(std::vector<std::unique_ptr<CBitMap>> images);
  // Deletes the current frame; the frame before it becomes current. False when nothing
  // changed (no frame to delete, the range already as the rules leave it): nothing was told.
  bool DeleteCurrent();
  // Puts `image` in place of the frame with `id`, wherever it is now; false if it is gone.
  bool ReplaceImage(FrameId id, std::unique_ptr<CBitMap> image);
  // Gives the cursor a new name; consecutive renames make one step until FinishRename.
  void Rename(std::string name);
  // Ends the rename in progress: the next rename is a step of its own.
  void FinishRename();
  // Does `step` and makes it the next step of the history: every kind of change goes this
  // way, the editor's own (steps.h) and any a caller defines. A step that changes the number
  // of frames brings Min to 1 and Max to the count first; then the position goes where the
  // step says. Moved and Changed are told as for the commands above.
  void Apply(std::unique_ptr<CStep> step);

  // --- Ranges of frames. The selection is the current frame alone unless a range was chosen;
  // any change other than a range command, and any move of the position but ExtendSelection,
  // brings it back to the current frame alone. Choosing tells Changed.

  // The frames selected: a chosen range, else the current frame alone (none without frames).
  FrameRange Selection() const;
  // True when more than one frame is selected.
  bool HasRange() const { return Selection().Count() > 1; }
  // Shift+click, Shift+arrow: the range from where it started (the current frame) to `p`,
  // which becomes current.
  void ExtendSelection(std::int32_t p);
  // Every frame; the position stays.
  void SelectAll();
  // Back to the current frame alone.
  void SelectOne();
  // The selected frames as one block, each one step, the block selected after it:
  // moved `delta` places (clamped to the list), or to start at frame `first` (a drag);
  void MoveSelectionBy(std::int32_t delta);
  void MoveSelectionTo(std::int32_t first);
  // taken out (the frame before them becomes current);
  void DeleteSelection();
  // copied after themselves (the copies selected, the last of them current);
  void DuplicateSelection();
  // put in reverse order.
  void ReverseSelection();
  // Does `step`, which changes pixels and leaves every frame in its place, and keeps a chosen
  // range selected (a transform of the range).
  void ApplyKeepingSelection(std::unique_ptr<CStep> step);

  // --- History

  bool CanUndo() const;
  bool CanRedo() const;
  // What Undo or Redo would change, for a menu ("удаление кадра"); empty when nothing.
  std::string UndoLabel() const;
  std::string RedoLabel() const;
  // Takes back the last step: frames, position and name exactly as before it.
  void Undo();
  // Does the last undone step again.
  void Redo();
  // True when the frames or the name differ from the last saved (or opened) state.
  bool Modified() const;
  // The present state is what was saved.
  void MarkSaved();
  // The present state of the history, to be marked saved later (a save that waits for a
  // converter marks the state its file holds, whatever happened meanwhile); ends a rename.
  HistoryPoint SavePoint();
  // The state at `point` is what was saved; if it is gone from the history, none is.
  void MarkSaved(HistoryPoint point);
  // Bytes of frame data the history holds.
  std::size_t HistoryBytes() const { return history_.Bytes(); }
  // Steps that can be undone.
  std::size_t UndoCount() const { return history_.UndoCount(); }

 private:
  class Operation;

  void Notify(CursorEvent event);
  void MoveBy(std::int32_t delta);
  // Runs one change of the range and tells Moved when it moved the position.
  void RangeOp(bool moved);
  void SetRange(const TrackRange& range);
  CCursorContent Content() { return CCursorContent{frames_, name_, hotSpot_}; }
  // Apply, with `renaming`: whether later renames may grow this step.
  void Perform(std::unique_ptr<CStep> step, bool renaming);
  void ResetHistory();
  void Changed();

  CFrames frames_;
  TrackRange range_;
  std::string name_ = kDefaultCursorName;
  CHotSpot hotSpot_;
  std::uint64_t revision_ = 0;

  // Applies a range command and selects frames first .. first + count - 1 after it.
  void ApplyToRange(std::unique_ptr<CStep> step, std::int32_t first, std::int32_t count);

  CHistory history_;
  // A chosen range holds while the revision is the one it was chosen at: every change ends it.
  FrameRange chosen_;
  std::int32_t anchor_ = 0;  // where a Shift range started
  std::uint64_t chosenAt_ = 0;
  bool renaming_ = false;  // the top step is a rename that may still grow
  bool operating_ = false;

  std::vector<std::pair<int, CursorListener>> listeners_;
  int nextKey_ = 1;
};

}  // namespace kesmar
