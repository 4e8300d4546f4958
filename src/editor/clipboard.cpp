// The clipboard commands: frames go out as a PNG and as Kesmar's own exact frames, and come
// back in after the current frame as one step.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "editor/kesmar.h"
#include "texture/frame_clipboard.h"
#include "toolkit/messages.h"

namespace kesmar {

bool TKesmar::CopyFrames() {
  const FrameRange range = cursor_.Selection();
  if (range.First == 0) return false;
  std::vector<const CBitMap*> frames;
  for (std::int32_t p = range.First; p <= range.Last; ++p) frames.push_back(cursor_.Frames().Find(p));
  // The clipboard takes the data over; Qt deletes it when it is replaced.
  QGuiApplication::clipboard()->setMimeData(FramesToMime(frames).release());
  return true;
}

void TKesmar::mnuCopyClick(TComponent*) { CopyFrames(); }

void TKesmar::mnuCutClick(TComponent*) {
  if (!CopyFrames()) return;
  cursor_.DeleteSelection();
}

void TKesmar::mnuPasteClick(TComponent*) {
  PastedFrames pasted = FramesFromMime(QGuiApplication::clipboard()->mimeData());
  if (pasted.Frames.empty()) {
    MessageBox(pasted.Reason);
    return;
  }
  InsertFrames(cursor_.Position(), std::move(pasted.Frames));
}

}  // namespace kesmar
