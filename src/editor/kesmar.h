// TKesmar: the one window of the editor. It shows the cursor model (CCursor) and forwards
// the user's input to it: the slider, the band, the status line and the name edit mirror
// the model, and each command is one model operation plus the files and dialogs around it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/cursor.h"
#include "frames/sheet.h"
#include "toolkit/choice_dialog.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"
#include "toolkit/timer.h"

namespace kesmar {

class ExternalEdits;
class Settings;
class TCanvas;
class TPreview;

// The filter of the texture dialogs: the game's format, DirectDraw Surface, bitmap.
inline constexpr const char* kTextureFilter =
    "Формат текстур Тарвен (*.mmp)|*.mmp|Direct Draw Surface (*.dds)|*.dds|"
    "Битмап Виндоус (*.bmp)|*.bmp";
// The filter for frame files: insert reads any picture Qt reads, export writes either of the two.
inline constexpr const char* kFrameFilter =
    "Рисунок размера 32x32 (*.bmp;*.png)|*.bmp;*.png|Битмап размера 32x32 (*.bmp)|*.bmp|"
    "PNG размера 32x32 (*.png)|*.png|Курсоры, все кадры (*.ani;*.cur;*.ico)|*.ani;*.cur;*.ico|Все файлы (*)|*";
// The filters of the sheet dialogs.
inline constexpr const char* kSheetOpenFilter = "Лист кадров (*.png;*.bmp;*.gif)|*.png;*.bmp;*.gif|Все файлы (*)|*";
inline constexpr const char* kSheetSaveFilter =
    "Лист PNG (*.png)|*.png|Лист битмапом (*.bmp)|*.bmp|Анимация GIF (*.gif)|*.gif";
// Desktop cursors: the kinds Open adds to the texture filter, and the export dialog's filter
// (an X cursor has no extension).
inline constexpr const char* kCursorOpenFilter =
    "|Курсоры (*.ani;*.cur;*.ico)|*.ani;*.cur;*.ico|Все файлы, и X cursor (*)|*";
inline constexpr const char* kCursorSaveFilter =
    "Анимированный курсор (*.ani)|*.ani|Курсор, текущий кадр (*.cur)|*.cur|X cursor, без расширения (*)|*";

// The font of the editor's windows: the layout's face at 11 pixels.
QFont WindowFont();
// The title of the window, the application and its message boxes.
inline constexpr const char* kTitle = "Kesmar";
// Save and sheet export of a cursor without frames.
inline constexpr const char* kNothingToSave = "Невозможно сохранить файл: нет ни одного кадра!";

class TKesmar : public TForm {
  // First, so that it outlives the members that may keep something in it when they end.
  std::unique_ptr<Settings> settings_;

 public:
  TKesmar();
  ~TKesmar() override;

  // Components of the layout, under their form-designer names; the form owns them.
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
  TMenuItem* mnuSaveAs;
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
  TMenuItem* mnuCorrect;  // «Правка»
  TMenuItem* mnuUndo;
  TMenuItem* mnuRedo;
  TMenuItem* mnuCut;
  TMenuItem* mnuCopy;
  TMenuItem* mnuPaste;
  TMenuItem* mnuSelectAll;
  TMenuItem* mnuDuplicate;
  TMenuItem* mnuReverse;
  TMenuItem* mnuAddEmpty;
  TMenuItem* mnuTransform;  // the canvas's transforms, of the range or the current frame
  TMenuItem* mnuFlipH;
  TMenuItem* mnuFlipV;
  TMenuItem* mnuRotateLeft;
  TMenuItem* mnuRotateRight;
  TMenuItem* mnuRotate180;
  TMenuItem* mnuExportRange;
  TMenuItem* mnuPreview;
  TMenuItem* mnuCanvas;
  // Files in and out: sheets, recent textures, the band's drag.
  TMenuItem* mnuImportSheet;
  TMenuItem* mnuExportSheet;
  TMenuItem* mnuRecent;
  TOpenDialog* OpenSheet;
  TSaveDialog* SaveSheet;
  TChoiceDialog* SheetDialog;
  // Desktop cursors in and out (desktop_cursors.cpp).
  TMenuItem* mnuExportCursor;
  TSaveDialog* SaveCursorDialog;
  TChoiceDialog* CursorDialog;
  // The paint program «Редактровать кадр» starts: the found ones offered, or a program file.
  TMenuItem* mnuPaintProgram;
  TChoiceDialog* PaintProgramDialog;
  TOpenDialog* OpenProgram;
  TColorDialog* TransparentDialog;  // export's transparent colour, when it is neither black nor none
  TTimer* BandPager;

  // The cursor being edited; changes made here show in the window at once.
  CCursor& Cursor() { return cursor_; }
  const CCursor& Cursor() const { return cursor_; }
  // The settings kept between runs: the window's place, the preview's, folders, recent files.
  // Made with the window and written when it ends; reads never fail.
  Settings& UserSettings() { return *settings_; }
  // The animation preview, made when first asked for.
  std::unique_ptr<TPreview> Preview;
  // The drawing window, made when first asked for.
  std::unique_ptr<TCanvas> Canvas;
  // Opens the texture at `path` as the Open command does once its dialog is answered; false
  // when nothing was opened.
  bool OpenTexture(const std::string& path);

  // Band slot of the last outline drawn.
  std::int32_t SelectedSlot() const { return selectedSlot_; }
  // The filter the texture dialogs get.
  const std::string& TextureFilter() const { return textureFilter_; }
  // Folder of the running executable, with its separator: the converters.
  const std::string& ExeDir() const { return exeDir_; }
  // Looks for the tools in `dir` instead, which ends in a separator.
  void SetExeDir(std::string dir) { exeDir_ = std::move(dir); }

  // Before work would be discarded: asks whether to save a modified cursor. True when the
  // caller may go on (saved, or the user chose not to); false when it must stop.
  bool MayDiscardChanges();
  // «Сохранить»: saves to the current file in its format, without a dialog; with no current
  // file it is SaveCursorAs. True when the result is in place.
  bool SaveCursor();
  // «Сохранить как…»: asks for a file (the current one's name offered) and saves there.
  bool SaveCursorAs();
  // The texture the cursor was opened from or last saved to, which Save writes; "" for none.
  const std::string& CurrentFile() const { return currentFile_; }

  // Frames handed to the paint program, watched until the window ends.
  ExternalEdits& Edits() { return *edits_; }
  // How long a saved frame file must rest before it is read (tests shorten it).
  void SetEditQuiet(std::chrono::milliseconds quiet);
  // Frames a second of an exported animation: the preview's speed.
  int AnimationSpeed() const;

  // While a command waits in a nested message loop (a converter, the messages around it),
  // changes of the model that come from that loop (the file watch, the band's pager, drops)
  // are held back and made at the next turn of the loop after the command, so that nothing
  // changes the cursor under it. A command holds for as long as this object lives.
  class CommandHold {
   public:
    explicit CommandHold(TKesmar& window);
    ~CommandHold();
    CommandHold(const CommandHold&) = delete;
    CommandHold& operator=(const CommandHold&) = delete;

   private:
    TKesmar& window_;
  };

  // Rewrites the status text and redraws the whole band for the model's position and frames.
  void RefreshBand();
  // The user moved the slider: the model follows (and the band with it).
  void TrackChange(TComponent* Sender);

 private:
  // Construction, in steps (kesmar.cpp).
  void CreateControls();
  void CreateMenu();
  void CreateDialogs();
  void BindEvents();
  // The model told of a change: the controls follow it.
  void CursorChanged(CursorEvent event);
  // The title and the «Правка» items for the model's state.
  void ShowModelState();

  // Window events and the simple commands (kesmar.cpp).
  void FormCreate(TComponent* Sender);
  void FormDestroy(TComponent* Sender);
  void btnExitClick(TComponent* Sender);
  void mnuAboutClick(TComponent* Sender);
  void mnuTestClick(TComponent* Sender);
  void mnuNewClick(TComponent* Sender);
  void CurNameChange(TComponent* Sender);
  // Shows or hides the animation preview.
  void mnuPreviewClick(TComponent* Sender);
  // Shows or hides the drawing window.
  void mnuCanvasClick(TComponent* Sender);

  // The frame band (band.cpp).
  void MainImageMouseDown(TComponent* Sender, Qt::MouseButton Button, Qt::MouseButtons Buttons,
                          Qt::KeyboardModifiers Shift, QPoint At);
  // Paints `frame` upright into band slot `slot`; nothing without a frame.
  void DrawFrameSlot(const CBitMap* frame, std::int32_t slot);
  // Stores `slot` as SelectedSlot and paints its 2-pixel red outline where it is on the band.
  void DrawSelectionBorder(std::int32_t slot);
  // Paints the whole band white.
  void ClearBand();
  // The range's marks on the band (slot 0 shows frame `firstShown`), the mark where dragged
  // frames would land, the count of the range in the status line.
  void DrawRangeMarks(std::int64_t firstShown);
  void DrawLandingMark();
  void ShowRangeStatus();
  // Where the dragged frame (or the range holding it) would start, dropped at `x` on the band.
  std::int32_t DragTarget(int x) const;
  // Keys and the wheel on the band.
  bool BandKey(int key, Qt::KeyboardModifiers modifiers);
  void BandWheel(int notches, Qt::KeyboardModifiers modifiers);

  // File and frame commands (commands.cpp).
  void mnuOpenClick(TComponent* Sender);
  void btnLeftClick(TComponent* Sender);
  void btnRightClick(TComponent* Sender);
  void btnAddClick(TComponent* Sender);
  void btnDelClick(TComponent* Sender);
  void mnuSaveClick(TComponent* Sender);
  void mnuSaveAsClick(TComponent* Sender);
  // Saves the frames to `path`; `asked` when a dialog chose it (and asked about replacing it).
  bool SaveCursorTo(const std::string& path, bool asked);
  // `path` becomes the current file when Save can write it again as it is; else there is none.
  void SetCurrentFile(const std::string& path);
  void btnExportClick(TComponent* Sender);
  void mnuEditClick(TComponent* Sender);
  void mnuPaintProgramClick(TComponent* Sender);
  void mnuExportAllClick(TComponent* Sender);
  void mnuUndoClick(TComponent* Sender);
  void mnuRedoClick(TComponent* Sender);
  // Asks before Edit overwrites the handed-out file `path`, changed since it was written or
  // brought back; true to go on.
  bool MayReplaceTempFrame(const std::string& path);

  // Range commands (commands.cpp).
  void mnuSelectAllClick(TComponent* Sender);
  void mnuDuplicateClick(TComponent* Sender);
  void mnuReverseClick(TComponent* Sender);
  void mnuAddEmptyClick(TComponent* Sender);
  void mnuExportRangeClick(TComponent* Sender);
  // Writes frames first..last as numbered files after a name the dialog asks for.
  void ExportFrames(std::int32_t first, std::int32_t last);

  // The clipboard (clipboard.cpp). Copy puts the selected frames there; false without one.
  // While the canvas is the active window its keys act on its picture instead.
  bool CopyFrames();
  bool CanvasHasTheKeys() const;
  void mnuCopyClick(TComponent* Sender);
  void mnuCutClick(TComponent* Sender);
  void mnuPasteClick(TComponent* Sender);

  // Files in and out (files.cpp).
  // Files dropped on the window, or on the band (`slot` then the band slot under the drop).
  void DropFiles(const std::vector<std::string>& files, std::optional<std::int32_t> slot);
  void FormDropFiles(TComponent* Sender, const std::vector<std::string>& files, QPoint At);
  void MainImageDropFiles(TComponent* Sender, const std::vector<std::string>& files, QPoint At);
  // A press on the band may start dragging the frame it made current.
  void BandPress(Qt::MouseButton Button, int X);
  void MainImageMouseMove(TComponent* Sender, Qt::MouseButton Button, Qt::MouseButtons Buttons,
                          Qt::KeyboardModifiers Shift, QPoint At);
  void MainImageMouseUp(TComponent* Sender, Qt::MouseButton Button, Qt::MouseButtons Buttons,
                        Qt::KeyboardModifiers Shift, QPoint At);
  void BandPagerTimer(TComponent* Sender);
  void mnuImportSheetClick(TComponent* Sender);
  void mnuExportSheetClick(TComponent* Sender);
  // Desktop cursors (desktop_cursors.cpp). A cursor file's frames after the import dialog (shown
  // when the size or the timing leaves a choice); nothing when it was refused (told) or cancelled.
  // `hotSpot`, when given, gets the file's hot spot scaled with the frames.
  std::optional<std::vector<std::unique_ptr<CBitMap>>> ImportCursorFrames(const std::string& path,
                                                                          CHotSpot* hotSpot = nullptr);
  // Open of a desktop cursor: its frames replace the cursor's, named after the file.
  bool OpenDesktopCursor(const std::string& path);
  void mnuExportCursorClick(TComponent* Sender);
  // Inserts `frames` after frame `after` as one step and makes the last of them current.
  void InsertFrames(std::int32_t after, std::vector<std::unique_ptr<CBitMap>> frames);
  // Puts `path` first in «Недавние» and makes its folder the texture dialogs' start.
  void RememberTexture(const std::string& path);
  // The folder of `path` is where the frame dialogs start from now on, also in later sessions.
  void RememberFrameFolder(const std::string& path);
  // Rebuilds «Недавние» from the list.
  void RefreshRecentMenu();
  // Takes the files that are gone out of «Недавние» (when the file menu opens).
  void DropGoneRecentFiles();
  // A handed-out frame file was saved: its picture replaces the frame it was written for.
  void ExternalEditSaved(const std::string& path);
  // The frame number shown in band slot `slot` (0 before the first, beyond Count after the last).
  std::int64_t FrameInSlot(std::int64_t slot) const;
  // While a command holds (CommandHold), keeps `change` for after it and returns true; false
  // when the caller may make its change now.
  bool HeldBack(std::function<void()> change);
  // Makes the changes held back, in the order they came, unless a command holds again.
  void HeldChangesTimer(TComponent* Sender);

  CCursor cursor_;
  int listenKey_ = 0;
  int holds_ = 0;
  std::vector<std::function<void()>> held_;
  TTimer* heldChanges_ = nullptr;
  std::int32_t selectedSlot_ = 0;
  std::string textureFilter_;
  std::string exeDir_;
  // The band's drag of a frame: the frame pressed, the press point and whether it has moved.
  struct BandDrag {
    bool Pressed = false, Moving = false;
    std::int32_t From = 0;
    int PressX = 0, LastX = 0;
  } drag_;
  std::int32_t pressedInRange_ = 0;  // a press in the range, until it drags or is a click
  bool rangeShown_ = false;          // the status line counts a range
  std::string currentFile_;          // what Save writes; "" when it must ask
  std::string textureFolder_;        // where the texture dialogs start
  std::string frameFolder_;          // where the frame dialogs start: the last folder frames came from or went to
  std::unique_ptr<ExternalEdits> edits_;
};

}  // namespace kesmar
