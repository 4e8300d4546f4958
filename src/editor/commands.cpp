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
  OpenDialog->Filter = textureFilter_;
  OpenDialog->FileName = cursor_.Name() + ".mmp";
  OpenDialog->InitialDir = textureFolder_;
  OpenDialog->Options &= ~ofAllowMultiSelect;
  if (!OpenDialog->Execute()) return;
  OpenTextureFile(OpenDialog->FileName);
}

bool TKesmar::OpenTextureFile(const std::string& path) {
  EditorConversionProgress progress(*this);
  LoadOutcome loaded = LoadTexture(path, progress.Setup(exeDir_));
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
  CFrames frames;
  SliceStrip(frames, *image);
  image.reset();
  const CommandScope command(*this);
  edits_->ForgetAll();  // the new frames' ids start over
  // The name as the edit can hold it, so that showing it changes nothing.
  cursor_.Load(std::move(frames), CurName->Fitted(PathWithoutExtension(FileNamePart(path))));
  RefreshBand();
  RememberTexture(path);
  return true;
}

void TKesmar::btnLeftClick(TComponent*) {
  const CommandScope command(*this);
  cursor_.MoveLeft();
}

void TKesmar::btnRightClick(TComponent*) {
  const CommandScope command(*this);
  cursor_.MoveRight();
}

void TKesmar::btnAddClick(TComponent*) {
  OpenFrame->Filter = kFrameFilter;
  if (!OpenFrame->Execute()) return;
  // A copy: a file's handling must not be able to change the list being walked.
  const std::vector<std::string> files = OpenFrame->Files;
  // Only 32 x 32 pictures go in, all of one choice in one step.
  std::vector<std::unique_ptr<CBitMap>> images;
  for (const std::string& file : files) {
    std::unique_ptr<CBitMap> image = ReadFrameFile(file);
    if (image && image->Width() == kFrameSize && image->Height() == kFrameSize) images.push_back(std::move(image));
  }
  if (images.empty()) return;
  const CommandScope command(*this);
  cursor_.InsertAfterCurrent(std::move(images));
  RefreshBand();
}

void TKesmar::btnDelClick(TComponent*) {
  const CommandScope command(*this);
  cursor_.DeleteCurrent();
  RefreshBand();
}

void TKesmar::mnuSaveClick(TComponent*) {
  SaveDialog->Filter = textureFilter_;
  SaveDialog->FileName = cursor_.Name() + ".mmp";
  SaveDialog->InitialDir = textureFolder_;
  if (cursor_.Frames().Count() <= 0) {
    MessageBox(kNothingToSave);
    return;
  }
  if (!SaveDialog->Execute()) return;
  const std::unique_ptr<CBitMap> strip = AssembleStrip(cursor_.Frames());
  EditorConversionProgress progress(*this);
  const SaveOutcome saved = SaveTexture(SaveDialog->FileName, *strip, progress.Setup(exeDir_));
  if (!saved.Text().empty()) MessageBox(saved.Text());
  if (saved.Saved) RememberTexture(saved.File);
}

void TKesmar::btnExportClick(TComponent*) {
  SaveDialog->Filter = kFrameFilter;
  SaveDialog->FileName = cursor_.Name() + ZeroPad(cursor_.Position(), 3) + ".bmp";
  if (cursor_.Frames().Count() <= 0) return;
  if (!SaveDialog->Execute()) return;
  const CBitMap* frame = cursor_.Current();
  if (frame == nullptr) return;
  const std::string& name = SaveDialog->FileName;
  MessageBox(WriteImageFile(name, *frame) ? std::string(kFrameExported) : kFrameNotExported + name);
}

void TKesmar::mnuEditClick(TComponent*) {
  const CBitMap* frame = cursor_.Current();
  if (frame == nullptr) return;
  const FrameId id = cursor_.Frames().IdAt(cursor_.Position());
  const std::string temp = WriteTempFrame(*frame, exeDir_, edits_->NameFor(id));
  // Not waited for: the file is watched, and its frame replaced whenever it is saved.
  if (frame->HasPixels()) edits_->Watch(temp, id);
  StartDetached(PaintProgram(), {temp}, WindowMode::Minimised);
  MessageBox(kEditHint);
}

void TKesmar::mnuExportAllClick(TComponent*) {
  const CFrames& frames = cursor_.Frames();
  const std::int32_t count = frames.Count();
  SaveDialog->Filter = "Битмапы 32x32 - " + std::to_string(count) + " штук|*.bmp";
  SaveDialog->FileName = cursor_.Name() + ".bmp";
  if (count <= 0) return;
  if (!SaveDialog->Execute()) return;
  const std::string& chosen = SaveDialog->FileName;
  const std::string base = DirectoryPart(chosen) + PathWithoutExtension(FileNamePart(chosen));
  const std::string extension = PictureKindOf(chosen) == PictureKind::Png ? ".png" : ".bmp";

  std::int32_t written = 0;
  std::int32_t failed = 0;
  std::string firstFailed;
  for (std::int32_t i = 1; i <= count; ++i) {
    const CBitMap* frame = frames.Find(i);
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
