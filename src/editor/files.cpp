// Files in and out: pictures as frames, sprite sheets, drops on the window and the band, the
// band's drag of a frame, recent textures and the frame brought back from the paint program.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "editor/external_edit.h"
#include "platform/settings.h"
#include "editor/kesmar.h"
#include "frames/strip.h"
#include "image/bmp_codec.h"
#include "texture/cursor_files.h"
#include "platform/files.h"
#include "texture/image_files.h"
#include "texture/texture.h"
#include "toolkit/messages.h"

namespace kesmar {

namespace {
constexpr std::int32_t kSlotSize = 32;
constexpr int kDragStart = 4;     // pixels the pointer moves before a press becomes a drag
constexpr int kPagingEdge = 10;   // pixels from the band's end where a drag pages it
constexpr int kPagingStep = 150;  // milliseconds between two pages

constexpr char kNoCells[] = "В листе нет ни одной клетки 32x32: ";
constexpr char kSheetWritten[] = "Лист кадров записан:\n";
constexpr char kSheetNotWritten[] = "Не удалось записать лист кадров:\n";
constexpr char kSkipped[] = "Пропущены файлы - не кадры 32x32 и не текстура:";
constexpr char kMoreTextures[] = "Открыть можно одну текстуру за раз; не открыты:";

std::string Size(const CBitMap& image) { return std::to_string(image.Width()) + "x" + std::to_string(image.Height()); }

std::string WithCount(const char* text, std::int32_t count) {
  return text + std::string(": кадров ") + std::to_string(count);
}

// What a dropped file is: a texture to open, a frame to insert, or neither.
enum class Dropped { Texture, Frame, Unfit };
}  // namespace

void TKesmar::InsertFrames(std::int32_t after, std::vector<std::unique_ptr<CBitMap>> frames) {
  if (frames.empty()) return;
  cursor_.InsertAfter(std::clamp(after, 0, cursor_.Frames().Count()), std::move(frames));
}

// --- Drops

void TKesmar::FormDropFiles(TComponent*, const std::vector<std::string>& files, QPoint) {
  DropFiles(files, std::nullopt);
}

void TKesmar::MainImageDropFiles(TComponent*, const std::vector<std::string>& files, QPoint At) {
  DropFiles(files, std::clamp(At.x(), 0, MainImage->SurfaceWidth() - 1) / kSlotSize);
}

void TKesmar::DropFiles(const std::vector<std::string>& files, std::optional<std::int32_t> slot) {
  if (HeldBack([this, files, slot] { DropFiles(files, slot); })) return;
  std::vector<std::string> textures, skipped;
  std::vector<std::unique_ptr<CBitMap>> frames;
  for (const std::string& file : files) {
    Dropped what = Dropped::Unfit;
    std::vector<std::unique_ptr<CBitMap>> frame;  // an animation's frames, else one
    if (DesktopCursorKindOf(file) != CursorKind::None) {
      // A desktop cursor's frames go in with the frames, in the order dropped; a refusal has been told.
      if (auto imported = ImportCursorFrames(file))
        for (auto& f : *imported) frames.push_back(std::move(f));
      continue;
    }
    const TextureKind kind = DetectTextureKind(file);
    if (kind == TextureKind::Mmp || kind == TextureKind::Dds) {
      what = Dropped::Texture;
    } else if (kind != TextureKind::Missing) {
      // Each frame of an animation is a frame.
      std::vector<ReadOutcome> reads = ReadFramePictures(file);
      const bool allFrames = std::all_of(reads.begin(), reads.end(), [](const ReadOutcome& read) {
        const CBitMap& image = *read.Image;
        return image.HasPixels() && image.Width() == kFrameSize && image.Height() == kFrameSize;
      });
      const CBitMap& first = *reads.front().Image;
      if (allFrames) {
        what = Dropped::Frame;
        for (ReadOutcome& read : reads) frame.push_back(std::move(read.Image));
      } else if (kind == TextureKind::Bmp && first.Width() == kFrameSize && first.Height() > kFrameSize) {
        // A bitmap one frame high is a frame; a taller strip, a texture.
        what = Dropped::Texture;
      }
    }
    if (what == Dropped::Texture) textures.push_back(file);
    if (what == Dropped::Frame) std::move(frame.begin(), frame.end(), std::back_inserter(frames));
    if (what == Dropped::Unfit) skipped.push_back(file);
  }

  std::int32_t after = cursor_.Position();
  if (slot)
    after = static_cast<std::int32_t>(std::clamp<std::int64_t>(FrameInSlot(*slot), 0, cursor_.Frames().Count()));
  if (!textures.empty()) {
    // The texture opens first; frames dropped with it follow its last frame.
    if (!MayDiscardChanges() || !OpenTexture(textures.front())) return;
    after = cursor_.Frames().Count();
  }
  InsertFrames(after, std::move(frames));

  std::string text;
  if (!skipped.empty()) {
    text = kSkipped;
    for (const std::string& file : skipped) text += "\n" + file;
  }
  if (textures.size() > 1) {
    if (!text.empty()) text += "\n";
    text += kMoreTextures;
    for (std::size_t i = 1; i < textures.size(); ++i) text += "\n" + textures[i];
  }
  if (!text.empty()) MessageBox(text);
}

// --- The band's drag of a frame

std::int64_t TKesmar::FrameInSlot(std::int64_t slot) const {
  return std::int64_t{cursor_.Position()} - selectedSlot_ + slot;
}

void TKesmar::BandPress(Qt::MouseButton Button, int X) {
  // The press itself has just made the frame under it current (MainImageMouseDown), or lies
  // in the range, which it may drag.
  drag_ = BandDrag{};
  const std::int32_t from = pressedInRange_ > 0 ? pressedInRange_ : cursor_.Position();
  if (Button != Qt::LeftButton || cursor_.Frames().Find(from) == nullptr) {
    pressedInRange_ = 0;
    return;
  }
  drag_ = BandDrag{true, false, from, X, X};
}

void TKesmar::MainImageMouseMove(TComponent*, Qt::MouseButton, Qt::MouseButtons Buttons, Qt::KeyboardModifiers,
                                 QPoint At) {
  const int X = At.x();
  if (!(Buttons & Qt::LeftButton) || !drag_.Pressed) return;
  drag_.LastX = X;
  if (!drag_.Moving && std::abs(X - drag_.PressX) < kDragStart) return;
  drag_.Moving = true;
  RefreshBand();  // the mark where the frames would land follows the pointer
  const bool nearEnd = X < kPagingEdge || X >= MainImage->SurfaceWidth() - kPagingEdge;
  if (!nearEnd) {
    BandPager->Stop();
  } else if (!BandPager->Active()) {
    BandPager->StartOnce(kPagingStep);
  }
}

void TKesmar::BandPagerTimer(TComponent* Sender) {
  if (HeldBack([this, Sender] { BandPagerTimer(Sender); })) return;
  if (!drag_.Moving) return;
  cursor_.SetPosition(cursor_.Position() + (drag_.LastX < kPagingEdge ? -1 : 1), true);
  BandPager->StartOnce(kPagingStep);
}

void TKesmar::MainImageMouseUp(TComponent*, Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint At) {
  BandPager->Stop();
  const std::int32_t pressedInRange = std::exchange(pressedInRange_, 0);
  if (!drag_.Moving) {
    drag_ = BandDrag{};
    if (pressedInRange > 0) cursor_.SetPosition(pressedInRange);  // a click in the range: that frame alone
    return;
  }
  const std::int32_t n = cursor_.Frames().Count();
  const std::int32_t target = DragTarget(At.x());
  const BandDrag drag = std::exchange(drag_, BandDrag{});
  if (cursor_.HasRange()) {
    if (target != cursor_.Selection().First) {
      cursor_.MoveSelectionTo(target);
    } else {
      RefreshBand();  // the mark goes
    }
    return;
  }
  const std::int32_t slot = std::clamp(At.x(), 0, MainImage->SurfaceWidth() - 1) / kSlotSize;
  const auto to = static_cast<std::int32_t>(std::clamp<std::int64_t>(FrameInSlot(slot), 1, n));
  if (drag.From < 1 || drag.From > n) return;
  if (to != drag.From) {
    cursor_.MoveFrame(drag.From, to);
  } else {
    cursor_.SetPosition(to);
  }
}

// --- Sprite sheets

void TKesmar::mnuImportSheetClick(TComponent*) {
  OpenSheet->Filter = kSheetOpenFilter;
  OpenSheet->InitialDir = textureFolder_;
  if (!OpenSheet->Execute()) return;
  const std::string path = OpenSheet->FileName;
  ImageFileRead read = ReadImageFile(path);
  if (!read.Image) {
    MessageBox(read.Reason);
    return;
  }
  const CBitMap& sheet = *read.Image;
  const std::int32_t w = sheet.Width(), h = sheet.Height();
  const std::int32_t grid = SheetFrameCount(w, h, SheetLayout::Grid);
  if (grid == 0) {
    MessageBox(kNoCells + path + " (" + Size(sheet) + ")");
    return;
  }
  SheetDialog->Title = "Импорт листа кадров";
  SheetDialog->Text = "Лист " + FileNamePart(path) + ", " + Size(sheet) + " пикселей.\nКак в нём лежат кадры 32x32?";
  SheetDialog->Choices = {
      WithCount("Вертикальная полоса, сверху вниз", SheetFrameCount(w, h, SheetLayout::Vertical)),
      WithCount("Горизонтальная полоса, слева направо", SheetFrameCount(w, h, SheetLayout::Horizontal)),
      WithCount("Сетка, по строкам", grid)};
  SheetDialog->Choice = static_cast<int>(GuessSheetLayout(w, h));
  SheetDialog->NumberCaption = "Взять кадров, не больше:";
  SheetDialog->NumberMin = 1;
  SheetDialog->NumberMax = grid;
  SheetDialog->Number = grid;
  if (!SheetDialog->Execute()) return;
  const auto layout = static_cast<SheetLayout>(std::clamp(SheetDialog->Choice, 0, 2));
  InsertFrames(cursor_.Position(), CutSheet(sheet, layout, std::max(1, SheetDialog->Number)));
}

void TKesmar::mnuExportSheetClick(TComponent*) {
  const std::int32_t count = cursor_.Frames().Count();
  if (count <= 0) {
    MessageBox(kNothingToSave);
    return;
  }
  SaveSheet->Filter = kSheetSaveFilter;
  SaveSheet->FileName = cursor_.Name() + ".png";
  SaveSheet->InitialDir = textureFolder_;
  if (!SaveSheet->Execute()) return;
  const std::string path = SaveSheet->FileName;
  if (!IsSheetName(path)) {
    MessageBox(kMsgSheetKind + path);
    return;
  }
  std::vector<const CBitMap*> frames;
  for (std::int32_t i = 1; i <= count; ++i) frames.push_back(cursor_.Frames().Find(i));

  WriteOutcome written;
  if (PictureKindOf(path) == PictureKind::Gif) {
    written = WriteAnimatedGif(path, frames, AnimationSpeed());
  } else {
    SheetDialog->Title = "Экспорт листа кадров";
    SheetDialog->Text = "Как положить " + std::to_string(count) + " кадров в " + FileNamePart(path) + "?";
    SheetDialog->Choices = {
        "Вертикальной полосой, " + std::to_string(kFrameSize) + "x" + std::to_string(kFrameSize * count),
        "Горизонтальной полосой, " + std::to_string(kFrameSize * count) + "x" + std::to_string(kFrameSize)};
    SheetDialog->Choice = 0;
    SheetDialog->NumberCaption.clear();
    if (!SheetDialog->Execute()) return;
    const SheetLayout layout = SheetDialog->Choice == 1 ? SheetLayout::Horizontal : SheetLayout::Vertical;
    written = WriteImageFile(path, *BuildSheet(frames, layout));
  }
  MessageBox(written ? kSheetWritten + path : kSheetNotWritten + path + WhyNotWritten(written));
}

// --- Recent textures

void TKesmar::RememberTexture(const std::string& path) {
  textureFolder_ = DirectoryPart(path);
  settings_->AddRecentFile(path);
  settings_->SetText(setting::kTextureFolder, textureFolder_);
  settings_->Save();
  RefreshRecentMenu();
}

void TKesmar::RememberFrameFolder(const std::string& path) {
  frameFolder_ = DirectoryPart(path);
  settings_->SetText(setting::kFrameFolder, frameFolder_);
  settings_->Save();
}

void TKesmar::DropGoneRecentFiles() {
  const std::vector<std::string> recent = settings_->RecentFiles();
  std::vector<std::string> kept;
  std::copy_if(recent.begin(), recent.end(), std::back_inserter(kept), [](const std::string& p) { return IsFile(p); });
  if (kept.size() == recent.size()) return;
  settings_->SetTextList(setting::kRecentFiles, kept);
  settings_->Save();
  RefreshRecentMenu();
}

void TKesmar::RefreshRecentMenu() {
  MainMenu->ClearSubmenu(mnuRecent);
  const std::vector<std::string> recent = settings_->RecentFiles();
  int number = 0;
  for (const std::string& path : recent) {
    ++number;
    const std::string n = std::to_string(number);
    TMenuItem* item = MainMenu->AddItem(mnuRecent, std::string("mnuRecent").append(n),
                                        std::string("&").append(n).append(" ").append(EscapeMnemonic(path)));
    item->OnClick = [this, path](TComponent*) {
      if (MayDiscardChanges()) OpenTexture(path);
    };
  }
  mnuRecent->SetEnabled(!recent.empty());
}

// --- The frame brought back from the paint program

void TKesmar::ExternalEditSaved(const std::string& path) {
  if (HeldBack([this, path] { ExternalEditSaved(path); })) return;
  const std::string name = FileNamePart(path);
  const FrameId id = edits_->FrameOf(path);
  const std::int32_t p = id == 0 ? 0 : cursor_.Frames().IndexOf(id);
  if (p == 0) {
    ShowStatus(name + " сохранён, но его кадра больше нет: ничего не заменено");
    return;
  }
  // Checked first, and bounded: what is there may not be a picture the paint program saved.
  const PrivateRead checked = ExternalEdits::ReadBack(path);
  const std::string frame = ": кадр " + std::to_string(p) + " не заменён";
  if (checked.Problem == PrivateReadProblem::TooLarge) {
    ShowStatus(name + " сохранён, но он больше " + std::to_string(kMaxEditFileBytes >> 20) + " МБ" + frame);
    return;
  }
  if (checked.Problem == PrivateReadProblem::NotOwnFile) {
    ShowStatus(name + " сохранён, но это не ваш обычный файл" + frame);
    return;
  }
  ReadOutcome read = ReadFramePicture(path);
  if (!read.Image->HasPixels()) {
    ShowStatus(name + " сохранён, но не читается как рисунок: кадр " + std::to_string(p) + " не заменён");
    return;
  }
  if (read.Image->Width() != kFrameSize || read.Image->Height() != kFrameSize) {
    ShowStatus(name + " сохранён размером " + Size(*read.Image) + ", а нужен 32x32: кадр " + std::to_string(p) +
               " не заменён");
    return;
  }
  cursor_.ReplaceImage(id, std::move(read.Image));
  edits_->BroughtBack(path);
  ShowStatus("Кадр " + std::to_string(p) + " заменён рисунком из " + name);
}

}  // namespace kesmar
