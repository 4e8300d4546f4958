#include "document/drawing_steps.h"

#include "document/steps.h"

namespace kesmar {

void CPaintStep::Write(CCursorContent& content, bool forward) const {
  if (CBitMap* frame = content.Frames.Find(content.Frames.IndexOf(id_))) patch_.Apply(*frame, forward);
}

void CReplaceColorStep::Do(CCursorContent& content) {
  if (!recorded_) {
    for (std::int32_t p = 1; p <= content.Frames.Count(); ++p) {
      CPixelPatch patch = CPixelPatch::ReplaceColor(*content.Frames.Find(p), from_, to_);
      if (!patch.Empty()) patches_.emplace_back(content.Frames.IdAt(p), std::move(patch));
    }
    recorded_ = true;
    return;
  }
  for (const auto& [id, patch] : patches_) {
    if (CBitMap* frame = content.Frames.Find(content.Frames.IndexOf(id))) patch.Apply(*frame, true);
  }
}

void CReplaceColorStep::Undo(CCursorContent& content) {
  for (const auto& [id, patch] : patches_) {
    if (CBitMap* frame = content.Frames.Find(content.Frames.IndexOf(id))) patch.Apply(*frame, false);
  }
}

std::size_t CReplaceColorStep::Bytes() const {
  std::size_t bytes = patches_.capacity() * sizeof(patches_[0]);
  for (const auto& entry : patches_) bytes += entry.second.Bytes();
  return bytes;
}

void CTransformStep::Apply(CCursorContent& content, FrameTransform t, bool forward) {
  std::unique_ptr<CBitMap> scratch;
  if (!forward) {
    for (auto& [id, image] : replaced_) content.Frames.ReplaceImage(content.Frames.IndexOf(id), std::move(image));
    replaced_.clear();
  }
  for (const FrameId id : ids_) {
    const std::int32_t p = content.Frames.IndexOf(id);
    CBitMap* frame = content.Frames.Find(p);
    if (frame == nullptr || TransformInPlace(*frame, t, scratch)) continue;
    // Taken back above when undone.
    if (forward) replaced_.emplace_back(id, content.Frames.ReplaceImage(p, Transformed(*frame, t)));
  }
}

std::size_t CTransformStep::Bytes() const {
  std::size_t bytes = ids_.capacity() * sizeof(FrameId);
  for (const auto& entry : replaced_) bytes += entry.second ? entry.second->PixelBytes() : 0;
  return bytes;
}

bool PaintFrame(CCursor& cursor, FrameId id, const CBitMap& painted, DrawingTool tool) {
  const CBitMap* frame = cursor.Frames().Find(cursor.Frames().IndexOf(id));
  if (frame == nullptr) return false;
  CPixelPatch patch = CPixelPatch::Between(*frame, painted);
  if (patch.Empty()) return false;
  cursor.Apply(std::make_unique<CPaintStep>(id, std::move(patch), tool));
  return true;
}

bool ReplaceColorInAllFrames(CCursor& cursor, PixelColor from, PixelColor to) {
  if (from == to) return false;
  bool any = false;
  for (std::int32_t p = 1; p <= cursor.Frames().Count() && !any; ++p) {
    const CBitMap& frame = *cursor.Frames().Find(p);
    for (std::int32_t y = 0; y < frame.Height() && !any; ++y) {
      for (std::int32_t x = 0; x < frame.Width() && !any; ++x) any = frame.GetPixel(x, y) == from;
    }
  }
  if (any) cursor.Apply(std::make_unique<CReplaceColorStep>(from, to));
  return any;
}

bool TransformFrames(CCursor& cursor, FrameTransform t, bool allFrames) {
  const FrameRange selected = allFrames ? FrameRange{1, cursor.Frames().Count()} : cursor.Selection();
  if (selected.Count() == 0) return false;
  std::vector<FrameId> ids;
  for (std::int32_t p = selected.First; p <= selected.Last; ++p) ids.push_back(cursor.Frames().IdAt(p));
  const TransformScope scope = allFrames           ? TransformScope::All
                               : cursor.HasRange() ? TransformScope::Range
                                                   : TransformScope::Current;
  cursor.ApplyKeepingSelection(std::make_unique<CTransformStep>(t, std::move(ids), scope));
  return true;
}

bool ReplacePicture(CCursor& cursor, FrameId id, std::unique_ptr<CBitMap> picture, std::string label) {
  if (cursor.Frames().IndexOf(id) == 0) return false;
  std::vector<std::unique_ptr<CStep>> replace;
  replace.push_back(std::make_unique<CReplaceImageStep>(id, std::move(picture)));
  cursor.Apply(std::make_unique<CCompoundStep>(std::move(label), std::move(replace)));
  return true;
}

}  // namespace kesmar
