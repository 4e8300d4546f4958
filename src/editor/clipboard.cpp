// The clipboard commands: frames go out as a PNG and as Kesmar's own exact frames, and come
// back in after the current frame as one step. In the canvas they act on the current frame's
// picture.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "document/drawing_steps.h"
#include "editor/canvas.h"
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

bool TKesmar::CanvasHasTheKeys() const { return Canvas != nullptr && Canvas->Visible() && Canvas->Form->Active(); }

void TKesmar::mnuCopyClick(TComponent*) {
  if (CanvasHasTheKeys()) {
    Canvas->CopyPicture();
    return;
  }
  CopyFrames();
}

void TKesmar::mnuCutClick(TComponent*) {
  if (CanvasHasTheKeys()) {
    Canvas->CutPicture();
    return;
  }
  if (!CopyFrames()) return;
  cursor_.DeleteSelection();
}

void TKesmar::mnuPasteClick(TComponent*) {
  // Without a frame to paste into, the canvas pastes as the band does.
  if (CanvasHasTheKeys() && cursor_.Current() != nullptr) {
    Canvas->PastePicture();
    return;
  }
  PastedFrames pasted = FramesFromMime(QGuiApplication::clipboard()->mimeData());
  if (pasted.Frames.empty()) {
    MessageBox(pasted.Reason);
    return;
  }
  InsertFrames(cursor_.Position(), std::move(pasted.Frames));
}

bool TCanvas::CopyPicture() {
  const CBitMap* frame = main_.Cursor().Current();
  if (frame == nullptr) return false;
  QGuiApplication::clipboard()->setMimeData(FramesToMime({frame}).release());
  return true;
}

void TCanvas::CutPicture() {
  CancelStroke();
  if (!CopyPicture()) return;
  CCursor& cursor = main_.Cursor();
  const CBitMap& frame = *cursor.Current();
  ReplacePicture(cursor, cursor.Frames().IdAt(cursor.Position()),
                 std::make_unique<CBitMap>(frame.Width(), frame.Height(), PixelColor{}), "вырезание рисунка");
}

void TCanvas::PastePicture() {
  CancelStroke();
  CCursor& cursor = main_.Cursor();
  if (cursor.Current() == nullptr) return;
  PastedFrames pasted = FramePictureFromMime(QGuiApplication::clipboard()->mimeData());
  if (pasted.Frames.empty()) {
    MessageBox(pasted.Reason);
    return;
  }
  ReplacePicture(cursor, cursor.Frames().IdAt(cursor.Position()), std::move(pasted.Frames.front()), "вставку рисунка");
}

}  // namespace kesmar
