// The main window: layout, start state, New, Exit, About and the test command.
#define KESMAR_WITH_EDITOR
#include "gui_support.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <functional>
#include <ostream>
#include <sstream>
#include <utility>

#include "editor/preview.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"

namespace kesmar {
namespace {

using test::WindowTest;

int CountLines(const std::string& text) {
  int lines = 1;
  for (std::size_t at = text.find("\n"); at != std::string::npos; at = text.find("\n", at + 1)) ++lines;
  return lines;
}

std::string Status(TKesmar* w) { return w->CurCadr->Caption(); }

bool BandIsWhite(TKesmar* w) {
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 352; ++x) {
      if (w->MainImage->Pixel(x, y) != Qt::white) return false;
    }
  }
  return true;
}

// Red exactly on the 2-pixel border of `slot`, nothing else red.
bool OutlineOnlyAt(TKesmar* w, int slot) {
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 352; ++x) {
      const int sx = x - 32 * slot;
      const bool border = sx >= 0 && sx < 32 && (sx < 2 || sx >= 30 || y < 2 || y >= 30);
      if ((w->MainImage->Pixel(x, y) == Qt::red) != border) return false;
    }
  }
  return true;
}

TEST_F(WindowTest, ControlsStandWhereTheLayoutPutsThem) {
  const struct {
    TControl* control;
    int left, top, width, height;
    std::string caption;
    int tab;
  } controls[] = {
      {w->MainImage, 24, 64, 352, 32, "", -1},
      {w->CurName, 8, 24, 185, 21, "cursor_attack", 0},
      {w->Track, 8, 104, 385, 25, "", 1},
      {w->btnLeft, 16, 136, 185, 25, "<", 2},
      {w->btnRight, 208, 136, 185, 25, ">", 3},
      {w->btnAdd, 16, 168, 185, 25, "Добавить кадр после текущего", 4},
      {w->btnDel, 208, 168, 185, 25, "Удалить текущий  кадр", 5},
      {w->btnExport, 16, 200, 185, 25, "Экспортировать кадр", 6},
      {w->btnExit, 208, 200, 185, 25, "Выход нафиг ибо нефиг", 7},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.control->Name);
    EXPECT_EQ(c.control->Widget()->parentWidget(), w->ClientArea());
    EXPECT_EQ(c.control->Left(), c.left);
    EXPECT_EQ(c.control->Top(), c.top);
    EXPECT_EQ(c.control->Width(), c.width);
    EXPECT_EQ(c.control->Height(), c.height);
    EXPECT_EQ(c.control->TabOrder(), c.tab);
    if (auto* b = dynamic_cast<TButton*>(c.control)) {
      EXPECT_EQ(b->Caption(), c.caption);
    }
  }
  EXPECT_EQ(w->CurName->Text(), "cursor_attack");
  EXPECT_EQ(static_cast<QLineEdit*>(w->CurName->Widget())->maxLength(), 64);
  // The edit's label: its caption, left-aligned, 3 pixels above the edit.
  TLabel& label = w->CurName->EditLabel();
  EXPECT_EQ(label.Caption(), "Название курсора:");
  EXPECT_EQ(label.Left(), 8);
  EXPECT_EQ(label.Top() + label.Height() + 3, 24);
  EXPECT_EQ(w->CurCadr->Left(), 200);
  EXPECT_EQ(w->CurCadr->Top(), 8);

  // Tab chain from the name edit, which has the focus at start.
  EXPECT_EQ(QApplication::focusWidget(), w->CurName->Widget());
  std::vector<QWidget*> chain;
  QWidget* at = w->CurName->Widget();
  for (int i = 0; i < 7; ++i) {
    at = at->nextInFocusChain();
    while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible()) at = at->nextInFocusChain();
    chain.push_back(at);
  }
  EXPECT_EQ(chain,
            (std::vector<QWidget*>{w->Track->Widget(), w->btnLeft->Widget(), w->btnRight->Widget(), w->btnAdd->Widget(),
                                   w->btnDel->Widget(), w->btnExport->Widget(), w->btnExit->Widget()}));

  // Only the exit button is the default one, and only it is bold; the window font is 8 points.
  for (TButton* b : {w->btnLeft, w->btnRight, w->btnAdd, w->btnDel, w->btnExport, w->btnExit}) {
    EXPECT_EQ(b->Default(), b == w->btnExit) << b->Name;
    EXPECT_EQ(b->Widget()->font().bold(), b == w->btnExit) << b->Name;
    EXPECT_EQ(b->Widget()->font().pixelSize(), 11) << b->Name;
  }
  EXPECT_EQ(static_cast<QSlider*>(w->Track->Widget())->tickPosition(), QSlider::TicksBelow);
  EXPECT_EQ(static_cast<QSlider*>(w->Track->Widget())->tickInterval(), 1);
}

TEST_F(WindowTest, WindowHasFixedClientAreaPositionAndTitle) {
  QMainWindow* win = w->Window();
  EXPECT_EQ(w->ClientArea()->size(), QSize(398, 231));
  EXPECT_EQ(w->ClientArea()->y(), win->menuBar()->height());
  EXPECT_EQ(win->pos(), QPoint(192, 107));
  EXPECT_EQ(win->minimumSize(), win->maximumSize());
  const Qt::WindowFlags flags = win->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(w->Caption(), "Kesmar");
  EXPECT_EQ(Application->Title(), "Kesmar");
  // The icon comes right after the first paint.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win->windowIcon().isNull(); }, 5'000));
  const QList<QSize> icon = win->windowIcon().availableSizes();
  ASSERT_FALSE(icon.isEmpty());
  EXPECT_EQ(icon.front(), QSize(32, 32));
}

TEST_F(WindowTest, WindowIconIsTheInstalledIconInEverySize) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Window()->windowIcon().isNull(); }, 5'000));
  const QIcon icon = w->Window()->windowIcon();
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString file = QString(KESMAR_FIXTURES "/../../data/icons/%1x%1/org.kesmar.Kesmar.png").arg(size);
    const QImage installed = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(installed.isNull()) << file.toStdString();
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    const QImage shown = icon.pixmap(size, size).toImage();
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied), installed) << size;
  }
}

TEST_F(WindowTest, MenuTreeHasCaptionsShortcutsAndGlyphs) {
  const struct {
    TMenuItem* item;
    TMenuItem* parent;
    std::string caption;
    QKeySequence shortcut;
    int glyph;
  } items[] = {
      {w->mnuFile, nullptr, "Файл", {}, 0},
      {w->mnuNew, w->mnuFile, "Новый", Qt::CTRL | Qt::Key_N, 32},
      {w->mnuOpen, w->mnuFile, "Открыть", Qt::CTRL | Qt::Key_O, 32},
      {w->mnuSave, w->mnuFile, "Сохранить", Qt::CTRL | Qt::Key_S, 32},
      {w->mnuExit, w->mnuFile, "Выход", Qt::ALT | Qt::Key_Backspace, 0},
      {w->mnuCorrect, nullptr, "Правка", {}, 0},
      {w->mnuUndo, w->mnuCorrect, "Отменить", Qt::CTRL | Qt::Key_Z, 0},
      {w->mnuRedo, w->mnuCorrect, "Повторить", Qt::CTRL | Qt::Key_Y, 0},
      {w->mnuToolz, nullptr, "Инструменты", {}, 0},
      {w->mnuEdit, w->mnuToolz, "Редактровать кадр", {}, 0},
      {w->mnuTest, w->mnuToolz, "Тездовая Кнобга", {}, 16},
      {w->mnuExportAll, w->mnuToolz, "Экспортировать все кадры", {}, 0},
      {w->mnuAbout, nullptr, "О программе", {}, 0},
  };
  QMenuBar* bar = w->Window()->menuBar();
  QList<QAction*> top;
  for (const auto& i : items) {
    SCOPED_TRACE(i.item->Name);
    EXPECT_EQ(i.item->Caption(), i.caption);
    EXPECT_EQ(i.item->ShortCut(), i.shortcut);
    EXPECT_EQ(i.item->Action()->shortcut(), i.shortcut);
    if (i.parent == nullptr) {
      top.push_back(i.item->Action());
    } else {
      EXPECT_TRUE(i.parent->Submenu()->actions().contains(i.item->Action()));
    }
    if (i.glyph > 0) {
      const QList<QSize> sizes = i.item->Action()->icon().availableSizes();
      ASSERT_EQ(sizes.size(), 1);
      EXPECT_EQ(sizes.front(), QSize(i.glyph, i.glyph));
      // The menu draws it at that size.
      QMenu* menu = i.parent->Submenu();
      EXPECT_EQ(menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu), i.glyph);
      EXPECT_GE(menu->actionGeometry(i.item->Action()).height(), i.glyph);  // rows do not overlap
    } else {
      EXPECT_TRUE(i.item->Action()->icon().isNull());
    }
  }
  EXPECT_EQ(bar->actions(), top);
  EXPECT_EQ(w->mnuAbout->Submenu(), nullptr);
}

// Each shortcut, pressed in the window, chooses its item: the window's keys as they always were.
TEST_F(WindowTest, EveryShortcutChoosesItsItem) {
  const struct {
    TMenuItem* item;
    QList<QKeySequence> keys;
  } items[] = {
      {w->mnuNew, {Qt::CTRL | Qt::Key_N}},
      {w->mnuOpen, {Qt::CTRL | Qt::Key_O}},
      {w->mnuSave, {Qt::CTRL | Qt::Key_S}},
      {w->mnuImportSheet, {Qt::CTRL | Qt::Key_I}},
      {w->mnuExportSheet, {Qt::CTRL | Qt::Key_E}},
      {w->mnuExit, {Qt::ALT | Qt::Key_Backspace}},
      {w->mnuUndo, {Qt::CTRL | Qt::Key_Z}},
      {w->mnuRedo, {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}},
      {w->mnuPreview, {Qt::Key_F7}},
  };
  for (const auto& i : items) {
    SCOPED_TRACE(i.item->Name);
    EXPECT_EQ(i.item->Action()->shortcuts(), i.keys);
    const TNotifyEvent kept = i.item->OnClick;
    const bool enabled = i.item->Enabled();
    int clicks = 0;
    i.item->OnClick = [&](TComponent*) { ++clicks; };
    i.item->SetEnabled(true);  // undo and redo, with nothing to undo
    for (const QKeySequence& key : i.keys) QTest::keySequence(w->Window(), key);
    i.item->SetEnabled(enabled);
    i.item->OnClick = kept;
    EXPECT_EQ(clicks, i.keys.size());
  }
}

// Every title and item has its own letter in its menu (Cyrillic, as a Russian layout types);
// Alt+letter opens a menu and F10 the bar's first one, the captions shown without the marks.
TEST_F(WindowTest, MenusAreReachableFromTheKeyboard) {
  QMenuBar* bar = w->Window()->menuBar();
  std::vector<std::pair<QString, QList<QAction*>>> menus = {{"bar", bar->actions()}};
  for (QMenu* menu : bar->findChildren<QMenu*>()) menus.emplace_back(menu->objectName(), menu->actions());
  ASSERT_GE(menus.size(), 5u);  // the bar, «Файл», «Недавние», «Правка», «Инструменты»
  for (const auto& [name, actions] : menus) {
    SCOPED_TRACE(name.toStdString());
    std::vector<QKeySequence> seen;
    for (QAction* action : actions) {
      if (action->isSeparator()) continue;
      SCOPED_TRACE(action->text().toStdString());
      const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
      ASSERT_FALSE(mnemonic.isEmpty());
      EXPECT_EQ(std::count(seen.begin(), seen.end(), mnemonic), 0);
      seen.push_back(mnemonic);
    }
  }
  EXPECT_EQ(QKeySequence::mnemonic(w->mnuFile->Action()->text()), QKeySequence(Qt::ALT | Qt::Key(0x0424)));  // Ф
  EXPECT_EQ(w->mnuSaveAs->Caption(), "Сохранить как…");

  QTest::sendKeyEvent(QTest::Click, w->Window(), Qt::Key(0x0424), QString::fromUtf8("ф"), Qt::AltModifier);
  EXPECT_EQ(bar->activeAction(), w->mnuFile->Action());
  EXPECT_TRUE(w->mnuFile->Submenu()->isVisible());
  w->mnuFile->Submenu()->hide();
  bar->setActiveAction(nullptr);
  ASSERT_EQ(bar->activeAction(), nullptr);

  QTest::keyClick(w->Window(), Qt::Key_F10);
  EXPECT_EQ(bar->activeAction(), w->mnuFile->Action());
  w->mnuFile->Submenu()->hide();
}

// With a Latin layout on, a Cyrillic mnemonic's key gives a Latin letter: Alt+A (the key of Ф)
// opens «Файл» from the name field without typing into it, and in an open menu the key of an
// item's letter chooses it, submenus included.
TEST_F(WindowTest, TheKeysOfTheMnemonicsActInALatinLayoutToo) {
  QMenuBar* bar = w->Window()->menuBar();
  QWidget* name = w->CurName->Widget();
  name->setFocus();
  const std::string before = w->CurName->Text();
  QTest::sendKeyEvent(QTest::Click, name, Qt::Key_A, QString("a"), Qt::AltModifier);
  EXPECT_EQ(w->CurName->Text(), before);
  EXPECT_EQ(bar->activeAction(), w->mnuFile->Action());
  EXPECT_TRUE(w->mnuFile->Submenu()->isVisible());
  w->mnuFile->Submenu()->hide();
  bar->setActiveAction(nullptr);

  // «&Инструменты» is on B; in it «&Просмотр анимации» on G.
  QTest::sendKeyEvent(QTest::Click, name, Qt::Key_B, QString("b"), Qt::AltModifier);
  ASSERT_TRUE(w->mnuToolz->Submenu()->isVisible());
  QTest::sendKeyEvent(QTest::Click, w->mnuToolz->Submenu(), Qt::Key_G, QString("g"), Qt::NoModifier);
  EXPECT_FALSE(w->mnuToolz->Submenu()->isVisible());
  ASSERT_NE(w->Preview, nullptr);
  EXPECT_TRUE(w->Preview->Visible());
  w->Preview->Hide();

  // «&Правка» on G, then «П&реобразовать» on H opens its submenu.
  Load(3, 2);
  QTest::sendKeyEvent(QTest::Click, name, Qt::Key_G, QString("g"), Qt::AltModifier);
  ASSERT_TRUE(w->mnuCorrect->Submenu()->isVisible());
  QTest::sendKeyEvent(QTest::Click, w->mnuCorrect->Submenu(), Qt::Key_H, QString("h"), Qt::NoModifier);
  EXPECT_TRUE(w->mnuTransform->Submenu()->isVisible());
  w->mnuTransform->Submenu()->hide();
  w->mnuCorrect->Submenu()->hide();
  EXPECT_EQ(w->Cursor().Frames().Count(), 3);
}

// A Latin mnemonic keeps its own key: Z chooses «&Zoom», not «&Ящик», whose Russian key it is.
TEST(LatinMnemonics, AKeyAMnemonicOfItsOwnClaimsKeepsIt) {
  QMainWindow window;
  TMainMenu menu(&window, "menu");
  window.setMenuBar(menu.Bar());
  TMenuItem* sub = menu.AddSubmenu("sub", "&Вид");
  TMenuItem* zoom = menu.AddItem(sub, "zoom", "&Zoom");
  TMenuItem* box = menu.AddItem(sub, "box", "&Ящик");
  std::vector<std::string> chosen;
  zoom->OnClick = [&](TComponent*) { chosen.push_back("zoom"); };
  box->OnClick = [&](TComponent*) { chosen.push_back("box"); };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (int key : {int(Qt::Key_Z), 0x042F}) {  // Z, then Я
    menu.Bar()->setActiveAction(sub->Action());
    ASSERT_TRUE(sub->Submenu()->isVisible());
    const QString text = key == Qt::Key_Z ? QString("z") : QString::fromUtf8("я");
    QTest::sendKeyEvent(QTest::Click, sub->Submenu(), Qt::Key(key), text, Qt::NoModifier);
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{"zoom", "box"}));
}

TEST_F(WindowTest, DialogsHaveTheirFiltersOptionsAndTitles) {
  const std::string texture =
      "Формат текстур Тарвен (*.mmp)|*.mmp|Direct Draw Surface (*.dds)|*.dds|Битмап Виндоус (*.bmp)|*.bmp";
  const struct {
    TFileDialog* dialog;
    TFileDialog::Kind kind;
    std::string filter;
    TOpenOptions options;
    std::string title;
  } dialogs[] = {
      {w->OpenDialog, TFileDialog::Kind::Open, texture, 0, "Открываем курсор! =)"},
      {w->SaveDialog, TFileDialog::Kind::Save, texture, ofOverwritePrompt, ""},
      {w->OpenFrame, TFileDialog::Kind::Open, std::string("\"") + kFrameFilter + "\"", ofAllowMultiSelect, ""},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.dialog->Name);
    EXPECT_EQ(d.dialog->DialogKind(), d.kind);
    EXPECT_EQ(d.dialog->Filter, d.filter);
    EXPECT_EQ(d.dialog->Options, d.options);
    EXPECT_EQ(d.dialog->Title, d.title);
  }
}

TEST_F(WindowTest, StartState) {
  EXPECT_EQ(w->CurName->Text(), "cursor_attack");
  EXPECT_EQ(Status(w), "Текущий кадр: 0\nВсего кадров: 0");
  EXPECT_EQ(w->Track->Min(), 0);
  EXPECT_EQ(w->Track->Max(), 1);
  EXPECT_EQ(w->Track->Position(), 0);
  EXPECT_EQ(w->Cursor().Frames().Count(), 0);
  EXPECT_EQ(w->SelectedSlot(), -1);
  EXPECT_TRUE(BandIsWhite(w));
  // The system's own spelling of the folder, with its separator ("Z:\\...\\bin\\" under wine).
  const QString bin = QDir::toNativeSeparators(QFileInfo(QStringLiteral(KESMAR_BIN_DIR)).absoluteFilePath());
  EXPECT_EQ(w->ExeDir(), (bin + QDir::separator()).toStdString());
  EXPECT_EQ(w->TextureFilter(),
            "Формат текстур Тарвен (*.mmp)|*.mmp|Direct Draw Surface (*.dds)|*.dds|Битмап Виндоус (*.bmp)|*.bmp");
}

TEST_F(WindowTest, NewRightAfterStartOutlinesTheFirstSlot) {
  w->mnuNew->Click();
  EXPECT_EQ(w->Track->Min(), 1);
  EXPECT_EQ(w->Track->Max(), 1);
  EXPECT_EQ(w->Track->Position(), 1);
  EXPECT_EQ(Status(w), "Текущий кадр: 1\nВсего кадров: 0");
  EXPECT_EQ(w->SelectedSlot(), 0);
  EXPECT_TRUE(OutlineOnlyAt(w, 0));
  EXPECT_EQ(w->MainImage->Pixel(16, 16), QColor(Qt::white));
}

TEST_F(WindowTest, NewWithTwentyFramesEmptiesAndPutsTheNameBack) {
  Load(20, 7);
  QLineEdit* edit = static_cast<QLineEdit*>(w->CurName->Widget());
  edit->selectAll();
  QTest::keyClicks(edit, "walk");
  ASSERT_EQ(w->CurName->Text(), "walk");
  questions_.Answer(TAnswer::No);                                // the typed name is a change: asked about, not saved
  QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);  // the real shortcut
  EXPECT_EQ(questions_.Questions(), std::vector<std::string>{"Сохранить изменения в курсоре «walk»?"});
  EXPECT_EQ(w->Cursor().Frames().Count(), 0);
  EXPECT_EQ(w->Track->Min(), 1);
  EXPECT_EQ(w->Track->Max(), 1);
  EXPECT_EQ(w->Track->Position(), 1);
  EXPECT_EQ(w->CurName->Text(), "cursor_attack");
  EXPECT_EQ(Status(w), "Текущий кадр: 1\nВсего кадров: 0");
  EXPECT_TRUE(OutlineOnlyAt(w, 0));
  EXPECT_EQ(w->MainImage->Pixel(48, 16), QColor(Qt::white));
}

TEST_F(WindowTest, AboutAndTestShowTheirTextsAndChangeNothing) {
  Load(3, 2);
  const struct {
    TMenuItem* item;
    int lines;
  } items[] = {{w->mnuAbout, 5}, {w->mnuTest, 4}};
  for (const auto& i : items) {
    MessageRecorder recorder;
    i.item->Click();
    ASSERT_EQ(recorder.Messages().size(), 1u) << i.item->Name;
    EXPECT_EQ(CountLines(recorder.Messages()[0]), i.lines) << i.item->Name;
    EXPECT_EQ(w->Cursor().Frames().Count(), 3);
    EXPECT_EQ(w->Track->Position(), 2);
    EXPECT_EQ(w->CurName->Text(), "cursor_attack");
    EXPECT_EQ(Status(w), "Текущий кадр: 2\nВсего кадров: 3");
    EXPECT_TRUE(OutlineOnlyAt(w, 1));
  }
  MessageRecorder recorder;
  w->mnuAbout->Click();
  EXPECT_NE(recorder.Messages()[0].find("проект Kesmar"), std::string::npos);
}

TEST_F(WindowTest, NameTakesAtMost64TypedCharacters) {
  QLineEdit* edit = static_cast<QLineEdit*>(w->CurName->Widget());
  edit->clear();
  QTest::keyClicks(edit, QString(70, QChar('x')));
  EXPECT_EQ(edit->text(), QString(64, QChar('x')));
  // Characters, not bytes: Cyrillic letters take two bytes each in UTF-8.
  edit->clear();
  for (int i = 0; i < 70; ++i) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(u'ж')));
    QApplication::sendEvent(edit, &press);
  }
  EXPECT_EQ(edit->text(), QString(64, QChar(u'ж')));
  EXPECT_EQ(w->CurName->Text().size(), 128u);
}

TEST_F(WindowTest, EnterOnAnotherButtonClicksThatButton) {
  int clicks = 0;
  w->btnLeft->OnClick = [&](TComponent*) { ++clicks; };
  w->btnLeft->Widget()->setFocus();
  QTest::keyClick(w->btnLeft->Widget(), Qt::Key_Return);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(w->Visible());
}

// Every caption is readable whole inside its control at the designed size.
TEST_F(WindowTest, CaptionsFitTheirControls) {
#ifdef _WIN32
  // Windows has the designed face; wine has not, and falls back to a much wider serif one.
  if (!QFontInfo(w->btnAdd->Widget()->font()).exactMatch())
    GTEST_SKIP() << "the window's font is not installed (wine has no Microsoft Sans Serif)";
#endif
  for (TButton* b : {w->btnLeft, w->btnRight, w->btnAdd, w->btnDel, w->btnExport, w->btnExit}) {
    QWidget* q = b->Widget();
    QStyleOptionButton opt;
    opt.initFrom(q);
    opt.rect = q->rect();
    const QRect inside = q->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, q);
    const int text = QFontMetrics(q->font()).horizontalAdvance(QString::fromUtf8(b->Caption()));
    EXPECT_LE(text, inside.width()) << b->Name << ": text " << text << " in " << inside.width();
    EXPECT_LE(q->sizeHint().width(), q->width()) << b->Name;  // Qt's own measure, margins included
  }
  QLineEdit* edit = static_cast<QLineEdit*>(w->CurName->Widget());
  EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(edit->text()), edit->contentsRect().width() - 4);
  // The labels size themselves: their text fits, and they stay inside the window, clear of
  // the band and the edit; the status label with the longest numbers it can show.
  Load(2, 1);
  w->CurCadr->SetCaption("Текущий кадр: 2147483647\nВсего кадров: 2147483647");
  for (TLabel* l : {w->CurCadr, &w->CurName->EditLabel()}) {
    QWidget* q = l->Widget();
    const QFontMetrics fm(q->font());
    std::istringstream lines(l->Caption());
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      EXPECT_LE(fm.horizontalAdvance(QString::fromUtf8(line)), q->width()) << l->Name;
    }
    EXPECT_LE(q->geometry().right(), 398) << l->Name;
    EXPECT_FALSE(q->geometry().intersects(w->MainImage->Widget()->geometry())) << l->Name;
    EXPECT_FALSE(q->geometry().intersects(edit->geometry())) << l->Name;
  }
}

// Every way out closes the window at once, without a question, and the loop ends with 0.
class ExitTest : public testing::TestWithParam<std::pair<const char*, std::function<void(TKesmar*)>>> {};

TEST_P(ExitTest, EndsTheProgramWithZero) {
  auto form = CreateForm<TKesmar>();
  TKesmar* w = form.get();
  CFrames frames;
  for (int i = 0; i < 5; ++i) frames.InsertAfter(i, test::SolidFrame(test::FrameColour(i)));
  w->Cursor().Load(std::move(frames), w->Cursor().Name());
  MessageRecorder recorder;
  ScriptedQuestions questions;
  QTimer guard;  // a way that fails would leave the loop running
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(5000);
  QTimer::singleShot(0, [w] {
    w->Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->Window()));
    GetParam().second(w);
  });
  EXPECT_EQ(Application->Run(*form), 0);
  EXPECT_FALSE(w->Visible());
  EXPECT_TRUE(recorder.Messages().empty());
  EXPECT_TRUE(questions.Questions().empty());
  form.reset();
}

}  // namespace
// A way prints as its name (found through the function's argument type, so not in the unnamed namespace).
void PrintTo(const std::pair<const char*, std::function<void(TKesmar*)>>& way, std::ostream* os) { *os << way.first; }
namespace {

INSTANTIATE_TEST_SUITE_P(
    Ways, ExitTest,
    testing::Values(
        std::make_pair("ExitButton", std::function<void(TKesmar*)>([](TKesmar* w) {
                         QTest::mouseClick(w->btnExit->Widget(), Qt::LeftButton);
                       })),
        std::make_pair("ExitMenuItem", std::function<void(TKesmar*)>([](TKesmar* w) { w->mnuExit->Click(); })),
        std::make_pair("AltBackspaceInName", std::function<void(TKesmar*)>([](TKesmar* w) {
                         QTest::keyClick(w->CurName->Widget(), Qt::Key_Backspace, Qt::AltModifier);
                       })),
        std::make_pair("EnterOnTrack", std::function<void(TKesmar*)>([](TKesmar* w) {
                         w->Track->Widget()->setFocus();
                         QTest::keyClick(w->Track->Widget(), Qt::Key_Enter, Qt::KeypadModifier);
                       })),
        std::make_pair("CloseBox", std::function<void(TKesmar*)>([](TKesmar* w) { w->Window()->close(); }))),
    [](const auto& info) { return std::string(info.param.first); });

}  // namespace
}  // namespace kesmar
