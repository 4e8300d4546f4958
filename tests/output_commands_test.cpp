// The output commands: Save through the converters, Export frame, Export all and Edit in
// the paint program, with their dialogs, files and messages.
#include "command_support.h"
#include "fake_converter.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <optional>

#include "common/paths.h"
#include "editor/external_edit.h"
#include "image/bmp_codec.h"
#include "platform/termination.h"
#include "texture/texture.h"
#include "toolkit/choice_dialog.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kesmar {
namespace {

using test::CommandTest;
using test::Picture;

const std::string kNothingToSave = "Невозможно сохранить файл: нет ни одного кадра!";
const std::string kFrameExported = "Кадр экспортирован!";
const std::string kFrameNotExported = "Не удалось экспортировать кадр в файл:\n";
const std::string kEditHint =
    "После редактирования в пэйнте, сохраните кадр (Ctrl+S) и удалите старый, внеся после него новый!"
    "\n\nНу лень мне писать встроенный редактор %)"
    "\nКадр заменится сам, когда файл будет сохранён.";

class OutputTest : public CommandTest {
 protected:
  // Three frames that differ in every pixel row, opened from a strip made by ImageMagick.
  std::vector<Picture> OpenThreeFrames() {
    OpenThroughShortcut(MagickBitmap("source.bmp", 32, 96));
    EXPECT_EQ(w->Cursor().Frames().Count(), 3);
    messages_.Clear();
    return WindowFrames();
  }

  // A frame without pixels (a refused 8-bit bitmap) after the current one; no command puts
  // one in any more, but the output commands must still cope with it.
  void AddBlackFrame() {
    std::vector<std::unique_ptr<CBitMap>> refused;
    refused.push_back(ReadBmpFile(MagickBitmap("palette.bmp", 32, 32, "Palette")).Image);
    ASSERT_FALSE(refused.back()->HasPixels());
    w->Cursor().InsertAfterCurrent(std::move(refused));
    messages_.Clear();
  }

  bool Exists(const std::string& path) const { return QFileInfo(QString::fromStdString(path)).isFile(); }
  QByteArray Bytes(const std::string& path) const {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Names in the scratch folder, sorted.
  QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(OutputTest, SaveWithoutFramesSaysSoWithoutADialog) {
  for (const bool afterNew : {false, true}) {
    SCOPED_TRACE(afterNew ? "after New" : "right after start");
    if (afterNew) QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);
    messages_.Clear();
    QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(messages_.Messages(), std::vector<std::string>{kNothingToSave});
    EXPECT_TRUE(dialogs_.Requests().empty());
  }
}

TEST_F(OutputTest, SaveCancelledWritesNothing) {
  Load(3, 1);
  NameAsSaved("walk");
  const QStringList before = Files();
  dialogs_.Cancel();
  QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(dialogs_.Requests().size(), 1u);
  EXPECT_EQ(dialogs_.Requests()[0].DialogName, "SaveDialog");
  EXPECT_EQ(dialogs_.Requests()[0].Filter, w->TextureFilter());
  EXPECT_EQ(dialogs_.Requests()[0].FileName, "walk.mmp");
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_EQ(Files(), before);
}

// Saved in each format, reopened through the window, and compared frame by frame.
TEST_F(OutputTest, SavedCursorsReopenWithTheSameFrames) {
  struct Case {
    const char* name;
    const char* produced;  // "" when nothing is written
    TextureKind kind;
  };
  const Case cases[] = {
      {"saved.bmp", "saved.bmp", TextureKind::Bmp}, {"saved.dds", "saved.dds", TextureKind::Dds},
      {"saved.mmp", "saved.mmp", TextureKind::Mmp}, {"Mixed.Dds", "Mixed.dds", TextureKind::Dds},
      {"saved.png", "", TextureKind::Missing},  // not one of the three: said, nothing written
  };
  const std::vector<Picture> frames = OpenThreeFrames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(1, 1);
    OpenThroughShortcut(Path("source.bmp"));
    messages_.Clear();
    dialogs_.Choose(Path(c.name));
    QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    if (c.produced[0] == '\0') {
      EXPECT_EQ(messages_.Messages(),
                std::vector<std::string>{
                    "Не удалось сохранить файл:\n" + Path(c.name) +
                    "\nРасширение «.png» не поддерживается. Сохранить можно в файлы .mmp, .dds и .bmp."});
      EXPECT_FALSE(Exists(Path(c.name)));
      continue;
    }
    const std::string produced = Path(c.produced);
    EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Saved " + produced});
    EXPECT_EQ(DetectTextureKind(produced), c.kind);

    QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);
    OpenThroughShortcut(produced);
    EXPECT_EQ(WindowFrames(), frames);
    if (c.kind == TextureKind::Bmp) {
      // Read by another program too: the strip rows are interleaved as the game wants.
      EXPECT_EQ(test::FramesOfStrip(test::DecodedByMagick(produced, 32, 96)), frames);
    }
  }
}

TEST_F(OutputTest, ExportFrameOffersTheNumberedName) {
  struct Case {
    const char* cursor;
    int count, position;
    const char* offered;
  };
  const Case cases[] = {
      {"cursor_attack", 9, 7, "cursor_attack007.bmp"},
      {"arrow", 12, 12, "arrow012.bmp"},
      {"arrow", 1000, 1000, "arrow1000.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    Load(c.count, c.position);
    NameAsSaved(c.cursor);
    dialogs_.Cancel();
    Click(w->btnExport);
    ASSERT_FALSE(dialogs_.Requests().empty());
    EXPECT_EQ(dialogs_.Requests().back().FileName, c.offered);
    EXPECT_EQ(dialogs_.Requests().back().Filter, kFrameFilter);
  }
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_TRUE(Files().isEmpty());
}

TEST_F(OutputTest, ExportFrameWritesABitmapUnderExactlyTheChosenName) {
  const std::vector<Picture> frames = OpenThreeFrames();
  w->Track->SetPosition(2);
  const std::string name = Path("frame.dds");
  dialogs_.Choose(name);
  Click(w->btnExport);
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{kFrameExported});
  EXPECT_TRUE(Bytes(name).startsWith("BM"));
  EXPECT_EQ(test::DecodedByMagick(name, 32, 32), frames[1]);
  EXPECT_EQ(Files(), (QStringList{"frame.dds", "source.bmp"}));
}

TEST_F(OutputTest, ExportFrameNamesTheFileItCouldNotWrite) {
  struct Case {
    const char* name;
    bool blackFrame;
    const char* file;
    const char* reason;  // the writer's, on a line of its own as Save tells it
  };
  const Case cases[] = {
      {"frame without pixels", true, "black.bmp", "Нет картинки для записи."},
      {"frame without pixels, as PNG", true, "black.png", "Нет картинки для записи."},
      {"folder that does not exist", false, "missing/frame.bmp", "Папка не найдена."},
      {"folder that does not exist, as PNG", false, "missing/frame.png", "Папка не найдена."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(2, 1);
    if (c.blackFrame) AddBlackFrame();
    const std::string path = Path(c.file);
    dialogs_.Choose(path);
    Click(w->btnExport);
    EXPECT_EQ(messages_.Messages(), std::vector<std::string>{kFrameNotExported + path + "\n" + c.reason});
    EXPECT_FALSE(Exists(path));
    messages_.Clear();
  }
}

// Save writes the file the cursor came from, in its format, as Save As would write it there.
TEST_F(OutputTest, SaveWritesTheCurrentFileInItsFormatWithoutADialog) {
  const std::string strip = MagickBitmap("walk.bmp", 32, 96);
  const std::string surface = SurfaceOf(strip);
  const std::string game = GameFileOf(surface);
  for (const std::string& file : {strip, surface, game}) {
    const std::string name = FileNamePart(file);
    SCOPED_TRACE(name);
    questions_.Answer(TAnswer::No);
    OpenThroughShortcut(file);
    ASSERT_EQ(w->Cursor().Frames().Count(), 3);
    EXPECT_EQ(w->CurrentFile(), file);
    EXPECT_EQ(w->Caption(), name + " — Kesmar");
    Click(w->btnRight);
    EXPECT_EQ(w->Caption(), name + "* — Kesmar");
    messages_.Clear();
    questions_.Clear();
    const std::size_t asked = dialogs_.Requests().size();
    QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs_.Requests().size(), asked) << "no dialog";
    EXPECT_TRUE(questions_.Questions().empty()) << "nothing asked";
    EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Saved " + file});
    EXPECT_FALSE(w->Cursor().Modified());
    EXPECT_EQ(w->Caption(), name + " — Kesmar");

    // Save As of the same frames, to another file of the format, offered under the cursor's name.
    const std::string copy = Path("copy" + name.substr(name.rfind('.')));
    dialogs_.Choose(copy);
    QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogs_.Requests().back().FileName, "walk" + name.substr(name.rfind('.')));
    EXPECT_EQ(dialogs_.Requests().back().InitialDir, DirectoryPart(file));
    EXPECT_EQ(Bytes(copy), Bytes(file));
    EXPECT_EQ(w->CurrentFile(), copy) << "the file saved to is the current one now";
    messages_.Clear();
    questions_.Clear();
  }
}

// A file Save could not write again as it is (another kind by its name, or a name whose case
// the converters change) makes Save ask for a file; so does a cursor that never had one.
TEST_F(OutputTest, SaveAsksWhereItCannotWriteTheCurrentFileAgain) {
  const std::string strip = MagickBitmap("walk.bmp", 32, 64);
  const std::string oddName = Path("walk.tex");
  const std::string upper = Path("WALK.DDS");
  QFile::copy(QString::fromStdString(strip), QString::fromStdString(oddName));
  QFile::copy(QString::fromStdString(SurfaceOf(strip)), QString::fromStdString(upper));
  for (const std::string& file : {oddName, upper, std::string()}) {
    SCOPED_TRACE(file.empty() ? "no file" : file);
    questions_.Answer(TAnswer::No);
    if (file.empty()) {
      QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);
      Load(2, 1);
    } else {
      OpenThroughShortcut(file);
      ASSERT_EQ(w->Cursor().Frames().Count(), 2);
    }
    EXPECT_EQ(w->CurrentFile(), "");
    dialogs_.Cancel();
    QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(dialogs_.Requests().empty());
    EXPECT_EQ(dialogs_.Requests().back().DialogName, "SaveDialog");
    EXPECT_EQ(dialogs_.Requests().back().FileName, w->Cursor().Name() + ".mmp");
    dialogs_.DropPending();
  }
}

// Before the cursor is discarded, «Да» saves to the current file at once.
TEST_F(OutputTest, SavingBeforeDiscardingWritesTheCurrentFile) {
  const std::string strip = MagickBitmap("walk.bmp", 32, 64);
  OpenThroughShortcut(strip);
  Click(w->btnRight);
  const std::vector<Picture> moved = WindowFrames();
  questions_.Answer(TAnswer::Yes);
  const std::size_t asked = dialogs_.Requests().size();
  QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(dialogs_.Requests().size(), asked);
  EXPECT_EQ(w->Cursor().Frames().Count(), 0);
  EXPECT_EQ(w->Caption(), "Kesmar");
  OpenThroughShortcut(strip);
  EXPECT_EQ(WindowFrames(), moved);
}

TEST_F(OutputTest, ExportWithoutFramesShowsNoDialog) {
  Click(w->btnExport);
  w->mnuExportAll->Click();
  EXPECT_TRUE(dialogs_.Requests().empty());
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(OutputTest, ExportAllNumbersTheFilesAfterTheConfirmedName) {
  struct Case {
    const char* confirmed;
    const char* stem;  // of the numbered files
  };
  const Case cases[] = {
      {"walk.bmp", "walk"},
      {"walk.old.bmp", "walk.old"},
      {"walk", "walk"},
  };
  const std::vector<Picture> frames = OpenThreeFrames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confirmed);
    QDir out(dir_.filePath(QString::fromLatin1(c.confirmed).replace('.', '_')));
    ASSERT_TRUE(out.mkpath("."));
    const std::string folder = out.path().toStdString() + "/";
    // An earlier export: asked about once, and kept when the answer is «Нет».
    WriteBytes(folder + c.stem + "002.bmp", "older");
    WriteBytes(folder + c.stem + "003.bmp", "old");
    const std::string question =
        "Уже есть файлов с этими именами: 2, первый из них:\n" + folder + c.stem + "002.bmp\nЗаменить их?";
    questions_.Clear();
    questions_.Answer(TAnswer::No);
    dialogs_.Choose(folder + c.confirmed);
    w->mnuExportAll->Click();
    EXPECT_EQ(questions_.Questions(), std::vector<std::string>{question});
    EXPECT_TRUE(messages_.Messages().empty());
    EXPECT_EQ(Bytes(folder + c.stem + "002.bmp"), QByteArray("older"));
    EXPECT_EQ(out.entryList(QDir::Files).size(), 2);

    questions_.Answer(TAnswer::Yes);
    dialogs_.Choose(folder + c.confirmed);
    w->mnuExportAll->Click();
    EXPECT_EQ(questions_.Questions(), (std::vector<std::string>{question, question}));

    EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Экспортировано 3 кадров %)"});
    const QString stem = QString::fromLatin1(c.stem);
    EXPECT_EQ(out.entryList(QDir::Files, QDir::Name),
              (QStringList{stem + "001.bmp", stem + "002.bmp", stem + "003.bmp"}));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(test::DecodedByMagick(folder + c.stem + "00" + std::to_string(i + 1) + ".bmp", 32, 32), frames[i]);
    }
    messages_.Clear();
  }
  const auto& asked = dialogs_.Requests().back();
  EXPECT_EQ(asked.Filter, "Битмапы 32x32 - 3 штук|*.bmp");
  EXPECT_EQ(asked.FileName, "source.bmp");
}

TEST_F(OutputTest, ExportAllCountsOnlyTheFilesWritten) {
  Load(2, 1);
  AddBlackFrame();  // frame 2 of 3
  for (const char* extension : {".png", ".bmp"}) {
    SCOPED_TRACE(extension);
    messages_.Clear();
    dialogs_.Choose(Path(std::string("walk") + extension));
    w->mnuExportAll->Click();
    EXPECT_EQ(messages_.Messages(),
              std::vector<std::string>{"Экспортировано 2 кадров %)\nНе удалось записать кадров: 1, первый из них:\n" +
                                       Path(std::string("walk002") + extension) + "\nНет картинки для записи."});
  }
  EXPECT_EQ(Files(), (QStringList{"palette.bmp", "walk001.bmp", "walk001.png", "walk003.bmp", "walk003.png"}));
}

// Numbers have as many digits as the last one needs, at least three, so the names sort.
TEST_F(OutputTest, ExportAllPadsTheNumbersToTheLastOnesDigits) {
  struct Case {
    int frames;
    std::vector<const char*> some;  // the first, a middle and the last names
  };
  const Case cases[] = {
      {999, {"b001.bmp", "b010.bmp", "b999.bmp"}},
      {1000, {"b0001.bmp", "b0999.bmp", "b1000.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    Load(c.frames, 1);
    QDir out(dir_.filePath(QString::number(c.frames)));
    ASSERT_TRUE(out.mkpath("."));
    dialogs_.Choose(out.filePath("b.bmp").toStdString());
    w->mnuExportAll->Click();
    EXPECT_EQ(messages_.Messages(),
              std::vector<std::string>{"Экспортировано " + std::to_string(c.frames) + " кадров %)"});
    const QStringList names = out.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), c.frames);
    EXPECT_EQ(names.front(), c.some.front());
    EXPECT_TRUE(names.contains(c.some[1]));
    EXPECT_EQ(names.back(), c.some.back());
    messages_.Clear();
  }
}

// Each command sets its own filter, whatever the one before left.
TEST_F(OutputTest, EachDialogGetsItsOwnFilterAgain) {
  Load(2, 1);
  for (int round = 0; round < 2; ++round) {
    dialogs_.Cancel();
    QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier);
    dialogs_.Cancel();
    Click(w->btnExport);
    dialogs_.Cancel();
    w->mnuExportAll->Click();
  }
  std::vector<std::string> filters;
  for (const auto& r : dialogs_.Requests()) filters.push_back(r.Filter);
  const std::string all = "Битмапы 32x32 - 2 штук|*.bmp";
  EXPECT_EQ(filters,
            (std::vector<std::string>{w->TextureFilter(), kFrameFilter, all, w->TextureFilter(), kFrameFilter, all}));
}

// --- Edit: Temp.bmp and the paint program ---------------------------------------------------

class EditTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    oldPath_ = qgetenv("PATH");
    oldData_ = qgetenv("XDG_DATA_HOME");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("programs"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("tool folder"))));
    qputenv("PATH", QByteArray::fromStdString(Path("programs")));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Path("data")));
    w->SetExeDir(Path("tool folder") + "/");
  }
  void TearDown() override {
    qputenv("PATH", oldPath_);
    if (oldData_.isNull()) {
      qunsetenv("XDG_DATA_HOME");
    } else {
      qputenv("XDG_DATA_HOME", oldData_);
    }
    OutputTest::TearDown();
  }

  // A fake program that writes its name and every argument, one a line, to its log.
  void AddPaintProgram(const std::string& name) {
    test::FakeOrders orders;
    orders.Mode = "exit";
    orders.Log = Path("logs/" + name);
    test::InstallFake(Path("programs/" + name), orders);
  }
  // The lines the fake `name` logged, once it has run.
  QStringList LogOf(const std::string& name) {
    const QString log = QString::fromStdString(Path("logs/" + name));
    if (!QTest::qWaitFor([&] { return QFile::exists(log); }, 10'000)) return {};
    QStringList lines = QString::fromUtf8(Bytes(log.toStdString())).split('\n');
    lines.removeLast();
    // The fake marks the name it was started by.
    if (!lines.isEmpty() && lines[0].startsWith('@')) lines[0].remove(0, 1);
    return lines;
  }

  QByteArray oldPath_, oldData_;
};

// A paint program of the ones looked for, by the name it has on this system.
#ifdef _WIN32
const std::string kPaint = "mspaint.exe";
constexpr const char* kExeSuffix = ".exe";
#else
const std::string kPaint = "kolourpaint";
constexpr const char* kExeSuffix = "";
#endif

TEST_F(EditTest, WithoutAFrameNothingHappens) {
  AddPaintProgram("kolourpaint");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("logs"))));
  for (const bool afterNew : {false, true}) {
    if (afterNew) w->mnuNew->Click();
    w->mnuEdit->Click();
  }
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_FALSE(Exists(w->ExeDir() + "Temp.bmp"));
  QTest::qWait(100);
  EXPECT_TRUE(QDir(QString::fromStdString(Path("logs"))).isEmpty());
}

TEST_F(EditTest, TheFrameGoesToThePaintProgramFoundFirst) {
  struct Case {
    std::vector<std::string> installed;
    std::string started;
  };
#ifdef _WIN32
  // Programs are found by their ".exe" there; the desktop's opener is not a program there.
  const Case cases[] = {
      {{"mspaint.exe", "kolourpaint.exe"}, "mspaint.exe"},
      {{"gimp.exe", "kolourpaint.exe", "pinta.exe"}, "kolourpaint.exe"},
      {{"gimp.exe", "pinta.exe", "mtpaint.exe"}, "pinta.exe"},
      {{"gimp.exe", "mtpaint.exe"}, "mtpaint.exe"},
      {{"gimp.exe"}, "gimp.exe"},
  };
#else
  const Case cases[] = {
      {{"mspaint.exe", "kolourpaint", "xdg-open"}, "mspaint.exe"},
      {{"gimp", "kolourpaint", "pinta"}, "kolourpaint"},
      {{"gimp", "pinta", "mtpaint"}, "pinta"},
      {{"gimp", "mtpaint", "xdg-open"}, "mtpaint"},
      {{"gimp", "xdg-open"}, "gimp"},
      {{"xdg-open"}, "xdg-open"},
  };
#endif
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("logs"))));
  const std::vector<Picture> frames = OpenThreeFrames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started);
    QDir(QString::fromStdString(Path("programs"))).removeRecursively();
    QDir().mkpath(QString::fromStdString(Path("programs")));
    for (const std::string& name : c.installed) AddPaintProgram(name);
    w->Track->SetPosition(3);
    messages_.Clear();
    w->mnuEdit->Click();
    // The message at once, while the paint program may still be starting.
    EXPECT_EQ(messages_.Messages(), std::vector<std::string>{kEditHint});
    const std::string temp = w->Edits().Folder() + "Temp.bmp";
    EXPECT_EQ(test::DecodedByMagick(temp, 32, 32), frames[2]);
    // The path with its blank arrives as one argument.
    EXPECT_EQ(LogOf(c.started),
              (QStringList{QDir::toNativeSeparators(QString::fromStdString(Path("programs/" + c.started))),
                           QString::fromStdString(temp)}));
    QFile::remove(QString::fromStdString(Path("logs/" + c.started)));
  }
}

// No paint program at all: the user is told so and where the frame is, not to edit in paint.
TEST_F(EditTest, WithoutAPaintProgramTheMessageSaysWhereTheFrameIs) {
  const std::vector<Picture> frames = OpenThreeFrames();
  w->Track->SetPosition(2);
  messages_.Clear();
  w->mnuEdit->Click();
  const std::string temp = w->Edits().Folder() + "Temp.bmp";
  EXPECT_EQ(messages_.Messages(),
            std::vector<std::string>{"Не удалось запустить программу рисования: xdg-open\nКадр записан в файл:\n" +
                                     temp + "\nОткройте его сами: кадр заменится, когда файл будет сохранён."});
  EXPECT_EQ(test::DecodedByMagick(temp, 32, 32), frames[1]);
}

// The states of this process's child processes, by their /proc entries ("Z" for a zombie).
QStringList StatesOfOurChildren() {
  const QString us = QString::number(QCoreApplication::applicationPid());
  QStringList states;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...": the name may hold blanks, so read after its last ")".
    const QString line = QString::fromUtf8(stat.readAll());
    const QStringList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1] == us) states << fields[0];
  }
  return states;
}

TEST_F(EditTest, PaintProgramIsNeitherWaitedForNorLeftAsAZombie) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps no zombies (and under wine /proc is the host's)";
#endif
  if (!QFileInfo::exists("/proc/self/stat")) GTEST_SKIP() << "no /proc to look for zombies in";
  AddPaintProgram("kolourpaint");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("logs"))));
  Load(2, 1);
  w->mnuEdit->Click();
  ASSERT_EQ(LogOf("kolourpaint").size(), 2);
  // A detached start leaves no child of ours at all; a plain one would end as a zombie.
  ASSERT_TRUE(
      QTest::qWaitFor([] { return StatesOfOurChildren().filter(QRegularExpression("^[^Z]$")).isEmpty(); }, 5'000))
      << StatesOfOurChildren().join(" ").toStdString();
  EXPECT_EQ(StatesOfOurChildren().filter("Z"), QStringList{});
}

// The frame goes to a private folder of the user's own, never to the tool folder (which may be
// an installed program's, unwritable, or a shared one others can plant links in).
TEST_F(EditTest, TheFrameGoesToAPrivateFolderWhateverTheToolFolder) {
  AddPaintProgram(kPaint);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("logs"))));
  // A file where the folder should be: not writable even with every right.
  WriteBytes(Path("blocked"), "a file");
  w->SetExeDir(Path("blocked") + "/");
  Load(2, 2);
  w->mnuEdit->Click();
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{kEditHint});
  const QStringList log = LogOf(kPaint);
  ASSERT_EQ(log.size(), 2);
  const std::string temp = w->Edits().Folder() + "Temp.bmp";
  EXPECT_EQ(log[1].toStdString(), temp);
  EXPECT_EQ(test::DecodedByMagick(temp, 32, 32), test::Upright(*w->Cursor().Frames().Find(2)));
#ifndef _WIN32
  struct stat folder {
  }, file{};
  ASSERT_EQ(::lstat(w->Edits().Folder().c_str(), &folder), 0);
  ASSERT_EQ(::lstat(temp.c_str(), &file), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  EXPECT_EQ(folder.st_uid, ::geteuid());
  EXPECT_EQ(file.st_uid, ::geteuid());
#endif
}

// A file at the edit file's name that the editor did not hand out is replaced only when the
// user says so; a write that fails is told, and no paint program is started on it.
TEST_F(EditTest, AFileNotHandedOutIsAskedAboutAndAFailedWriteStartsNoPaintProgram) {
  AddPaintProgram(kPaint);
  const QString log = QString::fromStdString(Path("logs/" + kPaint));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("logs"))));
  InstallTerminationCleanup();  // as the program does: a write beyond the file-size limit is an error
  Load(2, 2);
  const test::Picture frame = test::Upright(*w->Cursor().Frames().Find(2));
  struct Case {
    const char* what;
    std::function<void(const std::string& temp)> plant;
    std::optional<TAnswer> answer;
    std::string reason;  // the failure told; "" when the paint program starts
    bool kept;           // what was planted is still there
  };
  const auto mine = [&](const std::string& temp) { WriteBytes(temp, "my own picture"); };
  const Case cases[] = {
      {"the user's own file, kept", mine, TAnswer::No, "", true},
      {"the user's own file, replaced", mine, TAnswer::Yes, "", false},
#ifndef _WIN32
      {"a FIFO", [](const std::string& temp) { ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0); }, std::nullopt,
       "Это не обычный файл (папка, канал, устройство или сокет), он не заменяется.", true},
      // The frame does not fit: as on a full disk.
      {"the file-size limit",
       [](const std::string&) {
         const rlimit small{1000, RLIM_INFINITY};
         ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
       },
       std::nullopt, "Превышен предел размера файла.", false},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w->SetEditQuiet(std::chrono::milliseconds(300));  // a fresh folder, nothing handed out yet
    const std::string temp = w->Edits().Folder() + "Temp.bmp";
    QFile::remove(log);
    messages_.Clear();
    questions_.Clear();
    c.plant(temp);
    if (c.answer) questions_.Answer(*c.answer);
    w->mnuEdit->Click();
#ifndef _WIN32
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
#endif
    EXPECT_EQ(questions_.Questions(),
              c.answer ? std::vector<std::string>{"Файл «" + temp + "» уже существует.\nЗаменить его?"}
                       : std::vector<std::string>{});
    const bool started = c.reason.empty() && c.answer != TAnswer::No;
    if (started) {
      EXPECT_EQ(messages_.Messages(), std::vector<std::string>{kEditHint});
      EXPECT_EQ(LogOf(kPaint).value(1, {}).toStdString(), temp);
      EXPECT_EQ(test::DecodedByMagick(temp, 32, 32), frame);
    } else {
      EXPECT_EQ(messages_.Messages(),
                c.reason.empty() ? std::vector<std::string>{}
                                 : std::vector<std::string>{"Не удалось записать кадр для редактирования в файл:\n" +
                                                            temp + "\n" + c.reason});
      QTest::qWait(200);
      EXPECT_FALSE(QFile::exists(log)) << "a paint program was started";
      EXPECT_TRUE(w->Edits().Files().empty());
    }
    EXPECT_EQ(QFileInfo(QString::fromStdString(temp)).exists() || QFileInfo(QString::fromStdString(temp)).isSymLink(),
              c.kept || started);
    if (c.kept && Exists(temp)) EXPECT_EQ(Bytes(temp), "my own picture");
  }
}

// --- The paint program's choice ------------------------------------------------------------

class PaintChoiceTest : public EditTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings_.IsValid());
    EditTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("logs"))));
  }
  static QString Native(const std::string& path) { return QDir::toNativeSeparators(QString::fromStdString(path)); }
  std::string Program(const std::string& name) const { return Native(Path(name)).toStdString(); }
  // Opens the choice; `answer` answers it. What it offered, and which one.
  ScriptedChoices::Request AskChoice(const std::function<void()>& answer) {
    answer();
    w->mnuPaintProgram->Click();
    EXPECT_FALSE(choices_.Requests().empty());
    return choices_.Requests().empty() ? ScriptedChoices::Request{} : choices_.Requests().back();
  }
  // Edits frame 2 of three; the lines the paint program `name` logged.
  QStringList EditWith(const std::string& name) {
    if (w->Cursor().Frames().Count() == 0) OpenThreeFrames();
    w->Track->SetPosition(2);
    messages_.Clear();
    w->mnuEdit->Click();
    return LogOf(name);
  }
  QStringList StartedAs(const std::string& program) const {
    return {Native(program), QString::fromStdString(w->Edits().Folder() + "Temp.bmp")};
  }

  test::KeptSettings settings_;  // kept, so that a new window remembers the choice
  ScriptedChoices choices_;
};

const std::string kOther = "Другая программа…";

// Only the programs found are offered, in the order they are tried, the first as the default;
// the one chosen is kept by the next window and started by the edit.
TEST_F(PaintChoiceTest, TheFoundProgramsAreOfferedAndTheChoiceOutlivesTheWindow) {
#ifdef _WIN32
  const std::vector<std::string> installed = {"gimp.exe", "mspaint.exe", "pinta.exe"};
  const std::vector<std::string> offered = {"programs/mspaint.exe", "programs/pinta.exe", "programs/gimp.exe"};
  const std::string opener;
#else
  const std::vector<std::string> installed = {"gimp", "xdg-open", "kolourpaint", "mtpaint"};
  const std::vector<std::string> offered = {"programs/kolourpaint", "programs/mtpaint", "programs/gimp",
                                            "programs/xdg-open"};
  const std::string opener = Program("programs/xdg-open");
#endif
  for (const std::string& name : installed) AddPaintProgram(name);
  std::vector<std::string> captions;
  for (const std::string& name : offered) {
    const std::string path = Program(name);
    captions.push_back(path == opener ? path + " (программа рабочего стола)" : path);
  }
  captions.push_back(kOther);

  const ScriptedChoices::Request first = AskChoice([&] { choices_.Cancel(); });
  EXPECT_EQ(first.DialogName, "PaintProgramDialog");
  EXPECT_EQ(first.Title, "Программа рисования");
  EXPECT_EQ(first.Choices, captions);
  EXPECT_EQ(first.Choice, 0);
  // Nothing chosen: the first found.
  EXPECT_EQ(EditWith(FileNamePart(offered[0])), StartedAs(Program(offered[0])));

  AskChoice([&] { choices_.Choose(2); });
  Restart();
  EXPECT_EQ(AskChoice([&] { choices_.Cancel(); }).Choice, 2);
  EXPECT_EQ(EditWith(FileNamePart(offered[2])), StartedAs(Program(offered[2])));
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{kEditHint});
}

// «Другая программа…» takes a program file from the open dialog, also one off the PATH with a
// blank in its name; a file that is no program, or a cancelled dialog, changes nothing.
TEST_F(PaintChoiceTest, AnotherProgramFileIsChosenThroughTheOpenDialog) {
  AddPaintProgram(kPaint);
  const std::string mine = Program("my tools/my paint" + std::string(kExeSuffix));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("my tools"))));
  test::FakeOrders orders;
  orders.Mode = "exit";
  orders.Log = Path("logs/mine");
  test::InstallFake(mine, orders);
  const std::string text = Path("notes.txt");
  WriteBytes(text, "not a program");

  AskChoice([&] {
    choices_.Choose(1);  // after the one found
    dialogs_.Cancel();
  });
  AskChoice([&] {
    choices_.Choose(1);
    dialogs_.Choose(text);
  });
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Это не программа, которую можно запустить:\n" + text});
  EXPECT_EQ(EditWith(kPaint), StartedAs(Program("programs/" + kPaint)));

  AskChoice([&] {
    choices_.Choose(1);
    dialogs_.Choose(mine);
  });
  EXPECT_EQ(dialogs_.Requests().back().DialogName, "OpenProgram");
  EXPECT_EQ(EditWith("mine"), StartedAs(mine));
  // Offered beside the found ones from then on, as the one chosen.
  const ScriptedChoices::Request again = AskChoice([&] { choices_.Cancel(); });
  EXPECT_EQ(again.Choices, (std::vector<std::string>{Program("programs/" + kPaint), mine, kOther}));
  EXPECT_EQ(again.Choice, 1);
}

// A chosen program that has gone since: the edit starts the default one and says so, and with
// no default either the user is told where the frame is.
TEST_F(PaintChoiceTest, AChosenProgramThatHasGoneFallsBackToTheDefaultAndSaysSo) {
  AddPaintProgram(kPaint);
  const std::string mine = Program("my paint" + std::string(kExeSuffix));
  test::FakeOrders orders;
  orders.Mode = "exit";
  test::InstallFake(mine, orders);
  AskChoice([&] {
    choices_.Choose(1);
    dialogs_.Choose(mine);
  });
  ASSERT_TRUE(QFile::remove(QString::fromStdString(mine)));
  const std::string gone = "Выбранная программа рисования не найдена: " + mine + "\nВместо неё запускается: ";
  EXPECT_EQ(EditWith(kPaint), StartedAs(Program("programs/" + kPaint)));
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{gone + Program("programs/" + kPaint) + "\n\n" + kEditHint});
  // The dialog offers the default again.
  EXPECT_EQ(AskChoice([&] { choices_.Cancel(); }).Choice, 0);

  QDir(QString::fromStdString(Path("programs"))).removeRecursively();
  messages_.Clear();
  w->mnuEdit->Click();
  const std::string temp = w->Edits().Folder() + "Temp.bmp";
  EXPECT_EQ(messages_.Messages(),
            std::vector<std::string>{gone + "xdg-open\n\nНе удалось запустить программу рисования: xdg-open" +
                                     "\nКадр записан в файл:\n" + temp +
                                     "\nОткройте его сами: кадр заменится, когда файл будет сохранён."});
}

#ifndef _WIN32
// Runs `script` with sh as another user (nobody) when we are root, as CI is; else as ourselves.
// By full names: the test's PATH holds only its fake paint programs.
bool AsAnotherUser(const std::string& script) {
  const QString sh = QString::fromStdString("PATH=/usr/bin:/bin; " + script);
  if (::geteuid() != 0) return test::RunProgram("/bin/sh", {"-c", sh}).has_value();
  return test::RunProgram("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c", sh})
      .has_value();
}

// Another user plants Temp.bmp and Temp2.bmp as links to the victim's files wherever the edit
// files could go: the tool folder when it is shared (an unpacked zip in a shared folder), a
// runtime folder that others may write, the sticky temporary folder. The edit writes through
// none of them, and that user cannot read the frames handed out.
TEST_F(EditTest, PlantedLinksAreNeverWrittenThroughAndTheFramesStayPrivate) {
  AddPaintProgram("kolourpaint");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("logs"))));
  ASSERT_EQ(::chmod(dir_.path().toUtf8().constData(), 0755), 0);  // the other user reaches the shared folders
  const std::string home = Path("home") + "/", shared = Path("shared") + "/", runtime = Path("runtime") + "/",
                    tmp = Path("tmp") + "/";
  for (const std::string& folder : {home + ".ssh", shared, runtime, tmp}) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  }
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(runtime.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
  const QByteArray bashrc = "alias ls='ls --color'\n";
  WriteBytes(home + ".bashrc", bashrc);
  std::string plant = "set -e";
  for (const std::string& folder : {shared, runtime, tmp}) {
    plant += "; ln -s '" + home + ".bashrc' '" + folder + "Temp.bmp'; ln -s '" + home + ".ssh/authorized_keys' '" +
             folder + "Temp2.bmp'";
  }
  ASSERT_TRUE(AsAnotherUser(plant));

  const QByteArray oldTmp = qgetenv("TMPDIR"), oldRuntime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", QByteArray::fromStdString(tmp));
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
  w->SetExeDir(shared);
  const std::vector<Picture> frames = OpenThreeFrames();
  QStringList handedOut;  // what the paint program was given, edit by edit
  for (const std::int32_t position : {1, 2}) {
    w->Track->SetPosition(position);
    w->mnuEdit->Click();
    handedOut << LogOf("kolourpaint").value(1);
    QFile::remove(QString::fromStdString(Path("logs/kolourpaint")));
  }
  qputenv("TMPDIR", oldTmp);
  qputenv("XDG_RUNTIME_DIR", oldRuntime);

  EXPECT_EQ(Bytes(home + ".bashrc"), bashrc);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home + ".ssh/authorized_keys")));
  for (const std::string& folder : {shared, runtime, tmp}) {
    for (const char* name : {"Temp.bmp", "Temp2.bmp"}) {
      EXPECT_TRUE(QFileInfo(QString::fromStdString(folder + name)).isSymLink()) << folder << name;
    }
  }
  // A fresh folder of our own in the temporary folder: the runtime folder is open to others.
  const std::string folder = w->Edits().Folder();
  EXPECT_EQ(folder.rfind(tmp, 0), 0u) << folder;
  EXPECT_NE(folder, tmp);
  EXPECT_EQ(w->Edits().Files(), (std::vector<std::string>{folder + "Temp.bmp", folder + "Temp2.bmp"}));
  EXPECT_EQ(handedOut,
            (QStringList{QString::fromStdString(folder + "Temp.bmp"), QString::fromStdString(folder + "Temp2.bmp")}));
  EXPECT_EQ(test::DecodedByMagick(folder + "Temp.bmp", 32, 32), frames[0]);
  EXPECT_EQ(test::DecodedByMagick(folder + "Temp2.bmp", 32, 32), frames[1]);
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ASSERT_EQ(::lstat((folder + "Temp.bmp").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  if (::geteuid() == 0) {
    EXPECT_FALSE(AsAnotherUser("cat '" + folder + "Temp.bmp'")) << "the other user read the frame";
    EXPECT_FALSE(AsAnotherUser("ls '" + folder + "'")) << "the other user listed the folder";
    EXPECT_TRUE(AsAnotherUser("ls '" + tmp + "'")) << "the other user cannot act at all";
  }
}
#endif

}  // namespace
}  // namespace kesmar
