// TKesmar: the one window of the editor. It owns every piece of editor state, and every
// user command is one of its handlers. The current frame is Track's Position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frames/frames.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"

namespace kesmar {

class Settings;

// The filter of the texture dialogs: the game's format, DirectDraw Surface, bitmap.
inline constexpr const char* kTextureFilter =
    "Формат текстур Тарвен (*.mmp)|*.mmp|Direct Draw Surface (*.dds)|*.dds|"
    "Битмап Виндоус (*.bmp)|*.bmp";
// The filter for frame files.
inline constexpr const char* kFrameFilter = "Битмап размера 32x32 (*.bmp)|*.bmp";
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

  // Editor state, set up by FormCreate.
  std::int32_t SelectedSlot = 0;  // band slot of the last outline drawn
  std::string TextureFilter;
  std::unique_ptr<CFrames> Frames;
  std::string ExeDir;  // folder of the running executable, with its separator
  std::unique_ptr<Settings> UserSettings;  // kept between runs; written when the form ends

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
  // Opens the texture at `path` as the Open command does once its dialog is answered.
  void OpenTexture(const std::string& path);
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
};

// The main window, set when the form is created.
extern TKesmar* Kesmar;

}  // namespace kesmar
