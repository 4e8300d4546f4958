// The file and frame commands; their controls are laid out and bound in kesmar.cpp.
#include <algorithm>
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
#include "platform/settings.h"
#include "editor/external_edit.h"
#include "texture/cursor_files.h"
#include "texture/image_files.h"
#include "texture/texture.h"
#include "toolkit/messages.h"

namespace kesmar {

namespace {
constexpr char kFrameExported[] = "Кадр экспортирован!";
constexpr char kFrameNotExported[] = "Не удалось экспортировать кадр в файл:\n";
constexpr char kSomeNotExported[] = "Не удалось записать кадров: ";
constexpr char kFirstNotExported[] = ", первый из них:\n";
constexpr char kEditHint[] =
    "После редактирования в пэйнте, сохраните кадр (Ctrl+S) и удалите старый, внеся после него "
    "новый!\n\nНу лень мне писать встроенный редактор %)\n"
    "Кадр заменится сам, когда файл будет сохранён.";
// Said instead of the hint when no paint program could be started.
constexpr char kNoPaintProgram[] = "Не удалось запустить программу рисования: ";
constexpr char kFrameWrittenTo[] = "\nКадр записан в файл:\n";
constexpr char kOpenItYourself[] = "\nОткройте его сами: кадр заменится, когда файл будет сохранён.";
// Said when the frame could not be written for the paint program, which is then not started.
constexpr char kFrameNotHandedOut[] = "Не удалось записать кадр для редактирования в файл:\n";
constexpr char kNoPrivateFolder[] = "Не удалось создать личную папку для файлов редактирования.";
// Said before the rest when the chosen paint program has gone and the default one is used.
constexpr char kChosenProgramGone[] = "Выбранная программа рисования не найдена: ";
constexpr char kDefaultProgramUsed[] = "\nВместо неё запускается: ";
// The paint program's choice.
constexpr char kPaintProgramQuestion[] = "В какой программе открывать кадр по «Редактровать кадр»?";
constexpr char kDesktopOpenerNote[] = " (программа рабочего стола)";
constexpr char kOtherProgram[] = "Другая программа…";
constexpr char kNotAProgram[] = "Это не программа, которую можно запустить:\n";
}  // namespace

namespace {
constexpr char kNotInserted[] = "Не вставлены файлы (кадр - это рисунок размером 32x32: битмап 24 бита, PNG и другие):";
constexpr char kUnreadable[] = "не читается как рисунок";

std::string ReplaceQuestion(const std::string& file) { return "Файл «" + file + "» уже существует.\nЗаменить его?"; }
}  // namespace

void TKesmar::mnuOpenClick(TComponent*) {
  if (!MayDiscardChanges()) return;
  OpenDialog->Filter = textureFilter_ + kCursorOpenFilter;
  OpenDialog->FileName = cursor_.Name() + ".mmp";
  OpenDialog->InitialDir = textureFolder_;
  OpenDialog->Options &= ~ofAllowMultiSelect;
  if (!OpenDialog->Execute()) return;
  OpenTexture(OpenDialog->FileName);
}

bool TKesmar::OpenTexture(const std::string& path) {
  if (DesktopCursorKindOf(path) != CursorKind::None) return OpenDesktopCursor(path);
  EditorConversionProgress progress(*this);
  // The frames are cut while the file is read: the strip is never held whole.
  FramesOutcome loaded = LoadFrames(path, progress.Setup(exeDir_));
  if (!loaded.Reason.empty()) MessageBox(loaded.Reason);
  if (!loaded.Decoded) {
    // The file's cause, or which converter failed and how, on a line of its own.
    MessageBox(loaded.ConverterFailure.empty() ? std::string(kMsgLoadFailed)
                                               : kMsgLoadFailed + ("\n" + loaded.ConverterFailure));
    return false;
  }
  // The reader's cause, when it has one, on a line of its own after the file's name.
  const std::string cause = loaded.Read || loaded.Detail.empty() ? "" : "\n" + path + ": " + loaded.Detail;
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
  edits_->ForgetAll();  // the new frames' ids start over
  // The name as the edit can hold it, so that showing it changes nothing.
  cursor_.Load(std::move(frames), CurName->Fitted(PathWithoutExtension(FileNamePart(path))));
  if (loaded.LeftoverRows > 0) {
    MessageBox(LeftoverRowsText(height, loaded.LeftoverRows));
  }
  if (loaded.Transparent) {
    MessageBox("В текстуре есть прозрачность: при сохранении она будет записана непрозрачной.");
  }
  SetCurrentFile(path);
  RememberTexture(path);
  return true;
}

void TKesmar::btnLeftClick(TComponent*) { cursor_.MoveLeft(); }

void TKesmar::btnRightClick(TComponent*) { cursor_.MoveRight(); }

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
    if (DesktopCursorKindOf(file) != CursorKind::None) {
      // Every frame of a desktop cursor goes in; a refusal has been told.
      if (auto frames = ImportCursorFrames(file))
        for (auto& frame : *frames) images.push_back(std::move(frame));
      continue;
    }
    // Each frame of an animation is a frame.
    for (ReadOutcome& read : ReadFramePictures(file)) {
      std::unique_ptr<CBitMap> image = std::move(read.Image);
      if (!image->HasPixels()) {
        if (files.size() == 1 && !read.Reason.empty()) {
          MessageBox(read.Reason);
          return;
        }
        skipped += "\n" + file + ": " + kUnreadable;
      } else if (image->Width() != kFrameSize || image->Height() != kFrameSize) {
        skipped += "\n" + file + ": " + std::to_string(image->Width()) + "x" + std::to_string(image->Height());
      } else {
        edits_->BroughtBack(file);  // a handed-out file inserted by hand
        images.push_back(std::move(image));
      }
    }
  }
  if (!images.empty()) cursor_.InsertAfterCurrent(std::move(images));
  if (!skipped.empty()) MessageBox(kNotInserted + skipped);
}

void TKesmar::btnDelClick(TComponent*) {
  // The status is written anew even when there was nothing to delete, as it always was.
  if (!cursor_.DeleteCurrent()) RefreshBand();
}

void TKesmar::mnuSaveClick(TComponent*) { SaveCursor(); }
void TKesmar::mnuSaveAsClick(TComponent*) { SaveCursorAs(); }

bool TKesmar::SaveCursor() {
  if (currentFile_.empty()) return SaveCursorAs();
  if (cursor_.Frames().Count() <= 0) {
    MessageBox(kNothingToSave);
    return false;
  }
  return SaveCursorTo(currentFile_, false);
}

bool TKesmar::SaveCursorAs() {
  SaveDialog->Filter = textureFilter_;
  // The cursor's name in the current file's format; a cursor from nowhere is offered the game's.
  const std::string current = FileNamePart(currentFile_);
  const std::string extension = currentFile_.empty() ? ".mmp" : current.substr(PathWithoutExtension(current).size());
  SaveDialog->FileName = cursor_.Name() + extension;
  SaveDialog->InitialDir = currentFile_.empty() ? textureFolder_ : DirectoryPart(currentFile_);
  if (cursor_.Frames().Count() <= 0) {
    MessageBox(kNothingToSave);
    return false;
  }
  if (!SaveDialog->Execute()) return false;
  return SaveCursorTo(SaveDialog->FileName, true);
}

bool TKesmar::SaveCursorTo(const std::string& chosen, bool asked) {
  EditorConversionProgress progress(*this);
  const ConverterSetup setup = progress.Setup(exeDir_);
  const std::string refusal = SaveRefusal(chosen, cursor_.Frames().Count(), setup);
  if (!refusal.empty()) {
    MessageBox(refusal);
    return false;
  }
  // The dialog asked about the name typed; the file really replaced may differ in its case.
  const std::string written = FileWrittenBySave(chosen);
  if (asked && written != chosen && IsFile(written) && AskQuestion(ReplaceQuestion(written), false) != TAnswer::Yes) {
    return false;
  }
  const std::unique_ptr<CBitMap> strip = AssembleStrip(cursor_.Frames());
  // What the file will hold, whatever a nested loop might let happen before the save ends.
  const HistoryPoint state = cursor_.SavePoint();
  const SaveOutcome saved = SaveTexture(chosen, *strip, setup);
  if (!saved.Text().empty()) MessageBox(saved.Text());
  if (saved.Saved) {
    SetCurrentFile(saved.File);
    cursor_.MarkSaved(state);
    RememberTexture(saved.File);
  }
  return saved.Saved;
}

void TKesmar::SetCurrentFile(const std::string& path) {
  // A name whose extension Save would write elsewhere (another case) or not at all is no
  // file to write again without asking.
  currentFile_ = TargetKindOf(path) != TextureKind::Unknown && FileWrittenBySave(path) == path ? path : std::string();
  ShowModelState();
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

void TKesmar::mnuSelectAllClick(TComponent*) { cursor_.SelectAll(); }
void TKesmar::mnuDuplicateClick(TComponent*) { cursor_.DuplicateSelection(); }
void TKesmar::mnuReverseClick(TComponent*) { cursor_.ReverseSelection(); }

void TKesmar::mnuAddEmptyClick(TComponent*) {
  std::vector<std::unique_ptr<CBitMap>> empty;
  empty.push_back(std::make_unique<CBitMap>(kFrameSize, kFrameSize, PixelColor{}));
  InsertFrames(cursor_.Position(), std::move(empty));
}

bool TKesmar::MayReplaceTempFrame(const std::string& path) {
  if (!edits_->ChangedUnseen(path)) return true;
  return AskQuestion("Кадр в файле «" + path +
                         "» изменён после передачи в редактор и ещё не вставлен обратно.\n"
                         "Заменить его текущим кадром?",
                     false) == TAnswer::Yes;
}

void TKesmar::mnuEditClick(TComponent*) {
  const CBitMap* frame = cursor_.Current();
  if (frame == nullptr) return;
  const FrameId id = cursor_.Frames().IdAt(cursor_.Position());
  const std::string name = edits_->NameFor(id);
  if (!MayReplaceTempFrame(edits_->PathNamed(name))) return;
  // A folder of the user's own: another user cannot plant a link where the frame is written.
  const std::string folder = edits_->Folder();
  if (folder.empty()) {
    MessageBox(kNoPrivateFolder);
    return;
  }
  const std::string temp = folder + name;
  if (frame->HasPixels()) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(*frame);
    WriteOutcome written = edits_->HandOut(temp, id, bytes, false);
    if (written.Existed) {
      // Not one handed out by us: the user's own, or left by a run that was killed.
      if (AskQuestion(ReplaceQuestion(temp), false) != TAnswer::Yes) return;
      written = edits_->HandOut(temp, id, bytes, true);
    }
    if (!written) {
      MessageBox(kFrameNotHandedOut + temp + "\n" + written.Reason);
      return;
    }
  }
  // Not waited for: the file is watched, and its frame replaced whenever it is saved.
  const std::string chosen = settings_->Text(setting::kPaintProgram);
  const PaintProgramUse use = PaintProgramFor(chosen);
  const std::string& program = use.Program;
  // The chosen program's absence is said with whatever follows, never passed over.
  const std::string gone = use.ChosenGone ? kChosenProgramGone + chosen + kDefaultProgramUsed + program + "\n\n" : "";
  if (!StartDetached(program, {temp}, WindowMode::Minimised)) {
    MessageBox(gone + kNoPaintProgram + program + kFrameWrittenTo + temp + kOpenItYourself);
    return;
  }
  MessageBox(gone + kEditHint);
}

void TKesmar::mnuPaintProgramClick(TComponent*) {
  std::vector<std::string> programs = FoundPaintPrograms();
  const std::string opener = FindProgram(kDesktopOpener);
  const std::string chosen = settings_->Text(setting::kPaintProgram);
  const PaintProgramUse use = PaintProgramFor(chosen);
  // A program file chosen before is offered with the found ones.
  if (!chosen.empty() && !use.ChosenGone &&
      std::find(programs.begin(), programs.end(), use.Program) == programs.end()) {
    programs.push_back(use.Program);
  }
  PaintProgramDialog->Text = kPaintProgramQuestion;
  PaintProgramDialog->Choices.clear();
  for (const std::string& program : programs) {
    PaintProgramDialog->Choices.push_back(program == opener ? program + kDesktopOpenerNote : program);
  }
  PaintProgramDialog->Choices.push_back(kOtherProgram);
  const auto current = std::find(programs.begin(), programs.end(), use.Program);
  PaintProgramDialog->Choice = static_cast<int>(current - programs.begin());
  PaintProgramDialog->NumberCaption.clear();
  if (!PaintProgramDialog->Execute()) return;
  const int choice = PaintProgramDialog->Choice;
  if (choice >= 0 && choice < static_cast<int>(programs.size())) {
    settings_->SetText(setting::kPaintProgram, programs[choice]);
    return;
  }
  if (choice != static_cast<int>(programs.size())) return;
  OpenProgram->Options &= ~ofAllowMultiSelect;
  OpenProgram->FileName = use.Program;
  OpenProgram->InitialDir = DirectoryPart(use.Program);
  if (!OpenProgram->Execute()) return;
  if (!IsProgramFile(OpenProgram->FileName)) {
    MessageBox(kNotAProgram + OpenProgram->FileName);
    return;
  }
  settings_->SetText(setting::kPaintProgram, OpenProgram->FileName);
}

void TKesmar::mnuExportAllClick(TComponent*) { ExportFrames(1, cursor_.Frames().Count()); }

void TKesmar::mnuExportRangeClick(TComponent*) {
  const FrameRange range = cursor_.Selection();
  ExportFrames(range.First, range.Last);
}

void TKesmar::ExportFrames(std::int32_t first, std::int32_t last) {
  const CFrames& frames = cursor_.Frames();
  const std::int32_t count = first >= 1 ? last - first + 1 : 0;
  SaveDialog->Filter = "Битмапы 32x32 - " + std::to_string(count) + " штук|*.bmp";
  SaveDialog->FileName = cursor_.Name() + ".bmp";
  SaveDialog->InitialDir = frameFolder_;
  if (count <= 0) return;
  if (!SaveDialog->Execute()) return;
  const std::string& chosen = SaveDialog->FileName;
  RememberFrameFolder(chosen);
  const std::string base = DirectoryPart(chosen) + PathWithoutExtension(FileNamePart(chosen));
  const std::string extension = PictureKindOf(chosen) == PictureKind::Png ? ".png" : ".bmp";
  // As many digits as the last number needs, at least three, so that the names sort.
  const int digits = std::max<int>(3, static_cast<int>(std::to_string(count).size()));
  std::int32_t existing = 0;
  std::string firstExisting;
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::string name = base + ZeroPad(i, digits) + extension;
    if (IsFile(name) && existing++ == 0) firstExisting = name;
  }
  if (existing > 0 && AskQuestion("Уже есть файлов с этими именами: " + std::to_string(existing) +
                                      ", первый из них:\n" + firstExisting + "\nЗаменить их?",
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
      const CBitMap* frame = frames.Find(first - 1 + i);
      if (frame == nullptr) continue;
      names.push_back(base + ZeroPad(i, digits) + extension);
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
      const CBitMap* frame = frames.Find(first - 1 + i);
      if (frame == nullptr) continue;
      const std::string name = base + ZeroPad(i, digits) + extension;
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
    text += "\n" + (kSomeNotExported + std::to_string(failed)) + kFirstNotExported + firstFailed +
            WhyNotWritten(firstFailure);
  MessageBox(text);
}

}  // namespace kesmar
