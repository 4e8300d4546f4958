#include "editor/kesmar.h"

#include "platform/process.h"
#include "platform/settings.h"
#include "editor/glyphs.h"
#include "toolkit/messages.h"

namespace kesmar {

TKesmar* Kesmar = nullptr;

namespace {

const TFont kWindowFont{"Microsoft Sans Serif", -11, false};

constexpr const char* kAboutText =
    "Kesmar: редактор курсоров. Автор: проект Kesmar\r\n"
    "Вопросы и пожелания: в трекере задач проекта,\r\n"
    "исправления: запросом на слияние туда же.\r\n"
    "Спасибо всем, кто рисует курсоры и шлёт отзывы!\r\n"
    "      Удачи, и ровных вам кадров! =)";

constexpr const char* kTestText =
    "Опрос недели: «Нужна ли курсору анимация?»\r\n"
    "Да: 97%. Нет: 2%. Что такое курсор: 1%.\r\n"
    "Комментарий социолога:\r\n"
    "«Оставшийся один процент до сих пор ищет мышку.»";

}  // namespace

TKesmar::TKesmar() : TForm("Kesmar") {
  SetCaption(kTitle);
  SetFont(kWindowFont);
  SetClientSize(398, 231);
  SetPosition(192, 107);
  SetIcon(KesmarIcon());

  // Controls, in the layout's order of creation.
  MainImage = Add<TImage>("MainImage");
  MainImage->SetBounds(24, 64, 352, 32);

  CurCadr = Add<TLabel>("CurCadr");
  CurCadr->SetBounds(200, 8, 131, 13);
  CurCadr->SetCaption("Текущий кадр: не выбран");

  CurName = Add<TLabeledEdit>("CurName");
  CurName->SetBounds(8, 24, 185, 21);
  CurName->SetText("cursor_attack");
  CurName->SetMaxLength(64);
  CurName->EditLabel().SetCaption("Название курсора:");
  CurName->PlaceLabel();
  CurName->SetTabOrder(0);

  Track = Add<TTrackBar>("Track");
  Track->SetBounds(8, 104, 385, 25);
  Track->SetMax(1);
  Track->SetMin(0);
  Track->SetPosition(0);
  Track->SetFrequency(1);
  Track->SetTabOrder(1);

  struct ButtonPlace {
    TButton*& button;
    const char* name;
    int left, top;
    const char* caption;
  };
  const ButtonPlace buttons[] = {
      {btnLeft, "btnLeft", 16, 136, "<"},
      {btnRight, "btnRight", 208, 136, ">"},
      {btnAdd, "btnAdd", 16, 168, "Добавить кадр после текущего"},
      {btnDel, "btnDel", 208, 168, "Удалить текущий  кадр"},
      {btnExport, "btnExport", 16, 200, "Экспортировать кадр"},
      {btnExit, "btnExit", 208, 200, "Выход нафиг ибо нефиг"},
  };
  int tabOrder = 2;
  for (const ButtonPlace& place : buttons) {
    place.button = Add<TButton>(place.name);
    place.button->SetBounds(place.left, place.top, 185, 25);
    place.button->SetCaption(place.caption);
    place.button->SetTabOrder(tabOrder++);
  }
  btnExit->SetDefault(true);
  TFont bold = kWindowFont;
  bold.Bold = true;
  btnExit->SetFont(bold);

  // The menu bar.
  MainMenu = Add<TMainMenu>("MainMenu");
  mnuFile = MainMenu->AddSubmenu("mnuFile", "Файл");
  mnuNew = MainMenu->AddItem(mnuFile, "mnuNew", "Новый");
  mnuNew->SetShortCut(scCtrl | 'N');  // 16462
  mnuNew->SetGlyph(NewGlyph());
  mnuOpen = MainMenu->AddItem(mnuFile, "mnuOpen", "Открыть");
  mnuOpen->SetShortCut(scCtrl | 'O');  // 16463
  mnuOpen->SetGlyph(OpenGlyph());
  mnuSave = MainMenu->AddItem(mnuFile, "mnuSave", "Сохранить");
  mnuSave->SetShortCut(scCtrl | 'S');  // 16467
  mnuSave->SetGlyph(SaveGlyph());
  mnuExit = MainMenu->AddItem(mnuFile, "mnuExit", "Выход");
  mnuExit->SetShortCut(scAlt | 0x08);  // 32776: Alt+Backspace
  mnuToolz = MainMenu->AddSubmenu("mnuToolz", "Инструменты");
  mnuEdit = MainMenu->AddItem(mnuToolz, "mnuEdit", "Редактровать кадр");
  mnuTest = MainMenu->AddItem(mnuToolz, "mnuTest", "Тездовая Кнобга");
  mnuTest->SetGlyph(TestGlyph());
  mnuExportAll = MainMenu->AddItem(mnuToolz, "mnuExportAll", "Экспортировать все кадры");
  mnuAbout = MainMenu->AddItem(nullptr, "mnuAbout", "О программе");
  SetMenu(MainMenu);

  // The dialogs; none adds an extension of its own.
  OpenDialog = Add<TOpenDialog>("OpenDialog");
  OpenDialog->Filter = kTextureFilter;
  OpenDialog->Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
  OpenDialog->Title = "Открываем курсор! =)";
  SaveDialog = Add<TSaveDialog>("SaveDialog");
  SaveDialog->Filter = kTextureFilter;
  SaveDialog->Options = ofHideReadOnly | ofOverwritePrompt | ofPathMustExist | ofEnableSizing;
  OpenFrame = Add<TOpenDialog>("OpenFrame");
  OpenFrame->Filter = std::string("\"") + kFrameFilter + "\"";  // the add command sets it clean
  OpenFrame->Options = ofHideReadOnly | ofAllowMultiSelect | ofFileMustExist | ofEnableSizing;

  // Events, bound after the layout values so that none fires during construction.
  OnCreate = [this](TComponent* s) { FormCreate(s); };
  OnDestroy = [this](TComponent* s) { FormDestroy(s); };
  MainImage->OnMouseDown = [this](TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
    MainImageMouseDown(s, b, sh, x, y);
  };
  Track->OnChange = [this](TComponent* s) { TrackChange(s); };
  btnLeft->OnClick = [this](TComponent* s) { btnLeftClick(s); };
  btnRight->OnClick = [this](TComponent* s) { btnRightClick(s); };
  btnAdd->OnClick = [this](TComponent* s) { btnAddClick(s); };
  btnDel->OnClick = [this](TComponent* s) { btnDelClick(s); };
  btnExport->OnClick = [this](TComponent* s) { btnExportClick(s); };
  btnExit->OnClick = [this](TComponent* s) { btnExitClick(s); };
  mnuNew->OnClick = [this](TComponent* s) { mnuNewClick(s); };
  mnuOpen->OnClick = [this](TComponent* s) { mnuOpenClick(s); };
  mnuSave->OnClick = [this](TComponent* s) { mnuSaveClick(s); };
  mnuExit->OnClick = [this](TComponent* s) { btnExitClick(s); };
  mnuEdit->OnClick = [this](TComponent* s) { mnuEditClick(s); };
  mnuTest->OnClick = [this](TComponent* s) { mnuTestClick(s); };
  mnuExportAll->OnClick = [this](TComponent* s) { mnuExportAllClick(s); };
  mnuAbout->OnClick = [this](TComponent* s) { mnuAboutClick(s); };
}

// Frames was freed by FormDestroy; the strings and the components go with the form.
TKesmar::~TKesmar() = default;

void TKesmar::FormCreate(TComponent*) {
  Frames = std::make_unique<CFrames>();
  ExeDir = ExecutableDir();
  TextureFilter = kTextureFilter;
  UserSettings = std::make_unique<Settings>();
  // A place from another screen layout (a monitor since removed) is not taken.
  if (const auto place = UserSettings->Place(setting::kMainWindowPlace);
      place && PositionIsOnScreen(place->Left, place->Top)) {
    SetPosition(place->Left, place->Top);
  }
  RefreshBand();
}

void TKesmar::FormDestroy(TComponent*) {
  if (UserSettings) {
    UserSettings->SetPlace(setting::kMainWindowPlace, {Left(), Top(), 0, 0});
    UserSettings.reset();
  }
  if (Frames) {
    Frames->Clear();
    Frames.reset();
  }
}

void TKesmar::btnExitClick(TComponent*) { Close(); }

void TKesmar::mnuAboutClick(TComponent*) { MessageBox(kAboutText); }

void TKesmar::mnuTestClick(TComponent*) { MessageBox(kTestText); }

void TKesmar::mnuNewClick(TComponent*) {
  CurName->SetText("cursor_attack");
  Frames->Clear();
  Track->SetMin(1);
  Track->SetMax(1);
  Track->SetPosition(1);
  RefreshBand();
}

}  // namespace kesmar
