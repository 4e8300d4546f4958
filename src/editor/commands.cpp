// The file and frame commands; their controls are laid out and bound in kesmar.cpp.
#include <memory>
#include <string>

#include "common/paths.h"
#include "common/text.h"
#include "editor/conversion_progress.h"
#include "editor/kesmar.h"
#include "editor/paint_program.h"
#include "frames/strip.h"
#include "image/bmp_codec.h"
#include "platform/files.h"
#include "platform/process.h"
#include "texture/texture.h"
#include "toolkit/messages.h"

namespace kesmar {

namespace {
constexpr char kNothingToSave[] = "Невозможно сохранить файл: нет ни одного кадра!";
constexpr char kFrameExported[] = "Кадр экспортирован!";
constexpr char kFrameNotExported[] = "Не удалось экспортировать кадр в файл:\r\n";
constexpr char kSomeNotExported[] = "Не удалось записать кадров: ";
constexpr char kFirstNotExported[] = ", первый из них:\r\n";
constexpr char kEditHint[] =
    "После редактирования в пэйнте, сохраните кадр (Ctrl+S) и удалите старый, внеся после него "
    "новый!\r\n\r\nНу лень мне писать встроенный редактор %)";
}  // namespace

namespace {
// A refused bitmap keeps the size its header claims, and a header can claim far more rows than
// its file holds: cutting them all into black frames would exhaust memory. An uncompressed
// bitmap needs at least 4 bytes a row of 32 pixels (1 bit a pixel), 128 bytes a frame.
std::int64_t BlackFramesTheFileCouldHold(const std::string& path) {
  return static_cast<std::int64_t>(FileSize(path).value_or(0) / 128);
}
}  // namespace

void TKesmar::mnuOpenClick(TComponent*) {
  OpenDialog->Filter = TextureFilter;
  OpenDialog->FileName = CurName->Text() + ".mmp";
  OpenDialog->Options &= ~ofAllowMultiSelect;
  if (!OpenDialog->Execute()) return;

  ConversionProgress progress(*this);
  LoadOutcome loaded = LoadTexture(OpenDialog->FileName, progress.Setup(ExeDir));
  if (!loaded.Reason.empty()) MessageBox(loaded.Reason);
  std::unique_ptr<CBitMap> image = std::move(loaded.Image);
  if (!image) {
    MessageBox(kMsgLoadFailed);
    return;
  }
  if (image->Width() != kFrameSize) {
    MessageBox(kMsgWrongWidth);
    return;
  }
  if (!image->HasPixels() && image->Height() / kFrameSize > BlackFramesTheFileCouldHold(OpenDialog->FileName)) {
    MessageBox(kMsgLoadFailed);
    return;
  }
  Frames->Clear();
  SliceStrip(*Frames, *image);
  const std::int32_t cut = image->Height() / kFrameSize;
  image.reset();
  Track->SetMin(1);
  Track->SetMax(cut);
  Track->SetPosition(1);
  CurName->SetText(PathWithoutExtension(FileNamePart(OpenDialog->FileName)));
  RefreshBand();
}

void TKesmar::btnLeftClick(TComponent*) {
  const std::int32_t p = Track->Position();
  Frames->SwapWithPrevious(p);
  Track->SetPosition(p - 1);
}

void TKesmar::btnRightClick(TComponent*) {
  const std::int32_t p = Track->Position();
  Frames->SwapWithNext(p);
  Track->SetPosition(p + 1);
}

void TKesmar::btnAddClick(TComponent*) {
  OpenFrame->Filter = kFrameFilter;
  if (!OpenFrame->Execute()) return;
  // A copy: a file's handling must not be able to change the list being walked.
  const std::vector<std::string> files = OpenFrame->Files;
  for (const std::string& file : files) AddFrameFromFile(file);
}

void TKesmar::AddFrameFromFile(const std::string& path) {
  ReadOutcome read = ReadBmpFile(path);
  if (!read.Reason.empty()) MessageBox(read.Reason);
  std::unique_ptr<CBitMap> image = std::move(read.Image);
  if (image->Width() != kFrameSize || image->Height() != kFrameSize) return;
  Frames->InsertAfter(Track->Position(), std::move(image));
  Track->SetMin(1);
  Track->SetMax(Frames->Count());
  Track->SetPosition(Track->Position() + 1);
  RefreshBand();
}

void TKesmar::btnDelClick(TComponent*) {
  Frames->DeleteAt(Track->Position());
  Track->SetMin(1);
  Track->SetMax(Frames->Count());
  Track->SetPosition(Track->Position() - 1);
  RefreshBand();
}

void TKesmar::mnuSaveClick(TComponent*) {
  SaveDialog->Filter = TextureFilter;
  SaveDialog->FileName = CurName->Text() + ".mmp";
  if (Frames->Count() <= 0) {
    MessageBox(kNothingToSave);
    return;
  }
  if (!SaveDialog->Execute()) return;
  const std::unique_ptr<CBitMap> strip = AssembleStrip(*Frames);
  ConversionProgress progress(*this);
  const SaveOutcome saved = SaveTexture(SaveDialog->FileName, *strip, progress.Setup(ExeDir));
  if (!saved.Text().empty()) MessageBox(saved.Text());
}

void TKesmar::btnExportClick(TComponent*) {
  SaveDialog->Filter = kFrameFilter;
  SaveDialog->FileName = CurName->Text() + ZeroPad(Track->Position(), 3) + ".bmp";
  if (Frames->Count() <= 0) return;
  if (!SaveDialog->Execute()) return;
  const CBitMap* frame = Frames->Find(Track->Position());
  if (frame == nullptr) return;
  const std::string& name = SaveDialog->FileName;
  MessageBox(SaveBmpFile(name, *frame) ? std::string(kFrameExported) : kFrameNotExported + name);
}

void TKesmar::mnuEditClick(TComponent*) {
  const CBitMap* frame = Frames->Find(Track->Position());
  if (frame == nullptr) return;
  const std::string temp = WriteTempFrame(*frame, ExeDir);
  // Not waited for and not watched: the user brings the frame back by hand.
  StartDetached(PaintProgram(), {temp}, WindowMode::Minimised);
  MessageBox(kEditHint);
}

void TKesmar::mnuExportAllClick(TComponent*) {
  const std::int32_t count = Frames->Count();
  SaveDialog->Filter = "Битмапы 32x32 - " + std::to_string(count) + " штук|*.bmp";
  SaveDialog->FileName = CurName->Text() + ".bmp";
  if (count <= 0) return;
  if (!SaveDialog->Execute()) return;
  const std::string& chosen = SaveDialog->FileName;
  const std::string base = DirectoryPart(chosen) + PathWithoutExtension(FileNamePart(chosen));

  std::int32_t written = 0;
  std::int32_t failed = 0;
  std::string firstFailed;
  for (std::int32_t i = 1; i <= count; ++i) {
    const CBitMap* frame = Frames->Find(i);
    if (frame == nullptr) continue;
    const std::string name = base + ZeroPad(i, 3) + ".bmp";
    if (SaveBmpFile(name, *frame)) {
      ++written;
    } else if (failed++ == 0) {
      firstFailed = name;
    }
  }
  std::string text = "Экспортировано " + std::to_string(written) + " кадров %)";
  if (failed > 0) text += "\r\n" + (kSomeNotExported + std::to_string(failed)) + kFirstNotExported + firstFailed;
  MessageBox(text);
}

}  // namespace kesmar
