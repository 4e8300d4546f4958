#include "editor/kesmar.h"

#include "common/paths.h"
#include "document/drawing_steps.h"
#include "platform/process.h"
#include "editor/external_edit.h"
#include "platform/settings.h"
#include "editor/glyphs.h"
#include "editor/canvas.h"
#include "editor/preview.h"
#include "toolkit/messages.h"

namespace kesmar {

namespace {

constexpr const char* kUndo = "&Отменить";
constexpr const char* kRedo = "&Повторить";

constexpr const char* kAboutText =
    "Kesmar: редактор курсоров. Автор: проект Kesmar\n"
    "Вопросы и пожелания: в трекере задач проекта,\n"
    "исправления: запросом на слияние туда же.\n"
    "Спасибо всем, кто рисует курсоры и шлёт отзывы!\n"
    "      Удачи, и ровных вам кадров! =)";

constexpr const char* kTestText =
    "Опрос недели: «Нужна ли курсору анимация?»\n"
    "Да: 97%. Нет: 2%. Что такое курсор: 1%.\n"
    "Комментарий социолога:\n"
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
  // Decoding its eight sizes (and, on X11, sending them) is no part of the first paint.
  AfterFirstPaint([this] { SetIcon(KesmarIcon()); });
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
  MainImage->SetTakesFocus(true);  // a click gives the band the keys that act on frames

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
  Track->SetPageSize(11);  // a band's page of frames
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
  mnuFile = MainMenu->AddSubmenu("mnuFile", "&Файл");
  mnuNew = MainMenu->AddItem(mnuFile, "mnuNew", "&Новый");
  mnuNew->SetShortCut(QKeySequence::New);
  mnuNew->SetGlyph(NewGlyph());
  mnuOpen = MainMenu->AddItem(mnuFile, "mnuOpen", "&Открыть");
  mnuOpen->SetShortCut(QKeySequence::Open);
  mnuOpen->SetGlyph(OpenGlyph());
  mnuRecent = MainMenu->AddSubmenu(mnuFile, "mnuRecent", "Нед&авние");
  mnuFile->OnPopup = [this](TComponent*) { DropGoneRecentFiles(); };
  mnuSave = MainMenu->AddItem(mnuFile, "mnuSave", "&Сохранить");
  mnuSave->SetShortCut(QKeySequence::Save);
  mnuSave->SetGlyph(SaveGlyph());
  mnuSaveAs = MainMenu->AddItem(mnuFile, "mnuSaveAs", "Сохранить &как…");
  mnuSaveAs->SetShortCut(Qt::CTRL | Qt::SHIFT | Qt::Key_S);  // Windows has no standard key for it
  mnuImportSheet = MainMenu->AddItem(mnuFile, "mnuImportSheet", "&Импорт листа кадров…");
  mnuImportSheet->SetShortCut(Qt::CTRL | Qt::Key_I);
  mnuExportSheet = MainMenu->AddItem(mnuFile, "mnuExportSheet", "&Экспорт листа кадров…");
  mnuExportSheet->SetShortCut(Qt::CTRL | Qt::Key_E);
  mnuExportCursor = MainMenu->AddItem(mnuFile, "mnuExportCursor", "Экспорт ку&рсора…");
  mnuExit = MainMenu->AddItem(mnuFile, "mnuExit", "&Выход");
  mnuExit->SetShortCut(Qt::ALT | Qt::Key_Backspace);
  mnuCorrect = MainMenu->AddSubmenu("mnuCorrect", "&Правка");
  mnuUndo = MainMenu->AddItem(mnuCorrect, "mnuUndo", kUndo);
  mnuUndo->SetShortCut(QKeySequence::Undo);
  mnuRedo = MainMenu->AddItem(mnuCorrect, "mnuRedo", kRedo);
  // Ctrl+Y first on every platform (Qt's standard Redo is Ctrl+Shift+Z outside Windows).
  mnuRedo->SetShortCut(Qt::CTRL | Qt::Key_Y);
  mnuRedo->AddShortCut(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  mnuCut = MainMenu->AddItem(mnuCorrect, "mnuCut", "&Вырезать");
  mnuCut->SetShortCut(QKeySequence::Cut);
  mnuCopy = MainMenu->AddItem(mnuCorrect, "mnuCopy", "&Копировать");
  mnuCopy->SetShortCut(QKeySequence::Copy);
  mnuPaste = MainMenu->AddItem(mnuCorrect, "mnuPaste", "Вс&тавить");
  mnuPaste->SetShortCut(QKeySequence::Paste);
  mnuSelectAll = MainMenu->AddItem(mnuCorrect, "mnuSelectAll", "Выд&елить все кадры");
  mnuSelectAll->SetShortCut(QKeySequence::SelectAll);
  mnuDuplicate = MainMenu->AddItem(mnuCorrect, "mnuDuplicate", "&Дублировать");
  mnuDuplicate->SetShortCut(Qt::CTRL | Qt::Key_D);
  mnuReverse = MainMenu->AddItem(mnuCorrect, "mnuReverse", "О&братный порядок");
  mnuAddEmpty = MainMenu->AddItem(mnuCorrect, "mnuAddEmpty", "Добавить п&устой кадр");
  mnuTransform = MainMenu->AddSubmenu(mnuCorrect, "mnuTransform", "П&реобразовать");
  mnuFlipH = MainMenu->AddItem(mnuTransform, "mnuFlipH", "Отразить по &горизонтали");
  mnuFlipV = MainMenu->AddItem(mnuTransform, "mnuFlipV", "Отразить по &вертикали");
  mnuRotateLeft = MainMenu->AddItem(mnuTransform, "mnuRotateLeft", "Повернуть в&лево");
  mnuRotateRight = MainMenu->AddItem(mnuTransform, "mnuRotateRight", "Повернуть в&право");
  mnuRotate180 = MainMenu->AddItem(mnuTransform, "mnuRotate180", "Повернуть на &180°");
  mnuToolz = MainMenu->AddSubmenu("mnuToolz", "&Инструменты");
  mnuEdit = MainMenu->AddItem(mnuToolz, "mnuEdit", "&Редактровать кадр");
  mnuPaintProgram = MainMenu->AddItem(mnuToolz, "mnuPaintProgram", "&Выбрать программу рисования…");
  mnuTest = MainMenu->AddItem(mnuToolz, "mnuTest", "&Тездовая Кнобга");
  mnuTest->SetGlyph(TestGlyph());
  mnuExportAll = MainMenu->AddItem(mnuToolz, "mnuExportAll", "&Экспортировать все кадры");
  mnuExportRange = MainMenu->AddItem(mnuToolz, "mnuExportRange", "Экспортировать вы&бранные кадры");
  mnuPreview = MainMenu->AddItem(mnuToolz, "mnuPreview", "&Просмотр анимации");
  mnuPreview->SetShortCut(Qt::Key_F7);
  mnuCanvas = MainMenu->AddItem(mnuToolz, "mnuCanvas", "&Холст");
  mnuCanvas->SetShortCut(Qt::Key_F8);
  mnuAbout = MainMenu->AddItem(nullptr, "mnuAbout", "&О программе");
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
  SaveCursorDialog = Add<TSaveDialog>("SaveCursorDialog");
  SaveCursorDialog->Filter = kCursorSaveFilter;
  SaveCursorDialog->Options = ofOverwritePrompt;
  SaveCursorDialog->Title = "Экспорт курсора";
  CursorDialog = Add<TChoiceDialog>("CursorDialog");
  PaintProgramDialog = Add<TChoiceDialog>("PaintProgramDialog");
  PaintProgramDialog->Title = "Программа рисования";
  OpenProgram = Add<TOpenDialog>("OpenProgram");
  OpenProgram->Title = "Программа рисования";
#ifdef _WIN32
  OpenProgram->Filter = "Программы (*.exe)|*.exe";
#else
  OpenProgram->Filter = "Все файлы (*)|*";
#endif
  TransparentDialog = Add<TColorDialog>("TransparentDialog");
  TransparentDialog->Title = "Прозрачный цвет";
  BandPager = Add<TTimer>("BandPager");
  heldChanges_ = Add<TTimer>("HeldChanges");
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
  heldChanges_->OnTimer = [this](TComponent* s) { HeldChangesTimer(s); };
  mnuImportSheet->OnClick = [this](TComponent* s) { mnuImportSheetClick(s); };
  mnuExportSheet->OnClick = [this](TComponent* s) { mnuExportSheetClick(s); };
  mnuExportCursor->OnClick = [this](TComponent* s) { mnuExportCursorClick(s); };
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
  mnuSaveAs->OnClick = [this](TComponent* s) { mnuSaveAsClick(s); };
  mnuExit->OnClick = [this](TComponent* s) { btnExitClick(s); };
  mnuEdit->OnClick = [this](TComponent* s) { mnuEditClick(s); };
  mnuPaintProgram->OnClick = [this](TComponent* s) { mnuPaintProgramClick(s); };
  mnuTest->OnClick = [this](TComponent* s) { mnuTestClick(s); };
  mnuExportAll->OnClick = [this](TComponent* s) { mnuExportAllClick(s); };
  mnuPreview->OnClick = [this](TComponent* s) { mnuPreviewClick(s); };
  mnuCanvas->OnClick = [this](TComponent* s) { mnuCanvasClick(s); };
  mnuAbout->OnClick = [this](TComponent* s) { mnuAboutClick(s); };
  mnuUndo->OnClick = [this](TComponent* s) { mnuUndoClick(s); };
  mnuRedo->OnClick = [this](TComponent* s) { mnuRedoClick(s); };
  mnuCut->OnClick = [this](TComponent* s) { mnuCutClick(s); };
  mnuCopy->OnClick = [this](TComponent* s) { mnuCopyClick(s); };
  mnuPaste->OnClick = [this](TComponent* s) { mnuPasteClick(s); };
  mnuSelectAll->OnClick = [this](TComponent* s) { mnuSelectAllClick(s); };
  mnuDuplicate->OnClick = [this](TComponent* s) { mnuDuplicateClick(s); };
  mnuReverse->OnClick = [this](TComponent* s) { mnuReverseClick(s); };
  mnuAddEmpty->OnClick = [this](TComponent* s) { mnuAddEmptyClick(s); };
  const std::pair<TMenuItem*, FrameTransform> transforms[] = {{mnuFlipH, FrameTransform::FlipHorizontal},
                                                              {mnuFlipV, FrameTransform::FlipVertical},
                                                              {mnuRotateLeft, FrameTransform::RotateLeft},
                                                              {mnuRotateRight, FrameTransform::RotateRight},
                                                              {mnuRotate180, FrameTransform::Rotate180}};
  for (const auto& [item, t] : transforms)
    item->OnClick = [this, t](TComponent*) { TransformFrames(cursor_, t, false); };
  mnuExportRange->OnClick = [this](TComponent* s) { mnuExportRangeClick(s); };
  MainImage->OnKeyDown = [this](TComponent*, int key, Qt::KeyboardModifiers m) { return BandKey(key, m); };
  MainImage->OnWheel = [this](TComponent*, int notches, Qt::KeyboardModifiers m) { BandWheel(notches, m); };
  listenKey_ = cursor_.Listen([this](CursorEvent e) { CursorChanged(e); });
}

void TKesmar::CursorChanged(CursorEvent event) {
  // The slider mirrors the model without telling it back what it just said.
  Track->Follow(cursor_.Range());
  // A move in the middle of an operation is drawn with the operation's end, once.
  if (event == CursorEvent::Moved && cursor_.Operating()) return;
  if (event == CursorEvent::Changed) {
    if (CurName->Text() != cursor_.Name()) CurName->SetText(cursor_.Name());
    ShowModelState();
  }
  RefreshBand();
}

void TKesmar::ShowModelState() {
  // With a file, the title names it; without one and unmodified it is the program's alone.
  const std::string mark = cursor_.Modified() ? "*" : "";
  if (!currentFile_.empty()) {
    SetCaption(FileNamePart(currentFile_) + mark + " — " + kTitle);
  } else {
    SetCaption(cursor_.Modified() ? cursor_.Name() + mark + " — " + kTitle : std::string(kTitle));
  }
  mnuUndo->SetCaption(cursor_.CanUndo() ? std::string(kUndo) + " " + EscapeMnemonic(cursor_.UndoLabel())
                                        : std::string(kUndo));
  mnuUndo->SetEnabled(cursor_.CanUndo());
  mnuRedo->SetCaption(cursor_.CanRedo() ? std::string(kRedo) + " " + EscapeMnemonic(cursor_.RedoLabel())
                                        : std::string(kRedo));
  mnuRedo->SetEnabled(cursor_.CanRedo());
  // Commands with nothing to act on are off rather than doing nothing.
  const bool frames = cursor_.Frames().Count() > 0, range = cursor_.HasRange();
  for (TMenuItem* item : {mnuExportAll, mnuEdit, mnuCut, mnuCopy, mnuSelectAll, mnuDuplicate, mnuTransform}) {
    item->SetEnabled(frames);
  }
  for (TMenuItem* item : {mnuReverse, mnuExportRange}) item->SetEnabled(range);
  btnExport->SetEnabled(frames);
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

void TKesmar::mnuUndoClick(TComponent*) { cursor_.Undo(); }

void TKesmar::mnuRedoClick(TComponent*) { cursor_.Redo(); }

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
  Canvas.reset();  // both listen to the cursor and write their settings
  Preview.reset();
  edits_.reset();  // removes the files handed out
  settings_->SetPlace(setting::kMainWindowPlace, {ClientLeft(), ClientTop(), 0, 0});
  cursor_.Unlisten(listenKey_);
}

TKesmar::CommandHold::CommandHold(TKesmar& window) : window_(window) { ++window_.holds_; }

TKesmar::CommandHold::~CommandHold() {
  // Made through the timer, not here: a change's failure is shown like any handler's.
  if (--window_.holds_ == 0 && !window_.held_.empty()) window_.heldChanges_->StartOnce(0);
}

bool TKesmar::HeldBack(std::function<void()> change) {
  if (holds_ == 0) return false;
  held_.push_back(std::move(change));
  return true;
}

void TKesmar::HeldChangesTimer(TComponent*) {
  while (holds_ == 0 && !held_.empty()) {
    const std::function<void()> change = std::move(held_.front());
    held_.erase(held_.begin());
    change();
  }
}

void TKesmar::SetEditQuiet(std::chrono::milliseconds quiet) {
  edits_ = std::make_unique<ExternalEdits>([this](const std::string& path) { ExternalEditSaved(path); }, quiet);
}

int TKesmar::AnimationSpeed() const {
  // Before the preview is opened this session, the speed it keeps in the settings.
  return Preview ? Preview->Player().Speed()
                 : settings_->Int(setting::kPreviewFramesPerSecond, kDefaultSpeed, kMinSpeed, kMaxSpeed);
}

void TKesmar::mnuCanvasClick(TComponent*) {
  if (!Canvas) Canvas = std::make_unique<TCanvas>(*this);
  Canvas->Toggle();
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
  edits_->ForgetAll();  // the new frames' ids start over
  currentFile_.clear();
  cursor_.New();
}

// The user typed (or a test set the text): the model takes the name.
void TKesmar::CurNameChange(TComponent*) { cursor_.Rename(CurName->Text()); }

}  // namespace kesmar
