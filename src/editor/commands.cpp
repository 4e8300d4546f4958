// The file and frame commands; their controls are laid out and bound in kesmar.cpp.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "common/paths.h"
#include "common/text.h"
#include "editor/conversion_progress.h"
#include "editor/kesmar.h"
#include "editor/paint_program.h"
#include "frames/strip.h"
#include "image/bmp_codec.h"
#include "platform/process.h"
#include "editor/external_edit.h"
#include "texture/image_files.h"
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
    "новый!\r\n\r\nНу лень мне писать встроенный редактор %)\r\n"
    "Кадр заменится сам, когда файл будет сохранён.";
}  // namespace

namespace {
// A refused bitmap keeps the size its header claims, and a header can claim far more rows than
// its file holds: cutting them all into black frames would exhaust memory. An uncompressed
// bitmap needs at least 4 bytes a row of 32 pixels (1 bit a pixel), 128 bytes a frame.
std::int64_t BlackFramesTheFileCouldHold(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(PathFromUtf8(path), ec);
  return ec ? 0 : static_cast<std::int64_t>(size / 128);
}
}  // namespace

void TKesmar::mnuOpenClick(TComponent*) {
  OpenDialog->Filter = TextureFilter;
  OpenDialog->FileName = CurName->Text() + ".mmp";
  OpenDialog->InitialDir = TextureFolder;
  OpenDialog->Options &= ~ofAllowMultiSelect;
  if (!OpenDialog->Execute()) return;
  OpenTextureFile(OpenDialog->FileName);
}

bool TKesmar::OpenTextureFile(const std::string& path) {
  ConversionProgress progress(*this);
  LoadOutcome loaded = LoadTexture(path, progress.Setup(ExeDir));
  if (!loaded.Reason.empty()) MessageBox(loaded.Reason);
  std::unique_ptr<CBitMap> image = std::move(loaded.Image);
  if (!image) {
    MessageBox(kMsgLoadFailed);
    return false;
  }
  if (image->Width() != kFrameSize) {
    MessageBox(kMsgWrongWidth);
    return false;
  }
  if (!image->HasPixels() && image->Height() / kFrameSize > BlackFramesTheFileCouldHold(path)) {
    MessageBox(kMsgLoadFailed);
    return false;
  }
  if (Edits) Edits->ForgetAll();
  Frames->Clear();
  SliceStrip(*Frames, *image);
  const std::int32_t cut = image->Height() / kFrameSize;
  image.reset();
  Track->SetMin(1);
  Track->SetMax(cut);
  Track->SetPosition(1);
  CurName->SetText(PathWithoutExtension(FileNamePart(path)));
  RefreshBand();
  RememberTexture(path);
  return true;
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
  std::unique_ptr<CBitMap> image = ReadFrameFile(path);
  if (!image || image->Width() != kFrameSize || image->Height() != kFrameSize) return;
  Frames->InsertAfter(Track->Position(), std::move(image));
  Track->SetMin(1);
  Track->SetMax(Frames->Count());
  Track->SetPosition(Track->Position() + 1);
  RefreshBand();
}

void TKesmar::btnDelClick(TComponent*) {
  if (Edits) Edits->Forget(Frames->Find(Track->Position()));
  Frames->DeleteAt(Track->Position());
  Track->SetMin(1);
  Track->SetMax(Frames->Count());
  Track->SetPosition(Track->Position() - 1);
  RefreshBand();
}

void TKesmar::mnuSaveClick(TComponent*) {
  SaveDialog->Filter = TextureFilter;
  SaveDialog->FileName = CurName->Text() + ".mmp";
  SaveDialog->InitialDir = TextureFolder;
  if (Frames->Count() <= 0) {
    MessageBox(kNothingToSave);
    return;
  }
  if (!SaveDialog->Execute()) return;
  const std::unique_ptr<CBitMap> strip = AssembleStrip(*Frames);
  ConversionProgress progress(*this);
  const SaveOutcome saved = SaveTexture(SaveDialog->FileName, *strip, progress.Setup(ExeDir));
  if (!saved.Text().empty()) MessageBox(saved.Text());
  if (saved.Saved) RememberTexture(saved.File);
}

void TKesmar::btnExportClick(TComponent*) {
  SaveDialog->Filter = kFrameFilter;
  SaveDialog->FileName = CurName->Text() + ZeroPad(Track->Position(), 3) + ".bmp";
  if (Frames->Count() <= 0) return;
  if (!SaveDialog->Execute()) return;
  const CBitMap* frame = Frames->Find(Track->Position());
  if (frame == nullptr) return;
  const std::string& name = SaveDialog->FileName;
  MessageBox(WriteImageFile(name, *frame) ? std::string(kFrameExported) : kFrameNotExported + name);
}

void TKesmar::mnuEditClick(TComponent*) {
  const CBitMap* frame = Frames->Find(Track->Position());
  if (frame == nullptr) return;
  const std::string temp = WriteTempFrame(*frame, ExeDir, Edits->NameFor(frame));
  // Not waited for: the file is watched, and its frame replaced whenever it is saved.
  if (frame->HasPixels()) Edits->Watch(temp, frame);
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
  const std::string extension = PictureKindOf(chosen) == PictureKind::Png ? ".png" : ".bmp";

  std::int32_t written = 0;
  std::int32_t failed = 0;
  std::string firstFailed;
  for (std::int32_t i = 1; i <= count; ++i) {
    const CBitMap* frame = Frames->Find(i);
    if (frame == nullptr) continue;
    const std::string name = base + ZeroPad(i, 3) + extension;
    if (WriteImageFile(name, *frame)) {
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
