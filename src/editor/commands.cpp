// The file and frame commands; their controls are laid out and bound in kesmar.cpp.
#include <memory>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/text.h"
#include "editor/conversion_progress.h"
#include "editor/kesmar.h"
#include "editor/paint_program.h"
#include "frames/strip.h"
#include "image/bmp_codec.h"
#include "platform/files.h"
#include "platform/process.h"
#include "editor/external_edit.h"
#include "texture/image_files.h"
#include "texture/texture.h"
#include "toolkit/messages.h"

namespace kesmar {

namespace {
constexpr char kFrameExported[] = "Кадр экспортирован!";
constexpr char kFrameNotExported[] = "Не удалось экспортировать кадр в файл:\r\n";
constexpr char kSomeNotExported[] = "Не удалось записать кадров: ";
constexpr char kFirstNotExported[] = ", первый из них:\r\n";
constexpr char kEditHint[] =
    "После редактирования в пэйнте, сохраните кадр (Ctrl+S) и удалите старый, внеся после него "
    "новый!\r\n\r\nНу лень мне писать встроенный редактор %)\r\n"
    "Кадр заменится сам, когда файл будет сохранён.";
// Said instead of the hint when no paint program could be started.
constexpr char kNoPaintProgram[] = "Не удалось запустить программу рисования: ";
constexpr char kFrameWrittenTo[] = "\r\nКадр записан в файл:\r\n";
constexpr char kOpenItYourself[] = "\r\nОткройте его сами: кадр заменится, когда файл будет сохранён.";
}  // namespace

namespace {
constexpr char kNotInserted[] = "Не вставлены файлы (кадр - это рисунок размером 32x32: битмап 24 бита, PNG и другие):";
constexpr char kUnreadable[] = "не читается как рисунок";

std::string ReplaceQuestion(const std::string& file) { return "Файл «" + file + "» уже существует.\r\nЗаменить его?"; }
}  // namespace

void TKesmar::mnuOpenClick(TComponent*) {
  if (!MayDiscardChanges()) return;
  OpenDialog->Filter = textureFilter_;
  OpenDialog->FileName = cursor_.Name() + ".mmp";
  OpenDialog->InitialDir = textureFolder_;
  OpenDialog->Options &= ~ofAllowMultiSelect;
  if (!OpenDialog->Execute()) return;
  OpenTexture(OpenDialog->FileName);
}

bool TKesmar::OpenTexture(const std::string& path) {
  EditorConversionProgress progress(*this);
  // The frames are cut while the file is read: the strip is never held whole.
  FramesOutcome loaded = LoadFrames(path, progress.Setup(exeDir_));
  if (!loaded.Reason.empty()) MessageBox(loaded.Reason);
  if (!loaded.Decoded) {
    // The file's cause, or which converter failed and how, on a line of its own.
    MessageBox(loaded.ConverterFailure.empty() ? std::string(kMsgLoadFailed)
                                               : kMsgLoadFailed + ("\r\n" + loaded.ConverterFailure));
    return false;
  }
  // The reader's cause, when it has one, on a line of its own after the file's name.
  const std::string cause = loaded.Read || loaded.Detail.empty() ? "" : "\r\n" + path + ": " + loaded.Detail;
  if (loaded.Width != kFrameSize) {
    MessageBox(kMsgWrongWidth + cause);
    return false;
  }
  // A file the reader refused changes nothing (its header's size says nothing of its pixels).
  if (!loaded.Read) {
    MessageBox(kMsgLoadFailed + cause);
    return false;
  }
  const std::int32_t height = loaded.Height;
  CFrames frames;
  frames.Append(std::move(loaded.Frames));
  {
    const CommandScope command(*this);
    edits_->ForgetAll();  // the new frames' ids start over
    // The name as the edit can hold it, so that showing it changes nothing.
    cursor_.Load(std::move(frames), CurName->Fitted(PathWithoutExtension(FileNamePart(path))));
    RefreshBand();
  }
  if (loaded.LeftoverRows > 0) {
    MessageBox(LeftoverRowsText(height, loaded.LeftoverRows));
  }
  if (loaded.Transparent) {
    MessageBox("В текстуре есть прозрачность: при сохранении она будет записана непрозрачной.");
  }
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
  OpenFrame->InitialDir = frameFolder_;
  if (!OpenFrame->Execute()) return;
  // A copy: a file's handling must not be able to change the list being walked.
  const std::vector<std::string> files = OpenFrame->Files;
  if (!files.empty()) RememberFrameFolder(files.front());
  // Only readable 32 x 32 bitmaps go in, all of one choice in one step; what is left out is
  // told once at the end (a single refused file by the reader's own message).
  std::vector<std::unique_ptr<CBitMap>> images;
  std::string skipped;
  for (const std::string& file : files) {
    // Each frame of an animation is a frame.
    for (ReadOutcome& read : ReadFramePictures(file)) {
      std::unique_ptr<CBitMap> image = std::move(read.Image);
      if (!image->HasPixels()) {
        if (files.size() == 1 && !read.Reason.empty()) {
          MessageBox(read.Reason);
          return;
        }
        skipped += "\r\n" + file + ": " + kUnreadable;
      } else if (image->Width() != kFrameSize || image->Height() != kFrameSize) {
        skipped += "\r\n" + file + ": " + std::to_string(image->Width()) + "x" + std::to_string(image->Height());
      } else {
        edits_->BroughtBack(file);  // a handed-out file inserted by hand
        images.push_back(std::move(image));
      }
    }
  }
  if (!images.empty()) {
    const CommandScope command(*this);
    cursor_.InsertAfterCurrent(std::move(images));
    RefreshBand();
  }
  if (!skipped.empty()) MessageBox(kNotInserted + skipped);
}

void TKesmar::btnDelClick(TComponent*) {
  const CommandScope command(*this);
  cursor_.DeleteCurrent();
  RefreshBand();
}

void TKesmar::mnuSaveClick(TComponent*) { SaveCursor(); }

bool TKesmar::SaveCursor() {
  SaveDialog->Filter = textureFilter_;
  SaveDialog->FileName = cursor_.Name() + ".mmp";
  SaveDialog->InitialDir = textureFolder_;
  if (cursor_.Frames().Count() <= 0) {
    MessageBox(kNothingToSave);
    return false;
  }
  if (!SaveDialog->Execute()) return false;
  const std::string chosen = SaveDialog->FileName;
  EditorConversionProgress progress(*this);
  const ConverterSetup setup = progress.Setup(exeDir_);
  const std::string refusal = SaveRefusal(chosen, cursor_.Frames().Count(), setup);
  if (!refusal.empty()) {
    MessageBox(refusal);
    return false;
  }
  // The dialog asked about the name typed; the file really replaced may differ in its case.
  const std::string written = FileWrittenBySave(chosen);
  if (written != chosen && IsFile(written) && AskQuestion(ReplaceQuestion(written), false) != TAnswer::Yes) {
    return false;
  }
  const std::unique_ptr<CBitMap> strip = AssembleStrip(cursor_.Frames());
  const SaveOutcome saved = SaveTexture(chosen, *strip, setup);
  if (!saved.Text().empty()) MessageBox(saved.Text());
  if (saved.Saved) {
    cursor_.MarkSaved();
    RememberTexture(saved.File);
  }
  return saved.Saved;
}

void TKesmar::btnExportClick(TComponent*) {
  SaveDialog->Filter = kFrameFilter;
  SaveDialog->FileName = cursor_.Name() + ZeroPad(cursor_.Position(), 3) + ".bmp";
  SaveDialog->InitialDir = frameFolder_;
  if (cursor_.Frames().Count() <= 0) return;
  if (!SaveDialog->Execute()) return;
  RememberFrameFolder(SaveDialog->FileName);
  const CBitMap* frame = cursor_.Current();
  if (frame == nullptr) return;
  const std::string& name = SaveDialog->FileName;
  const WriteOutcome written = WriteImageFile(name, *frame);
  MessageBox(written ? std::string(kFrameExported) : kFrameNotExported + name + WhyNotWritten(written));
}

bool TKesmar::MayReplaceTempFrame(const std::string& path) {
  if (!edits_->ChangedUnseen(path)) return true;
  return AskQuestion("Кадр в файле «" + path +
                         "» изменён после передачи в редактор и ещё не вставлен обратно.\r\n"
                         "Заменить его текущим кадром?",
                     false) == TAnswer::Yes;
}

void TKesmar::mnuEditClick(TComponent*) {
  const CBitMap* frame = cursor_.Current();
  if (frame == nullptr) return;
  const FrameId id = cursor_.Frames().IdAt(cursor_.Position());
  const std::string name = edits_->NameFor(id);
  if (!MayReplaceTempFrame(edits_->PathNamed(name))) return;
  const std::string temp = WriteTempFrame(*frame, exeDir_, name);
  // Not waited for: the file is watched, and its frame replaced whenever it is saved.
  if (frame->HasPixels()) edits_->Watch(temp, id);
  const std::string program = PaintProgram();
  if (!StartDetached(program, {temp}, WindowMode::Minimised)) {
    MessageBox(kNoPaintProgram + program + kFrameWrittenTo + temp + kOpenItYourself);
    return;
  }
  MessageBox(kEditHint);
}

void TKesmar::mnuExportAllClick(TComponent*) {
  const CFrames& frames = cursor_.Frames();
  const std::int32_t count = frames.Count();
  SaveDialog->Filter = "Битмапы 32x32 - " + std::to_string(count) + " штук|*.bmp";
  SaveDialog->FileName = cursor_.Name() + ".bmp";
  SaveDialog->InitialDir = frameFolder_;
  if (count <= 0) return;
  if (!SaveDialog->Execute()) return;
  const std::string& chosen = SaveDialog->FileName;
  RememberFrameFolder(chosen);
  const std::string base = DirectoryPart(chosen) + PathWithoutExtension(FileNamePart(chosen));
  const std::string extension = PictureKindOf(chosen) == PictureKind::Png ? ".png" : ".bmp";
  std::int32_t existing = 0;
  std::string firstExisting;
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::string name = base + ZeroPad(i, 3) + extension;
    if (IsFile(name) && existing++ == 0) firstExisting = name;
  }
  if (existing > 0 && AskQuestion("Уже есть файлов с этими именами: " + std::to_string(existing) +
                                      ", первый из них:\r\n" + firstExisting + "\r\nЗаменить их?",
                                  false) != TAnswer::Yes) {
    return;
  }

  std::int32_t written = 0;
  std::int32_t failed = 0;
  std::string firstFailed;
  WriteOutcome firstFailure;
  if (extension == ".bmp") {
    // Bitmaps in one batch, flushed once instead of twice each; a file that fails is counted
    // and the batch goes on with the ones after it.
    std::vector<std::string> names;
    std::vector<const CBitMap*> images;
    for (std::int32_t i = 1; i <= count; ++i) {
      const CBitMap* frame = frames.Find(i);
      if (frame == nullptr) continue;
      names.push_back(base + ZeroPad(i, 3) + extension);
      images.push_back(frame);
    }
    while (!names.empty()) {
      const BatchOutcome batch = SaveBmpFiles(names, images);
      written += static_cast<std::int32_t>(batch.Written);
      if (batch.Failure) break;
      if (failed++ == 0) {
        firstFailed = names[batch.FailedAt];
        firstFailure = batch.Failure;
      }
      names.erase(names.begin() + static_cast<std::ptrdiff_t>(batch.FailedAt));
      images.erase(images.begin() + static_cast<std::ptrdiff_t>(batch.FailedAt));
      names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(batch.Written));
      images.erase(images.begin(), images.begin() + static_cast<std::ptrdiff_t>(batch.Written));
    }
  } else {
    for (std::int32_t i = 1; i <= count; ++i) {
      const CBitMap* frame = frames.Find(i);
      if (frame == nullptr) continue;
      const std::string name = base + ZeroPad(i, 3) + extension;
      if (const WriteOutcome one = WriteImageFile(name, *frame)) {
        ++written;
      } else if (failed++ == 0) {
        firstFailed = name;
        firstFailure = one;
      }
    }
  }
  std::string text = "Экспортировано " + std::to_string(written) + " кадров %)";
  if (failed > 0)
    text += "\r\n" + (kSomeNotExported + std::to_string(failed)) + kFirstNotExported + firstFailed +
            WhyNotWritten(firstFailure);
  MessageBox(text);
}

}  // namespace kesmar
