// TKesmar: the one window of the editor. It owns every piece of editor state, and every
// user command is one of its handlers. The current frame is Track's Position.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>
#include <memory>
#include <string>

#include "frames/frames.h"
#include "frames/sheet.h"
#include "toolkit/choice_dialog.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"
#include "toolkit/timer.h"

namespace kesmar {

class ExternalEdits;

// The filter of the texture dialogs: the game's format, DirectDraw Surface, bitmap.
inline constexpr const char* kTextureFilter =
    "Формат текстур Тарвен (*.mmp)|*.mmp|Direct Draw Surface (*.dds)|*.dds|"
    "Битмап Виндоус (*.bmp)|*.bmp";
// The filter for frame files: insert reads any picture Qt reads, export writes either of the two.
inline constexpr const char* kFrameFilter =
    "Рисунок размера 32x32 (*.bmp;*.png)|*.bmp;*.png|Битмап размера 32x32 (*.bmp)|*.bmp|"
    "PNG размера 32x32 (*.png)|*.png|Все файлы (*)|*";
// The filters of the sheet dialogs.
inline constexpr const char* kSheetOpenFilter =
    "Лист кадров (*.png;*.bmp;*.gif)|*.png;*.bmp;*.gif|Все файлы (*)|*";
inline constexpr const char* kSheetSaveFilter =
    "Лист PNG (*.png)|*.png|Лист битмапом (*.bmp)|*.bmp|Анимация GIF (*.gif)|*.gif";
// The speed an exported animation plays at while no other is set, frames a second.
inline constexpr double kDefaultFramesPerSecond = 10;
// The title of the window, the application and its message boxes.
inline constexpr const char* kTitle = "Kesmar";

class TKesmar : public TForm {
 public:
  TKesmar();
  ~TKesmar() override;

  // Components of the layout; the form owns them.
  TLabeledEdit* CurName;
  TImage* MainImage;
  TTrackBar* Track;
  TButton* btnLeft;
  TButton* btnRight;
  TButton* btnAdd;
  TButton* btnDel;
  TButton* btnExport;
  TButton* btnExit;
  TMainMenu* MainMenu;
  TMenuItem* mnuFile;
  TMenuItem* mnuNew;
  TMenuItem* mnuOpen;
  TMenuItem* mnuSave;
  TMenuItem* mnuExit;
  TOpenDialog* OpenDialog;
  TSaveDialog* SaveDialog;
  TMenuItem* mnuToolz;
  TMenuItem* mnuEdit;
  TMenuItem* mnuAbout;
  TMenuItem* mnuTest;
  TLabel* CurCadr;
  TOpenDialog* OpenFrame;
  TMenuItem* mnuExportAll;
  // Files in and out: sheets, recent textures, drops and the band's drag.
  TMenuItem* mnuImportSheet;
  TMenuItem* mnuExportSheet;
  TMenuItem* mnuRecent;
  TOpenDialog* OpenSheet;
  TSaveDialog* SaveSheet;
  TChoiceDialog* SheetDialog;
  TTimer* BandPager;

  // Editor state, set up by FormCreate.
  std::int32_t SelectedSlot = 0;  // band slot of the last outline drawn
  std::string TextureFilter;
  std::unique_ptr<CFrames> Frames;
  std::string ExeDir;  // folder of the running executable, with its separator
  std::vector<std::string> RecentTextures;  // newest first
  std::string TextureFolder;                // where the texture dialogs start
  double FramesPerSecond = kDefaultFramesPerSecond;  // of an exported animation
  std::unique_ptr<ExternalEdits> Edits;     // frames out in the paint program
  std::chrono::milliseconds EditQuiet{300};  // how long a saved file must rest before it is read

  // Window events and the simple commands (kesmar.cpp).
  void FormCreate(TComponent* Sender);
  void FormDestroy(TComponent* Sender);
  void btnExitClick(TComponent* Sender);
  void mnuAboutClick(TComponent* Sender);
  void mnuTestClick(TComponent* Sender);
  void mnuNewClick(TComponent* Sender);

  // The frame band (band.cpp).
  // Rewrites the status text and redraws the whole band for Position and Frames.
  void RefreshBand();
  void TrackChange(TComponent* Sender);
  // Makes the frame shown in the clicked slot the current one.
  void MainImageMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Paints `frame` upright into band slot `slot`; nothing without a frame.
  void DrawFrameSlot(const CBitMap* frame, std::int32_t slot);
  // Stores `slot` in SelectedSlot and paints its 2-pixel red outline where it is on the band.
  void DrawSelectionBorder(std::int32_t slot);
  // Paints the whole band white.
  void ClearBand();

  // File and frame commands (commands.cpp).
  void mnuOpenClick(TComponent* Sender);
  void btnLeftClick(TComponent* Sender);
  void btnRightClick(TComponent* Sender);
  void btnAddClick(TComponent* Sender);
  // Inserts the 32 x 32 bitmap at `path` after the current frame and makes it current.
  void AddFrameFromFile(const std::string& path);
  void btnDelClick(TComponent* Sender);
  void mnuSaveClick(TComponent* Sender);
  void btnExportClick(TComponent* Sender);
  void mnuEditClick(TComponent* Sender);
  void mnuExportAllClick(TComponent* Sender);

  // Files in and out (files.cpp).
  // Opens the texture at `path` as Open does after its dialog; false when nothing was opened.
  bool OpenTextureFile(const std::string& path);
  // The frame `path` holds (any picture Qt reads, bitmaps through our reader), or null after
  // saying why; a bitmap the reader refuses still gives its black frame, as it always has.
  std::unique_ptr<CBitMap> ReadFrameFile(const std::string& path);
  // Inserts `frames` after frame `after` and makes the last of them current.
  void InsertFrames(std::int32_t after, std::vector<std::unique_ptr<CBitMap>> frames);
  // Files dropped on the window, or on the band (`slot` then the band slot under the drop).
  void DropFiles(const std::vector<std::string>& files, std::optional<std::int32_t> slot);
  void FormDropFiles(TComponent* Sender, const std::vector<std::string>& files, int X, int Y);
  void MainImageDropFiles(TComponent* Sender, const std::vector<std::string>& files, int X, int Y);
  // A press on the band may start dragging the frame it made current.
  void BandPress(TMouseButton Button, int X);
  void MainImageMouseMove(TComponent* Sender, TShiftState Shift, int X, int Y);
  void MainImageMouseUp(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void BandPagerTimer(TComponent* Sender);
  void mnuImportSheetClick(TComponent* Sender);
  void mnuExportSheetClick(TComponent* Sender);
  // Puts `path` first in «Недавние» and makes its folder the texture dialogs' start.
  void RememberTexture(const std::string& path);
  // Rebuilds «Недавние» from RecentTextures.
  void RefreshRecentMenu();
  // A handed-out frame file was saved: its picture replaces the frame it was written for.
  void ExternalEditSaved(const std::string& path);

 private:
  // The band's drag of a frame: the frame pressed, the press point and whether it has moved.
  struct BandDrag {
    bool Pressed = false, Moving = false;
    std::int32_t From = 0;
    int PressX = 0, LastX = 0;
  } drag_;
  // The frame number shown in band slot `slot` (0 before the first, beyond Count after the last).
  std::int64_t FrameInSlot(std::int64_t slot) const;
};

// The main window, set when the form is created.
extern TKesmar* Kesmar;

}  // namespace kesmar
