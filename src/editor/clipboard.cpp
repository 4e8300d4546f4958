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
  const CBitMap* frame = cursor_.Current();
  if (frame == nullptr) return false;
  // The clipboard takes the data over; Qt deletes it when it is replaced.
  QGuiApplication::clipboard()->setMimeData(FramesToMime({frame}).release());
  return true;
}

void TKesmar::mnuCopyClick(TComponent*) { CopyFrames(); }

void TKesmar::mnuCutClick(TComponent*) {
  if (!CopyFrames()) return;
  const CommandScope command(*this);
  cursor_.DeleteCurrent();
  RefreshBand();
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
