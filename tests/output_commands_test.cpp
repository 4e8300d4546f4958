// The output commands: Save through the converters, Export frame, Export all and Edit in
// the paint program, with their dialogs, files and messages.
#include "command_support.h"
#include "fake_converter.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

#include "image/bmp_codec.h"
#include "texture/texture.h"

namespace kesmar {
namespace {

using test::CommandTest;
using test::Picture;

const std::string kNothingToSave = "Невозможно сохранить файл: нет ни одного кадра!";
const std::string kFrameExported = "Кадр экспортирован!";
const std::string kFrameNotExported = "Не удалось экспортировать кадр в файл:\r\n";
const std::string kEditHint =
    "После редактирования в пэйнте, сохраните кадр (Ctrl+S) и удалите старый, внеся после него новый!"
    "\r\n\r\nНу лень мне писать встроенный редактор %)"
    "\r\nКадр заменится сам, когда файл будет сохранён.";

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
    QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier);
    if (c.produced[0] == '\0') {
      EXPECT_EQ(messages_.Messages(),
                std::vector<std::string>{
                    "Не удалось сохранить файл:\r\n" + Path(c.name) +
                    "\r\nРасширение «.png» не поддерживается. Сохранить можно в файлы .mmp, .dds и .bmp."});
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
    EXPECT_EQ(messages_.Messages(), std::vector<std::string>{kFrameNotExported + path + "\r\n" + c.reason});
    EXPECT_FALSE(Exists(path));
    messages_.Clear();
  }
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
        "Уже есть файлов с этими именами: 2, первый из них:\r\n" + folder + c.stem + "002.bmp\r\nЗаменить их?";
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
    EXPECT_EQ(
        messages_.Messages(),
        std::vector<std::string>{"Экспортировано 2 кадров %)\r\nНе удалось записать кадров: 1, первый из них:\r\n" +
                                 Path(std::string("walk002") + extension) + "\r\nНет картинки для записи."});
  }
  EXPECT_EQ(Files(), (QStringList{"palette.bmp", "walk001.bmp", "walk001.png", "walk003.bmp", "walk003.png"}));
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
    const std::string temp = w->ExeDir() + "Temp.bmp";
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
  const std::string temp = w->ExeDir() + "Temp.bmp";
  EXPECT_EQ(messages_.Messages(),
            std::vector<std::string>{"Не удалось запустить программу рисования: xdg-open\r\nКадр записан в файл:\r\n" +
                                     temp + "\r\nОткройте его сами: кадр заменится, когда файл будет сохранён."});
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

// An installed program's folder cannot be written: Temp.bmp goes to the user's own folder.
TEST_F(EditTest, UnwritableToolFolderUsesThePrivateFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "the test points the private folder elsewhere through XDG_DATA_HOME, which Windows does not read";
#endif
  AddPaintProgram("kolourpaint");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("logs"))));
  // A file where the folder should be: not writable even with every right.
  WriteBytes(Path("blocked"), "a file");
  w->SetExeDir(Path("blocked") + "/");
  Load(2, 2);
  w->mnuEdit->Click();
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{kEditHint});
  const QStringList log = LogOf("kolourpaint");
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[1].startsWith(QString::fromStdString(Path("data/")))) << log[1].toStdString();
  EXPECT_TRUE(log[1].endsWith("/Temp.bmp"));
  EXPECT_EQ(test::DecodedByMagick(log[1].toStdString(), 32, 32), test::Upright(*w->Cursor().Frames().Find(2)));
}

}  // namespace
}  // namespace kesmar
