// Desktop cursors in the window: Open, insert and drops take .ani, .cur, .ico and X cursor
// files through the import dialog; «Экспорт курсора…» writes the frames as one.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QColor>

#include "common/paths.h"
#include "common/text.h"
#include "editor/external_edit.h"
#include "editor/kesmar.h"
#include "frames/strip.h"
#include "image/cursor_image.h"
#include "texture/cursor_files.h"
#include "toolkit/messages.h"

namespace kesmar {

namespace {
constexpr char kCursorWritten[] = "Курсор записан:\n";
constexpr char kCursorNotWritten[] = "Не удалось записать курсор:\n";
constexpr char kCursorName[] = "Имя курсора должно кончаться на .ani или .cur; у X cursor расширения нет: ";

std::string Joined(const std::vector<std::int32_t>& sizes) {
  std::string text;
  for (const std::int32_t s : sizes) text += (text.empty() ? "" : ", ") + std::to_string(s);
  return text;
}
}  // namespace

std::optional<std::vector<std::unique_ptr<CBitMap>>> TKesmar::ImportCursorFrames(const std::string& path,
                                                                                 CHotSpot* hotSpot) {
  const CursorReadOutcome read = ReadDesktopCursor(path);
  if (!read.Cursor) {
    MessageBox(read.Reason);
    return std::nullopt;
  }
  const DesktopCursor& cursor = *read.Cursor;
  const std::vector<std::int32_t> sizes = CursorSizes(cursor);
  const std::int32_t size = PickCursorSize(sizes);
  CursorImportOptions options;
  options.FramesPerSecond = AnimationSpeed();
  // Keeping durations differs from one frame a step only where some step lasts other than one frame.
  bool timed = false;
  for (const CursorStep& step : cursor.Steps)
    timed = timed || std::max(1.0, std::round(step.Seconds * options.FramesPerSecond)) != 1;
  const bool scaled = size != kFrameSize;
  if (scaled || timed) {
    CursorDialog->Title = "Импорт курсора";
    CursorDialog->Text = "Курсор " + FileNamePart(path) + ": размеры " + Joined(sizes) + ", шагов анимации " +
                         std::to_string(cursor.Steps.size()) + "." +
                         (scaled ? "\nРазмер " + std::to_string(size) + " будет сжат до 32x32." : std::string());
    const std::string nearest = "ближайший пиксель", smooth = "среднее по площади";
    const std::string each = "кадр на шаг",
                      keep = "шаги с их длительностью при " + std::to_string(AnimationSpeed()) + " кадрах в секунду";
    CursorDialog->Choices.clear();
    for (const std::string& timing : timed ? std::vector{each, keep} : std::vector{each}) {
      if (scaled) {
        CursorDialog->Choices.push_back("Сжатие: " + nearest + "; " + timing);
        CursorDialog->Choices.push_back("Сжатие: " + smooth + "; " + timing);
      } else {
        CursorDialog->Choices.push_back(timing);
      }
    }
    CursorDialog->Choice = 0;
    CursorDialog->NumberCaption.clear();
    if (!CursorDialog->Execute()) return std::nullopt;
    const int choice = std::clamp(CursorDialog->Choice, 0, static_cast<int>(CursorDialog->Choices.size()) - 1);
    if (scaled) options.Scale = choice % 2 == 1 ? CursorScale::Smooth : CursorScale::Nearest;
    options.KeepDurations = timed && choice >= (scaled ? 2 : 1);
  }
  ImportedCursor imported = CursorToFrames(cursor, options, path);
  if (imported.Frames.empty()) {
    MessageBox(imported.Reason);
    return std::nullopt;
  }
  if (hotSpot != nullptr) *hotSpot = {imported.HotX, imported.HotY};
  return std::move(imported.Frames);
}

bool TKesmar::OpenDesktopCursor(const std::string& path) {
  CHotSpot hotSpot;
  auto frames = ImportCursorFrames(path, &hotSpot);
  if (!frames) return false;
  CFrames list;
  list.Append(std::move(*frames));
  edits_->ForgetAll();   // the new frames' ids start over
  currentFile_.clear();  // no game texture: Save asks for one
  cursor_.Load(std::move(list), CurName->Fitted(PathWithoutExtension(FileNamePart(path))), hotSpot);
  RememberTexture(path);
  return true;
}

void TKesmar::mnuExportCursorClick(TComponent*) {
  const std::int32_t count = cursor_.Frames().Count();
  if (count <= 0) {
    MessageBox(kNothingToSave);
    return;
  }
  SaveCursorDialog->Filter = kCursorSaveFilter;
  SaveCursorDialog->FileName = cursor_.Name() + ".ani";
  SaveCursorDialog->InitialDir = textureFolder_;
  if (!SaveCursorDialog->Execute()) return;
  const std::string path = SaveCursorDialog->FileName;
  const std::optional<CursorFileKind> named = CursorFileKindOf(path);
  if (!named) {
    MessageBox(kCursorName + path);
    return;
  }
  const CursorFileKind kind = *named;

  // The game's frames have no alpha: one colour may stand for transparency, black unless the
  // user takes none or picks another in the colour dialog.
  const CBitMap* current = cursor_.Frames().Find(std::max(1, cursor_.Position()));
  const std::vector<std::string> transparency = {"Чёрный (#000000)", "Никакой", "Другой цвет"};
  CursorDialog->Title = "Экспорт курсора";
  CursorDialog->Text = "Какой цвет кадров сделать прозрачным?";
  CursorDialog->Choices = transparency;
  if (kind == CursorFileKind::Xcursor) {
    for (const std::string& colour : transparency)
      CursorDialog->Choices.push_back(colour + ", и ещё размер 64x64 (каждый пиксель удвоен)");
  }
  // The ellipsis: the colour is asked for next.
  for (std::size_t i = 2; i < CursorDialog->Choices.size(); i += transparency.size()) CursorDialog->Choices[i] += "…";
  CursorDialog->Choice = 0;
  CursorDialog->NumberCaption.clear();
  if (!CursorDialog->Execute()) return;
  CursorExportOptions options;
  options.FramesPerSecond = AnimationSpeed();
  options.HotX = cursor_.HotSpot().X;
  options.HotY = cursor_.HotSpot().Y;
  const int choice = CursorDialog->Choice;
  const int colour = choice % static_cast<int>(transparency.size());
  if (colour == 1) options.Transparent.reset();
  if (colour == 2) {
    // Offered first: the current frame's top-left pixel, most often its background.
    const PixelColor corner = current->GetPixel(0, current->Height() - 1);
    TransparentDialog->Color = QColor(corner.R, corner.G, corner.B);
    if (!TransparentDialog->Execute()) return;
    const QColor picked = TransparentDialog->Color;
    options.Transparent = PixelColor{static_cast<std::uint8_t>(picked.red()), static_cast<std::uint8_t>(picked.green()),
                                     static_cast<std::uint8_t>(picked.blue())};
  }
  const bool withDouble = choice >= static_cast<int>(transparency.size());

  std::vector<const CBitMap*> frames;
  if (kind == CursorFileKind::Cur) {
    frames.push_back(current);
  } else {
    for (std::int32_t i = 1; i <= count; ++i) frames.push_back(cursor_.Frames().Find(i));
  }
  // The cursor stays as it is: no file, mark or history step changes.
  const WriteOutcome written = WriteDesktopCursor(path, kind, frames, options, withDouble);
  MessageBox((written ? kCursorWritten : kCursorNotWritten) + path +
             (written || written.Reason.empty() ? "" : "\n" + written.Reason));
}

}  // namespace kesmar
