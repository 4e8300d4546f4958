// The drawing tools' kinds of change, one step class each, and the commands that make them.
// A step keeps only what it changed: the pixels of a stroke, a fill or a replace with their
// colours before and after, or the frames as they were before a transform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/cursor.h"
#include "document/drawing.h"
#include "document/pixel_patch.h"
#include "document/step.h"
#include "image/pixel_tools.h"

namespace kesmar {

// The pixels of one frame (found by id wherever it stands) painted by one tool.
class CPaintStep : public CStep {
 public:
  CPaintStep(FrameId id, CPixelPatch patch, DrawingTool tool) : id_(id), patch_(std::move(patch)), tool_(tool) {}
  void Do(CCursorContent& content) override { Write(content, true); }
  void Undo(CCursorContent& content) override { Write(content, false); }
  std::string Label() const override { return DrawingLabel(tool_); }
  std::size_t Bytes() const override { return patch_.Bytes(); }

 private:
  void Write(CCursorContent& content, bool forward) const;

  FrameId id_;
  CPixelPatch patch_;
  DrawingTool tool_;
};

// Every pixel of one colour in every frame painted with another.
class CReplaceColorStep : public CStep {
 public:
  CReplaceColorStep(PixelColor from, PixelColor to) : from_(from), to_(to) {}
  void Do(CCursorContent& content) override;
  void Undo(CCursorContent& content) override;
  std::string Label() const override { return "замену цвета во всех кадрах"; }
  std::size_t Bytes() const override;

 private:
  PixelColor from_, to_;
  bool recorded_ = false;                                 // the patches are known (after the first Do)
  std::vector<std::pair<FrameId, CPixelPatch>> patches_;  // the frames that had the colour
};

// The frames with `ids` transformed. The transforms are exact rearrangements of the pixels, so
// undo applies the inverse in place and the step holds no pixels; only a frame whose size a
// rotation changes is replaced, and its image before is held while the step is done.
class CTransformStep : public CStep {
 public:
  CTransformStep(FrameTransform t, std::vector<FrameId> ids, TransformScope scope)
      : transform_(t), ids_(std::move(ids)), scope_(scope) {}
  void Do(CCursorContent& content) override { Apply(content, transform_, true); }
  void Undo(CCursorContent& content) override { Apply(content, Inverse(transform_), false); }
  std::string Label() const override { return TransformLabel(transform_, scope_); }
  std::size_t Bytes() const override;

 private:
  void Apply(CCursorContent& content, FrameTransform t, bool forward);

  FrameTransform transform_;
  std::vector<FrameId> ids_;
  TransformScope scope_;
  std::vector<std::pair<FrameId, std::unique_ptr<CBitMap>>> replaced_;  // while done: images not square
};

// The frame with `id` takes the pixels of `painted`, one step named after `tool`; false when
// that frame is gone, the sizes differ or no pixel changes (then nothing is recorded).
bool PaintFrame(CCursor& cursor, FrameId id, const CBitMap& painted, DrawingTool tool);
// Every pixel of colour `from` in every frame becomes `to`, one step; false when none had it.
bool ReplaceColorInAllFrames(CCursor& cursor, PixelColor from, PixelColor to);
// The selected frames (the band's range, else the current frame), or every frame, transformed,
// one step; a chosen range stays selected. False when there is no frame.
bool TransformFrames(CCursor& cursor, FrameTransform t, bool allFrames);
// The frame with `id` takes `picture` in place of its own, one step named `label` (a paste
// into the canvas: "вставку рисунка"); false when that frame is gone.
bool ReplacePicture(CCursor& cursor, FrameId id, std::unique_ptr<CBitMap> picture, std::string label);

}  // namespace kesmar
