// Work is never lost in silence: the modified mark, the save question on every way out,
// undo and redo through the menu and its keys, Enter in the name, saves that cannot be done,
// exports that would replace files, and a write beyond the file-size limit.
#include "command_support.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "frames/strip.h"
#include "editor/external_edit.h"
#include "image/bmp_codec.h"
#include "platform/termination.h"

namespace kesmar {
namespace {

using test::CommandTest;
using test::FrameColour;

const char kQuestion[] = "Сохранить изменения в курсоре «walk»?";

// What the window shows of the cursor.
struct Seen {
  std::vector<int> frames;
  std::int32_t position, max;
  std::string name, status;
  friend bool operator==(const Seen&, const Seen&) = default;
};

class UnsavedWorkTest : public CommandTest {
 protected:
  // Three frames opened from `file` (walk.bmp), then frame 2 deleted: modified.
  void ModifiedWalk(const std::string& file = "walk.bmp") {
    WriteFrames(file, {1, 2, 3});
    OpenThroughShortcut(Path(file));
    ASSERT_FALSE(w->Cursor().Modified());
    w->Track->SetPosition(2);
    Click(w->btnDel);
    ASSERT_TRUE(w->Cursor().Modified());
    messages_.Clear();
  }

  // Writes frames of FrameColour(numbers) as a strip bitmap with our own writer.
  void WriteFrames(const std::string& name, const std::vector<int>& numbers) {
    CFrames frames;
    for (int n : numbers) frames.InsertAfter(frames.Count(), test::SolidFrame(FrameColour(n)));
    WriteBytes(Path(name), Encoded(frames));
  }
  static QByteArray Encoded(const CFrames& frames) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(*AssembleStrip(frames));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }
  QByteArray Bytes(const std::string& path) const {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool Exists(const std::string& path) const { return QFileInfo(QString::fromStdString(path)).isFile(); }
};

TEST_F(UnsavedWorkTest, TitleMarksTheModifiedCursorUntilSavedOrUndone) {
  EXPECT_EQ(w->Caption(), "Kesmar");
  // Without a file of its own the title names the cursor.
  Load(2, 1);
  Click(w->btnRight);
  EXPECT_EQ(w->Caption(), "cursor_attack* — Kesmar");
  // With one, the file.
  questions_.Answer(TAnswer::No);
  ModifiedWalk();
  EXPECT_EQ(w->Caption(), "walk.bmp* — Kesmar");
  QTest::keyClick(w->Window(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->Caption(), "walk.bmp — Kesmar");  // back at the opened state
  QTest::keyClick(w->Window(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(w->Caption(), "walk.bmp* — Kesmar");
  dialogs_.Choose(Path("walk2.bmp"));
  QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Saved " + Path("walk2.bmp")});
  EXPECT_EQ(w->Caption(), "walk2.bmp — Kesmar");
  // Undoing past the save is a change again; a cancelled save keeps the mark.
  QTest::keyClick(w->Window(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->Caption(), "walk2.bmp* — Kesmar");
  dialogs_.Cancel();
  QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w->Caption(), "walk2.bmp* — Kesmar");
  questions_.Answer(TAnswer::No);
  QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(w->Caption(), "Kesmar");
}

// Every way that discards the cursor asks first; each answer does what it says.
TEST_F(UnsavedWorkTest, EveryWayOutAsksAndEachAnswerIsHonoured) {
  struct Way {
    const char* name;
    std::function<void(UnsavedWorkTest&)> take;
    bool closes;  // a way out of the program, not a new cursor
  };
  const Way ways[] = {
      {"exit button", [](UnsavedWorkTest& t) { t.Click(t.w->btnExit); }, true},
      {"Alt+Backspace", [](UnsavedWorkTest& t) { QTest::keyClick(t.w->Window(), Qt::Key_Backspace, Qt::AltModifier); },
       true},
      {"close box", [](UnsavedWorkTest& t) { t.w->Window()->close(); }, true},
      {"Enter on the slider",
       [](UnsavedWorkTest& t) {
         t.w->Track->Widget()->setFocus();
         QTest::keyClick(t.w->Track->Widget(), Qt::Key_Return);
       },
       true},
      {"New", [](UnsavedWorkTest& t) { QTest::keyClick(t.w->Window(), Qt::Key_N, Qt::ControlModifier); }, false},
      {"Open",
       [](UnsavedWorkTest& t) {
         t.dialogs_.Choose(t.Path("other.bmp"));
         QTest::keyClick(t.w->Window(), Qt::Key_O, Qt::ControlModifier);
       },
       false},
  };
  enum class Reply { Save, SaveCancelled, SaveFails, Discard, Cancel };
  const Reply replies[] = {Reply::Save, Reply::SaveCancelled, Reply::SaveFails, Reply::Discard, Reply::Cancel};
  CFrames kept;  // what the modified cursor holds: frames 1 and 3
  kept.InsertAfter(0, test::SolidFrame(FrameColour(1)));
  kept.InsertAfter(1, test::SolidFrame(FrameColour(3)));
  WriteFrames("other.bmp", {7, 8});

  for (const Way& way : ways) {
    for (const Reply reply : replies) {
      SCOPED_TRACE(testing::Message() << way.name << ", reply " << static_cast<int>(reply));
      Restart();
      ModifiedWalk("walk.tex");  // opened by its content, no file Save could write again: it asks
      questions_.Clear();
      const std::string target = Path("saved.bmp");
      QFile::remove(QString::fromStdString(target));
      switch (reply) {
        case Reply::Save:
          questions_.Answer(TAnswer::Yes);
          dialogs_.Choose(target);
          break;
        case Reply::SaveCancelled:
          questions_.Answer(TAnswer::Yes);
          dialogs_.Cancel();
          break;
        case Reply::SaveFails:
          questions_.Answer(TAnswer::Yes);
          dialogs_.Choose(Path("no folder/saved.bmp"));
          break;
        case Reply::Discard: questions_.Answer(TAnswer::No); break;
        case Reply::Cancel: questions_.Answer(TAnswer::Cancel); break;
      }
      way.take(*this);
      EXPECT_EQ(questions_.Questions(), std::vector<std::string>{kQuestion});
      const bool goesOn = reply == Reply::Save || reply == Reply::Discard;
      if (reply == Reply::Save) {
        EXPECT_EQ(Bytes(target), Encoded(kept));
      } else {
        EXPECT_FALSE(Exists(target));
      }
      if (way.closes) {
        EXPECT_EQ(w->Visible(), !goesOn);
      } else if (goesOn) {
        EXPECT_EQ(FrameNumbers(), (way.name == std::string("New") ? std::vector<int>{} : std::vector<int>{7, 8}));
        EXPECT_FALSE(w->Cursor().Modified());
      }
      if (!goesOn) {
        EXPECT_TRUE(w->Visible());
        EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 3}));
        EXPECT_TRUE(w->Cursor().Modified());
        EXPECT_EQ(w->Caption(), "walk* — Kesmar");
      }
      dialogs_.DropPending();
    }
  }
}

TEST_F(UnsavedWorkTest, UnmodifiedCursorIsDiscardedWithoutAQuestion) {
  WriteFrames("walk.bmp", {1, 2});
  OpenThroughShortcut(Path("walk.bmp"));
  Click(w->btnRight);
  QTest::keyClick(w->Window(), Qt::Key_Z, Qt::ControlModifier);  // back to the state opened
  QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(w->Cursor().Frames().Count(), 0);
  Click(w->btnExit);
  EXPECT_FALSE(w->Visible());
  EXPECT_TRUE(questions_.Questions().empty());
}

// Enter in the name takes the name and keeps the focus; elsewhere it still clicks the exit
// button, which then asks about the renamed cursor.
TEST_F(UnsavedWorkTest, EnterInTheNameAcceptsItAndStaysThere) {
  Load(2, 1);
  auto* edit = static_cast<QLineEdit*>(w->CurName->Widget());
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "walk");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(w->Visible());
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_EQ(w->Cursor().Name(), "walk");
  EXPECT_EQ(w->mnuUndo->Caption(), "Отменить переименование");
  EXPECT_EQ(w->Cursor().UndoCount(), 1u);  // the typing is one step
  EXPECT_TRUE(questions_.Questions().empty());
  // A second name after Enter is a step of its own.
  QTest::keyClicks(edit, "2");
  EXPECT_EQ(w->Cursor().UndoCount(), 2u);
  QTest::keyClick(w->Window(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->CurName->Text(), "walk");

  questions_.Answer(TAnswer::Cancel);
  w->Track->Widget()->setFocus();
  QTest::keyClick(w->Track->Widget(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(questions_.Questions(), std::vector<std::string>{kQuestion});
  EXPECT_TRUE(w->Visible());
}

// Each command undone through Ctrl+Z and redone through Ctrl+Y and Ctrl+Shift+Z, at the ends
// of the list and in its middle: frames, position, name, status and menu follow.
TEST_F(UnsavedWorkTest, UndoAndRedoOfEveryCommandThroughTheKeys) {
  struct Case {
    const char* name;
    int count, position;
    std::function<void(UnsavedWorkTest&)> command;
    const char* label;
  };
  const auto add = [](std::vector<int> numbers) {
    return [numbers](UnsavedWorkTest& t) {
      std::vector<std::string> files;
      for (int n : numbers) files.push_back(t.SolidBitmap("f" + std::to_string(n) + ".bmp", FrameColour(n)));
      t.dialogs_.ChooseMany(files);
      t.Click(t.w->btnAdd);
    };
  };
  const auto click = [](TButton* TKesmar::*button) { return [button](UnsavedWorkTest& t) { t.Click(t.w->*button); }; };
  const auto rename = [](UnsavedWorkTest& t) {
    auto* edit = static_cast<QLineEdit*>(t.w->CurName->Widget());
    edit->setFocus();
    QTest::keyClicks(edit, "_run");
    QTest::keyClick(edit, Qt::Key_Return);
  };
  const Case cases[] = {
      {"< in the middle", 5, 3, click(&TKesmar::btnLeft), "перемещение кадра"},
      {"< on the last", 5, 5, click(&TKesmar::btnLeft), "перемещение кадра"},
      {"> on the first", 5, 1, click(&TKesmar::btnRight), "перемещение кадра"},
      {"> in the middle", 5, 3, click(&TKesmar::btnRight), "перемещение кадра"},
      {"insert after the first", 5, 1, add({20}), "вставку кадра"},
      {"insert two in the middle", 5, 3, add({20, 21}), "вставку кадров"},
      {"insert after the last", 5, 5, add({20}), "вставку кадра"},
      {"delete the first", 5, 1, click(&TKesmar::btnDel), "удаление кадра"},
      {"delete in the middle", 5, 3, click(&TKesmar::btnDel), "удаление кадра"},
      {"delete the last", 5, 5, click(&TKesmar::btnDel), "удаление кадра"},
      {"delete the only frame", 1, 1, click(&TKesmar::btnDel), "удаление кадра"},
      {"rename", 3, 2, rename, "переименование"},
  };
  const auto seen = [this] {
    return Seen{FrameNumbers(), w->Track->Position(), w->Track->Max(), w->CurName->Text(), w->CurCadr->Caption()};
  };
  for (const Case& c : cases) {
    for (const bool shiftZ : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (shiftZ ? ", Ctrl+Shift+Z" : ", Ctrl+Y"));
      Restart();
      Load(c.count, c.position);
      EXPECT_FALSE(w->mnuUndo->Enabled());
      EXPECT_FALSE(w->mnuRedo->Enabled());
      const Seen before = seen();
      c.command(*this);
      const Seen after = seen();
      ASSERT_NE(after, before);
      EXPECT_EQ(w->mnuUndo->Caption(), std::string("Отменить ") + c.label);
      EXPECT_TRUE(w->mnuUndo->Enabled());
      w->Track->Widget()->setFocus();
      QTest::keyClick(w->Window(), Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(seen(), before);
      EXPECT_FALSE(w->mnuUndo->Enabled());
      EXPECT_EQ(w->mnuRedo->Caption(), std::string("Повторить ") + c.label);
      EXPECT_EQ(w->mnuUndo->Caption(), "Отменить");
      EXPECT_EQ(w->Caption(), "Kesmar");
      if (shiftZ) {
        QTest::keyClick(w->Window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      } else {
        QTest::keyClick(w->Window(), Qt::Key_Y, Qt::ControlModifier);
      }
      EXPECT_EQ(seen(), after);
      EXPECT_FALSE(w->mnuRedo->Enabled());
      EXPECT_NE(w->Caption(), "Kesmar");
    }
  }
}

TEST_F(UnsavedWorkTest, OpenAndNewStartANewHistory) {
  ModifiedWalk();
  questions_.Answer(TAnswer::No);
  QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_FALSE(w->mnuUndo->Enabled());
  QTest::keyClick(w->Window(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->Cursor().Frames().Count(), 0);
  EXPECT_EQ(w->CurName->Text(), "cursor_attack");
}

// Saves that cannot be done say why, before any converter runs, and write nothing.
TEST_F(UnsavedWorkTest, FailedSavesSaySoAndWriteNothing) {
  const std::string head = "Не удалось сохранить файл:\n";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("no tools"))));
  struct Case {
    const char* name;
    int frames;
    const char* file;
    bool tools;
    std::string reason;
  };
  const Case cases[] = {
      {"no extension", 2, "walk", true, "У имени файла нет расширения. Сохранить можно в файлы .mmp, .dds и .bmp."},
      {"unknown extension", 2, "walk.png", true,
       "Расширение «.png» не поддерживается. Сохранить можно в файлы .mmp, .dds и .bmp."},
      {"513 frames as dds", 513, "walk.dds", true,
       "В файл .dds можно сохранить не больше 512 кадров (высота не больше 16384 пикселей), а кадров 513. "
       "В файл .bmp можно сохранить сколько угодно кадров."},
      {"513 frames as mmp", 513, "walk.mmp", true,
       "В файл .mmp можно сохранить не больше 512 кадров (высота не больше 16384 пикселей), а кадров 513. "
       "В файл .bmp можно сохранить сколько угодно кадров."},
      {"no converters", 2, "walk.mmp", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Load(c.frames, 1);
    Click(w->btnRight);
    w->SetExeDir(c.tools ? std::string(KESMAR_BIN_DIR "/") : Path("no tools") + "/");
    messages_.Clear();
    dialogs_.Choose(Path(c.file));
    QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(messages_.Messages().size(), 1u);
    const std::string& told = messages_.Messages()[0];
    if (c.reason.empty()) {
      EXPECT_EQ(told, head + Path(c.file) + "\nНе найдена программа-конвертер texconv.exe в папке:\n" +
                          Path("no tools") + "/");
    } else {
      EXPECT_EQ(told, head + Path(c.file) + "\n" + c.reason);
    }
    EXPECT_FALSE(Exists(Path(c.file)));
    EXPECT_TRUE(w->Cursor().Modified());
  }
  // 512 frames fit.
  Restart();
  Load(512, 1);
  dialogs_.Choose(Path("walk512.dds"));
  QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(messages_.Messages().back(), "Saved " + Path("walk512.dds"));
}

// The dialog asked about "cur.DDS"; the file really written is "cur.dds", asked about here.
TEST_F(UnsavedWorkTest, OverwriteQuestionNamesTheFileReallyReplaced) {
  const std::string real = Path("cur.dds");
  WriteBytes(real, "an older surface");
  for (const TAnswer answer : {TAnswer::No, TAnswer::Yes}) {
    SCOPED_TRACE(answer == TAnswer::Yes ? "yes" : "no");
    Load(2, 1);
    Click(w->btnRight);
    questions_.Clear();
    questions_.Answer(answer);
    messages_.Clear();
    dialogs_.Choose(Path("cur.DDS"));
    QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(questions_.Questions(), std::vector<std::string>{"Файл «" + real + "» уже существует.\nЗаменить его?"});
    // By its listed name: Windows' file names ignore case, so "cur.DDS" would find "cur.dds".
    const QFileInfo typed(QString::fromStdString(Path("cur.DDS")));
    EXPECT_FALSE(typed.dir().entryList(QDir::Files).contains(typed.fileName(), Qt::CaseSensitive));
    if (answer == TAnswer::No) {
      EXPECT_EQ(Bytes(real), QByteArray("an older surface"));
      EXPECT_TRUE(messages_.Messages().empty());
      EXPECT_TRUE(w->Cursor().Modified());
    } else {
      EXPECT_TRUE(Bytes(real).startsWith("DDS "));
      EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Saved " + real});
      EXPECT_FALSE(w->Cursor().Modified());
    }
  }
}

// A second Edit asks before it replaces a Temp.bmp the paint program changed and that was
// not brought back; once it came back by Add, no question.
TEST_F(UnsavedWorkTest, EditAsksBeforeReplacingAChangedTempFrame) {
  const QString programs = QString::fromStdString(Path("programs"));
  ASSERT_TRUE(QDir().mkpath(programs));
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", programs.toUtf8());  // no paint program: the opener is tried and fails quietly
  w->SetExeDir(dir_.path().toStdString() + "/");
  Load(3, 1);
  w->mnuEdit->Click();
  const std::string temp = w->Edits().Folder() + "Temp.bmp";
  ASSERT_TRUE(Exists(temp));
  const QByteArray first = Bytes(temp);
  // Edited again without a change: no question.
  w->mnuEdit->Click();
  EXPECT_TRUE(questions_.Questions().empty());
  // Painted over, not brought back, and the same frame edited again (another frame gets a
  // file of its own, Temp2.bmp, so nothing of this one could be lost).
  ASSERT_TRUE(SaveBmpFile(temp, *test::SolidFrame(FrameColour(50))));
  const QByteArray painted = Bytes(temp);
  questions_.Answer(TAnswer::No);
  w->mnuEdit->Click();
  const std::string question = "Кадр в файле «" + temp +
                               "» изменён после передачи в редактор и ещё не вставлен обратно.\n"
                               "Заменить его текущим кадром?";
  EXPECT_EQ(questions_.Questions(), std::vector<std::string>{question});
  EXPECT_EQ(Bytes(temp), painted);
  questions_.Answer(TAnswer::Yes);
  w->mnuEdit->Click();
  EXPECT_EQ(questions_.Questions().size(), 2u);
  EXPECT_NE(Bytes(temp), painted);
  EXPECT_EQ(Bytes(temp), first);  // the frame as it is
  // Painted over again and brought back by Add: the next Edit of that frame asks nothing.
  ASSERT_TRUE(SaveBmpFile(temp, *test::SolidFrame(FrameColour(51))));
  dialogs_.Choose(temp);
  Click(w->btnAdd);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 51, 2, 3}));
  w->Track->SetPosition(1);
  w->mnuEdit->Click();
  EXPECT_EQ(questions_.Questions().size(), 2u);
  qputenv("PATH", oldPath);
}

#ifndef _WIN32
// A write beyond the file-size limit fails with the error message; the frames stay, and so
// does the mark.
TEST_F(UnsavedWorkTest, FileSizeLimitGivesAnErrorAndKeepsTheFrames) {
  InstallTerminationCleanup();  // as the program does: SIGXFSZ ignored
  ModifiedWalk();
  const std::vector<int> frames = FrameNumbers();
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 1000;  // less than the two frames' 6 KB
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  dialogs_.Choose(Path("big.bmp"));
  QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Не удалось сохранить файл:\n" + Path("big.bmp") +
                                                           "\nПревышен предел размера файла."});
  EXPECT_FALSE(Exists(Path("big.bmp")));
  EXPECT_EQ(FrameNumbers(), frames);
  EXPECT_TRUE(w->Cursor().Modified());
}
#endif

}  // namespace
}  // namespace kesmar
