#include "editor/kesmar.h"

#include "platform/process.h"
#include "editor/external_edit.h"
#include "platform/settings.h"
#include "editor/glyphs.h"
#include "editor/preview.h"
#include "toolkit/messages.h"

namespace kesmar {

namespace {

constexpr const char* kUndo = "Отменить";
constexpr const char* kRedo = "Повторить";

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

QFont WindowFont() {
  QFont font(QStringLiteral("Microsoft Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

TKesmar::TKesmar() : TForm("Kesmar"), settings_(std::make_unique<Settings>()) {
  SetCaption(kTitle);
  SetFont(WindowFont());
  SetClientSize(398, 231);
  SetPosition(192, 107);
  SetIcon(KesmarIcon());
  CreateControls();
  CreateMenu();
  CreateDialogs();
  BindEvents();
}

TKesmar::~TKesmar() = default;

// The controls, in the layout's order of creation.
void TKesmar::CreateControls() {
  MainImage = Add<TImage>("MainImage");
  MainImage->SetBounds(24, 64, 352, 32);

  CurCadr = Add<TLabel>("CurCadr");
  CurCadr->SetBounds(200, 8, 131, 13);
  CurCadr->SetCaption("Текущий кадр: не выбран");

  CurName = Add<TLabeledEdit>("CurName");
  CurName->SetBounds(8, 24, 185, 21);
  CurName->SetText(cursor_.Name());
  CurName->SetMaxLength(64);
  CurName->EditLabel().SetCaption("Название курсора:");
  CurName->PlaceLabel();
  CurName->SetTabOrder(0);
  CurName->SetTakesEnter(true);  // Enter accepts the name; it does not close the window

  Track = Add<TTrackBar>("Track");
  Track->SetBounds(8, 104, 385, 25);
  Track->Follow(cursor_.Range());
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
  QFont bold = WindowFont();
  bold.setBold(true);
  btnExit->SetFont(bold);
}

void TKesmar::CreateMenu() {
  MainMenu = Add<TMainMenu>("MainMenu");
  mnuFile = MainMenu->AddSubmenu("mnuFile", "Файл");
  mnuNew = MainMenu->AddItem(mnuFile, "mnuNew", "Новый");
  mnuNew->SetShortCut(QKeySequence::New);
  mnuNew->SetGlyph(NewGlyph());
  mnuOpen = MainMenu->AddItem(mnuFile, "mnuOpen", "Открыть");
  mnuOpen->SetShortCut(QKeySequence::Open);
  mnuOpen->SetGlyph(OpenGlyph());
  mnuRecent = MainMenu->AddSubmenu(mnuFile, "mnuRecent", "Недавние");
  mnuFile->OnPopup = [this](TComponent*) { DropGoneRecentFiles(); };
  mnuSave = MainMenu->AddItem(mnuFile, "mnuSave", "Сохранить");
  mnuSave->SetShortCut(QKeySequence::Save);
  mnuSave->SetGlyph(SaveGlyph());
  mnuImportSheet = MainMenu->AddItem(mnuFile, "mnuImportSheet", "Импорт листа кадров…");
  mnuImportSheet->SetShortCut(Qt::CTRL | Qt::Key_I);
  mnuExportSheet = MainMenu->AddItem(mnuFile, "mnuExportSheet", "Экспорт листа кадров…");
  mnuExportSheet->SetShortCut(Qt::CTRL | Qt::Key_E);
  mnuExit = MainMenu->AddItem(mnuFile, "mnuExit", "Выход");
  mnuExit->SetShortCut(Qt::ALT | Qt::Key_Backspace);
  mnuCorrect = MainMenu->AddSubmenu("mnuCorrect", "Правка");
  mnuUndo = MainMenu->AddItem(mnuCorrect, "mnuUndo", kUndo);
  mnuUndo->SetShortCut(QKeySequence::Undo);
  mnuRedo = MainMenu->AddItem(mnuCorrect, "mnuRedo", kRedo);
  // Ctrl+Y first on every platform (Qt's standard Redo is Ctrl+Shift+Z outside Windows).
  mnuRedo->SetShortCut(Qt::CTRL | Qt::Key_Y);
  mnuRedo->AddShortCut(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  mnuToolz = MainMenu->AddSubmenu("mnuToolz", "Инструменты");
  mnuEdit = MainMenu->AddItem(mnuToolz, "mnuEdit", "Редактровать кадр");
  mnuTest = MainMenu->AddItem(mnuToolz, "mnuTest", "Тездовая Кнобга");
  mnuTest->SetGlyph(TestGlyph());
  mnuExportAll = MainMenu->AddItem(mnuToolz, "mnuExportAll", "Экспортировать все кадры");
  mnuPreview = MainMenu->AddItem(mnuToolz, "mnuPreview", "Просмотр анимации");
  mnuPreview->SetShortCut(Qt::Key_F7);
  mnuAbout = MainMenu->AddItem(nullptr, "mnuAbout", "О программе");
  SetMenu(MainMenu);
}

// The dialogs; none adds an extension of its own.
void TKesmar::CreateDialogs() {
  OpenDialog = Add<TOpenDialog>("OpenDialog");
  OpenDialog->Filter = kTextureFilter;
  OpenDialog->Title = "Открываем курсор! =)";
  SaveDialog = Add<TSaveDialog>("SaveDialog");
  SaveDialog->Filter = kTextureFilter;
  SaveDialog->Options = ofOverwritePrompt;
  OpenFrame = Add<TOpenDialog>("OpenFrame");
  OpenFrame->Filter = std::string("\"") + kFrameFilter + "\"";  // the add command sets it clean
  OpenFrame->Options = ofAllowMultiSelect;
  OpenSheet = Add<TOpenDialog>("OpenSheet");
  OpenSheet->Filter = kSheetOpenFilter;
  OpenSheet->Title = "Импорт листа кадров";
  SaveSheet = Add<TSaveDialog>("SaveSheet");
  SaveSheet->Filter = kSheetSaveFilter;
  SaveSheet->Options = ofOverwritePrompt;
  SaveSheet->Title = "Экспорт листа кадров";
  SheetDialog = Add<TChoiceDialog>("SheetDialog");
  BandPager = Add<TTimer>("BandPager");
  ShowStatus("");  // the status line is there from the start, so the window keeps its size
}

// Events, bound after the layout values so that none fires during construction.
void TKesmar::BindEvents() {
  OnCreate = [this](TComponent* s) { FormCreate(s); };
  OnDestroy = [this](TComponent* s) { FormDestroy(s); };
  OnCloseQuery = [this](TComponent*) { return MayDiscardChanges(); };
  MainImage->OnMouseDown = [this](TComponent* s, Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m,
                                  QPoint at) {
    MainImageMouseDown(s, b, bs, m, at);
    BandPress(b, at.x());
  };
  MainImage->OnMouseMove = [this](TComponent* s, Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m,
                                  QPoint at) { MainImageMouseMove(s, b, bs, m, at); };
  MainImage->OnMouseUp = [this](TComponent* s, Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m,
                                QPoint at) { MainImageMouseUp(s, b, bs, m, at); };
  MainImage->OnDropFiles = [this](TComponent* s, const std::vector<std::string>& f, QPoint at) {
    MainImageDropFiles(s, f, at);
  };
  OnDropFiles = [this](TComponent* s, const std::vector<std::string>& f, QPoint at) { FormDropFiles(s, f, at); };
  BandPager->OnTimer = [this](TComponent* s) { BandPagerTimer(s); };
  mnuImportSheet->OnClick = [this](TComponent* s) { mnuImportSheetClick(s); };
  mnuExportSheet->OnClick = [this](TComponent* s) { mnuExportSheetClick(s); };
  Track->OnChange = [this](TComponent* s) { TrackChange(s); };
  CurName->OnChange = [this](TComponent* s) { CurNameChange(s); };
  CurName->OnEditingFinished = [this](TComponent*) { cursor_.FinishRename(); };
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
  mnuPreview->OnClick = [this](TComponent* s) { mnuPreviewClick(s); };
  mnuAbout->OnClick = [this](TComponent* s) { mnuAboutClick(s); };
  mnuUndo->OnClick = [this](TComponent* s) { mnuUndoClick(s); };
  mnuRedo->OnClick = [this](TComponent* s) { mnuRedoClick(s); };
  listenKey_ = cursor_.Listen([this](CursorEvent e) { CursorChanged(e); });
}

void TKesmar::CursorChanged(CursorEvent event) {
  // A move fires the slider's change event at once, as the slider's own setters did.
  Track->Follow(cursor_.Range());
  if (event != CursorEvent::Changed) return;
  if (CurName->Text() != cursor_.Name()) CurName->SetText(cursor_.Name());
  ShowModelState();
  if (commandDepth_ == 0) RefreshBand();
}

void TKesmar::ShowModelState() {
  // Unmodified, the title is the program's alone, as it always was.
  SetCaption(cursor_.Modified() ? cursor_.Name() + "* — " + kTitle : std::string(kTitle));
  mnuUndo->SetCaption(cursor_.CanUndo() ? std::string(kUndo) + " " + cursor_.UndoLabel() : std::string(kUndo));
  mnuUndo->SetEnabled(cursor_.CanUndo());
  mnuRedo->SetCaption(cursor_.CanRedo() ? std::string(kRedo) + " " + cursor_.RedoLabel() : std::string(kRedo));
  mnuRedo->SetEnabled(cursor_.CanRedo());
}

bool TKesmar::MayDiscardChanges() {
  if (!cursor_.Modified()) return true;
  switch (AskQuestion("Сохранить изменения в курсоре «" + cursor_.Name() + "»?", true)) {
    case TAnswer::Yes: return SaveCursor();
    case TAnswer::No: return true;
    case TAnswer::Cancel: break;
  }
  return false;
}

void TKesmar::mnuUndoClick(TComponent*) {
  const CommandScope command(*this);
  cursor_.Undo();
  RefreshBand();
}

void TKesmar::mnuRedoClick(TComponent*) {
  const CommandScope command(*this);
  cursor_.Redo();
  RefreshBand();
}

void TKesmar::FormCreate(TComponent*) {
  exeDir_ = ExecutableDir();
  textureFilter_ = kTextureFilter;
  // A place from another screen layout (a monitor since removed) is not taken.
  if (const auto place = settings_->Place(setting::kMainWindowPlace);
      place && PositionIsOnScreen(place->Left, place->Top)) {
    SetClientPosition(place->Left, place->Top);
  }
  textureFolder_ = settings_->Text(setting::kTextureFolder);
  frameFolder_ = settings_->Text(setting::kFrameFolder);
  RefreshRecentMenu();
  SetEditQuiet(std::chrono::milliseconds(300));
  ShowModelState();
  RefreshBand();
}

void TKesmar::FormDestroy(TComponent*) {
  Preview.reset();  // it listens to the cursor and writes its settings
  edits_.reset();   // removes the files handed out
  settings_->SetPlace(setting::kMainWindowPlace, {ClientLeft(), ClientTop(), 0, 0});
  cursor_.Unlisten(listenKey_);
}

void TKesmar::SetEditQuiet(std::chrono::milliseconds quiet) {
  edits_ = std::make_unique<ExternalEdits>([this](const std::string& path) { ExternalEditSaved(path); }, quiet);
}

int TKesmar::AnimationSpeed() const {
  // Before the preview is opened this session, the speed it keeps in the settings.
  return Preview ? Preview->Player().Speed()
                 : settings_->Int(setting::kPreviewFramesPerSecond, kDefaultSpeed, kMinSpeed, kMaxSpeed);
}

void TKesmar::mnuPreviewClick(TComponent*) {
  if (!Preview) Preview = std::make_unique<TPreview>(*this, SystemPlaybackClock());
  Preview->Toggle();
}

void TKesmar::btnExitClick(TComponent*) { Close(); }

void TKesmar::mnuAboutClick(TComponent*) { MessageBox(kAboutText); }

void TKesmar::mnuTestClick(TComponent*) { MessageBox(kTestText); }

void TKesmar::mnuNewClick(TComponent*) {
  if (!MayDiscardChanges()) return;
  const CommandScope command(*this);
  edits_->ForgetAll();  // the new frames' ids start over
  cursor_.New();
  RefreshBand();
}

// The user typed (or a test set the text): the model takes the name.
void TKesmar::CurNameChange(TComponent*) {
  const CommandScope command(*this);
  cursor_.Rename(CurName->Text());
}

}  // namespace kesmar
