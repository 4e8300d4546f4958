// Files in and out of the window: PNG frames, drops of textures and frames, dragging a frame
// along the band, sprite sheets through their dialogs, the paint program's save brought back
// by itself, recent textures, and the menus that lead there.
#include "command_support.h"
#include "fake_converter.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "editor/external_edit.h"
#include "platform/settings.h"
#include "editor/preview.h"
#include "frames/sheet.h"
#include "texture/image_files.h"
#include "toolkit/choice_dialog.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace kesmar {
namespace {

using test::CommandTest;
using test::FrameColour;
using test::Picture;

class FilesTest : public CommandTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings_.IsValid());
    CommandTest::SetUp();
  }

  std::string FrameFile(int number, const std::string& ext = ".bmp") {
    const std::string path = Path("frame" + std::to_string(number) + ext);
    EXPECT_TRUE(WriteImageFile(path, *test::SolidFrame(FrameColour(number))));
    return path;
  }
  // A texture of frames numbered from `first`, written by our own writer.
  std::string Texture(const std::string& name, int first, int count) {
    CFrames frames;
    std::vector<std::unique_ptr<CBitMap>> list;
    for (int i = 0; i < count; ++i) list.push_back(test::SolidFrame(FrameColour(first + i)));
    frames.Append(std::move(list));
    const std::string path = Path(name);
    EXPECT_TRUE(SaveBmpFile(path, *AssembleStrip(frames)));
    return path;
  }

  QWidget* Band() const { return w->MainImage->Widget(); }
  static QPoint SlotCentre(int slot) { return {slot * 32 + 16, 16}; }

  // ImageMagick's decoding of a 32 x 32 picture, laid on black by the manual's rule (channel x
  // alpha / 255, the fraction dropped).
  static Picture OnBlack(const std::string& path) {
    const auto rgba = test::RunProgram(test::ImageMagick(), {QString::fromStdString(path), "-depth", "8", "rgba:-"});
    Picture p{32, 32, {}};
    for (qsizetype i = 0; rgba && i + 3 < rgba->size(); i += 4)
      for (int c = 0; c < 3; ++c)
        p.Rgb.push_back(static_cast<std::uint8_t>(std::uint8_t((*rgba)[i + c]) * std::uint8_t((*rgba)[i + 3]) / 255));
    return p;
  }

  test::KeptSettings settings_;  // kept, so that a new window remembers
  ScriptedChoices choices_;
};

// --- PNG frames --------------------------------------------------------------------------

// A bitmap of 32, 16 or 8 bits is a picture like a PNG: insert and drops take it laid on black
// (a texture keeps the 24-bit rule: see ARefusedFileAloneInsertsNothing and the strip tool).
TEST_F(FilesTest, BitmapsOfOtherDepthsGoInAsPicturesByInsertAndDrop) {
  struct Case {
    const char* what;
    QStringList make;  // ImageMagick's arguments before the output
    const char* output;
    int tolerance;  // 5 and 6 bits widen to 8 by rounding that differs between readers
  };
  const Case cases[] = {
      {"32 bits with alpha", {"-alpha", "set", "-channel", "A", "-fx", "j/31", "+channel"}, "BMP:", 0},
      {"16 bits", {"-alpha", "off", "-define", "bmp:subtype=RGB565"}, "BMP:", 8},
      {"8 bits, a palette", {"-alpha", "off", "-type", "Palette", "-compress", "None"}, "BMP3:", 0},
      {"8 bits, run-length packed", {"-alpha", "off", "-type", "Palette"}, "BMP3:", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("depth" + std::to_string(++n) + ".bmp");
    ASSERT_TRUE(test::RunProgram(test::ImageMagick(), QStringList{"-size", "32x32", "-seed", "4", "plasma:"} + c.make +
                                                          QStringList{c.output + QString::fromStdString(path)}));
    const Picture expected = OnBlack(path);
    const auto near = [&](const Picture& frame) {
      if (frame.Rgb.size() != expected.Rgb.size()) return false;
      for (std::size_t i = 0; i < frame.Rgb.size(); ++i)
        if (std::abs(int(frame.Rgb[i]) - int(expected.Rgb[i])) > c.tolerance) return false;
      return true;
    };
    Load(2, 1);
    messages_.Clear();
    dialogs_.Choose(path);
    Click(w->btnAdd);
    EXPECT_TRUE(messages_.Messages().empty()) << messages_.Messages().front();
    ASSERT_EQ(w->Cursor().Frames().Count(), 3);
    EXPECT_TRUE(near(WindowFrames()[1]));

    Load(2, 1);
    ASSERT_TRUE(test::DropFiles(Band(), SlotCentre(1), {path}));
    EXPECT_TRUE(messages_.Messages().empty()) << messages_.Messages().front();
    ASSERT_EQ(w->Cursor().Frames().Count(), 3);
    const std::vector<Picture> dropped = WindowFrames();
    EXPECT_NE(std::find_if(dropped.begin(), dropped.end(), near), dropped.end());
  }
}

TEST_F(FilesTest, PngFramesGoInLaidOnBlackAsImageMagickSeesThem) {
  const QString magick = test::ImageMagick();
  const std::string opaque = Path("opaque.png"), alpha = Path("alpha.png");
  ASSERT_TRUE(test::RunProgram(
      magick, {"-size", "32x32", "-seed", "4", "plasma:", "-alpha", "off", "PNG24:" + QString::fromStdString(opaque)}));
  ASSERT_TRUE(test::RunProgram(magick, {"-size", "32x32", "-seed", "4", "plasma:", "-alpha", "set", "-channel", "A",
                                        "-fx", "j/31", "+channel", "PNG32:" + QString::fromStdString(alpha)}));
  const auto onBlack = OnBlack;
  Load(2, 1);
  dialogs_.ChooseMany({opaque, FrameFile(7), alpha});
  Click(w->btnAdd);
  EXPECT_TRUE(messages_.Messages().empty());
  ASSERT_EQ(w->Cursor().Frames().Count(), 5);
  const std::vector<Picture> frames = WindowFrames();
  EXPECT_EQ(frames[1], onBlack(opaque));
  EXPECT_EQ(FrameNumbers()[2], 7);
  EXPECT_EQ(frames[3], onBlack(alpha));
  EXPECT_EQ(w->Track->Position(), 4);

  // Export frame and Export all write PNG for a .png name, bitmaps otherwise.
  for (const std::string name : {"one.png", "one.bmp", "one"}) {
    SCOPED_TRACE(name);
    dialogs_.Choose(Path(name));
    Click(w->btnExport);
    const auto format = test::RunProgram(magick, {QString::fromStdString(Path(name)), "-format", "%m", "info:"});
    EXPECT_EQ(format.value_or("").toStdString(), name.ends_with(".png") ? "PNG" : "BMP3");
    EXPECT_EQ(test::DecodedByMagick(Path(name), 32, 32), frames[3]);
  }
  dialogs_.Choose(Path("all.png"));
  w->mnuExportAll->Click();
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(test::DecodedByMagick(Path("all00" + std::to_string(i) + ".png"), 32, 32), frames[i - 1]);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("all001.bmp"))));
}

// --- Drops -------------------------------------------------------------------------------

TEST_F(FilesTest, DroppedFilesOpenOrGoInWhereTheyAreDropped) {
  const std::string walk = Texture("walk.bmp", 50, 3), run = Texture("run.bmp", 60, 2);
  const std::string wide = MagickBitmap("wide.bmp", 64, 32), junk = Path("junk.txt");
  WriteBytes(junk, "not a picture");
  // Messages name dropped files as the system writes them.
  const auto shown = [](const std::string& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
  };
  struct Case {
    const char* name;
    bool onBand;
    int slot;  // of the band drop
    std::vector<std::string> files;
    std::vector<int> frames;
    std::int32_t position;
    std::string cursorName;
    std::vector<std::string> messages;
  };
  const std::string skipped = "Пропущены файлы - не кадры 32x32 и не текстура:";
  const Case cases[] = {
      {"a texture on the window", false, 0, {walk}, {50, 51, 52}, 1, "walk", {}},
      {"a texture on the band", true, 3, {walk}, {50, 51, 52}, 1, "walk", {}},
      {"frames on the window: after the current one",
       false,
       0,
       {FrameFile(7), FrameFile(8, ".png")},
       {1, 2, 7, 8, 3, 4},
       4,
       "cursor_attack",
       {}},
      {"frames on slot 0", true, 0, {FrameFile(7), FrameFile(8, ".png")}, {1, 7, 8, 2, 3, 4}, 3, "cursor_attack", {}},
      {"frames on slot 3", true, 3, {FrameFile(8, ".png"), FrameFile(7)}, {1, 2, 3, 4, 8, 7}, 6, "cursor_attack", {}},
      {"frames past the last frame", true, 10, {FrameFile(7)}, {1, 2, 3, 4, 7}, 5, "cursor_attack", {}},
      {"a texture, frames and misfits",
       false,
       0,
       {FrameFile(7), walk, junk, run, wide, FrameFile(8, ".png")},
       {50, 51, 52, 7, 8},
       5,
       "walk",
       {skipped + "\n" + shown(junk) + "\n" + shown(wide) + "\nОткрыть можно одну текстуру за раз; не открыты:\n" +
        shown(run)}},
      {"only misfits",
       true,
       1,
       {junk, wide},
       {1, 2, 3, 4},
       2,
       "cursor_attack",
       {skipped + "\n" + shown(junk) + "\n" + shown(wide)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Load(4, 2);
    messages_.Clear();
    ASSERT_TRUE(
        test::DropFiles(c.onBand ? Band() : w->Window(), c.onBand ? SlotCentre(c.slot) : QPoint(300, 230), c.files));
    EXPECT_EQ(FrameNumbers(), c.frames);
    EXPECT_EQ(w->Track->Position(), c.position);
    EXPECT_EQ(w->Track->Max(), std::int32_t(c.frames.size()));
    EXPECT_EQ(w->CurName->Text(), c.cursorName);
    EXPECT_EQ(messages_.Messages(), c.messages);
  }
  // Dragged text or web addresses are not taken.
  QMimeData text;
  text.setText("walk.bmp");
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->Window(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_FALSE(test::DropFiles(Band(), SlotCentre(0), {}));
}

TEST_F(FilesTest, ADroppedTextureAsksBeforeUnsavedWorkGoes) {
  const std::string walk = Texture("walk.bmp", 50, 3);
  Load(4, 2);
  Click(w->btnRight);  // modified: 1, 3, 2, 4
  const std::string question = "Сохранить изменения в курсоре «cursor_attack»?";
  questions_.Answer(TAnswer::Cancel);
  ASSERT_TRUE(test::DropFiles(w->Window(), QPoint(300, 230), {walk, FrameFile(7)}));
  EXPECT_EQ(questions_.Questions(), std::vector<std::string>{question});
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 3, 2, 4}));
  questions_.Answer(TAnswer::No);
  ASSERT_TRUE(test::DropFiles(Band(), SlotCentre(0), {walk}));
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{50, 51, 52}));
  // Frames alone change nothing that would need saving first.
  ASSERT_TRUE(test::DropFiles(Band(), SlotCentre(0), {FrameFile(7)}));
  EXPECT_EQ(questions_.Questions().size(), 2u);
}

// --- Dragging a frame along the band --------------------------------------------------------

TEST_F(FilesTest, AFrameDraggedToEverySlotLandsThere) {
  struct Start {
    int position, pressSlot, pressed, firstShown;  // the band shows frames firstShown.. after the press
  };
  for (const Start& s : {Start{3, 0, 1, 1}, Start{15, 5, 15, 10}, Start{28, 10, 30, 20}}) {
    for (int slot = 0; slot < 11; ++slot) {
      SCOPED_TRACE(testing::Message() << "from slot " << s.pressSlot << " at " << s.position << " to slot " << slot);
      Load(30, s.position);
      QTest::mousePress(Band(), Qt::LeftButton, {}, SlotCentre(s.pressSlot));
      ASSERT_EQ(w->Track->Position(), s.pressed);
      QTest::mouseMove(Band(), SlotCentre(s.pressSlot) + QPoint(slot > s.pressSlot ? 6 : -6, 0));
      QTest::mouseMove(Band(), SlotCentre(slot));
      QTest::mouseRelease(Band(), Qt::LeftButton, {}, SlotCentre(slot));
      std::vector<int> want;
      for (int i = 1; i <= 30; ++i) want.push_back(i);
      want.erase(want.begin() + (s.pressed - 1));
      const int to = s.firstShown + slot;
      want.insert(want.begin() + (to - 1), s.pressed);
      EXPECT_EQ(FrameNumbers(), want);
      EXPECT_EQ(w->Track->Position(), to);
    }
  }
  // A click without a move moves nothing.
  Load(5, 1);
  QTest::mouseClick(Band(), Qt::LeftButton, {}, SlotCentre(3));
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(w->Track->Position(), 4);
}

TEST_F(FilesTest, ADragNearTheBandsEndPagesItAcross) {
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "to the right" : "to the left");
    Load(40, 20);
    QTest::mousePress(Band(), Qt::LeftButton, {}, SlotCentre(5));  // frame 20, in the middle
    const QPoint end(right ? Band()->width() - 3 : 2, 16);
    QTest::mouseMove(Band(), end);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return right ? w->Track->Position() >= 27 : w->Track->Position() <= 13; }, 10'000));
    QTest::mouseMove(Band(), SlotCentre(5));  // back from the end: the paging stops
    const std::int32_t shown = w->Track->Position();
    QTest::qWait(400);
    ASSERT_EQ(w->Track->Position(), shown);
    QTest::mouseRelease(Band(), Qt::LeftButton, {}, SlotCentre(5));
    std::vector<int> want;
    for (int i = 1; i <= 40; ++i) want.push_back(i);
    want.erase(want.begin() + 19);
    want.insert(want.begin() + (shown - 1), 20);
    EXPECT_EQ(FrameNumbers(), want);
    EXPECT_EQ(w->Track->Position(), shown);
  }
}

// --- Sprite sheets ----------------------------------------------------------------------

TEST_F(FilesTest, SheetsImportInEveryLayoutAfterTheCurrentFrame) {
  // A 96 x 64 sheet: cells numbered row by row, as frames 11..16.
  auto sheet = std::make_unique<CBitMap>(96, 64, PixelColor{});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) sheet->SetPixel(x, 63 - y, FrameColour(11 + (y / 32) * 3 + x / 32));
  ASSERT_TRUE(WriteImageFile(Path("sheet.png"), *sheet));
  struct Case {
    std::optional<int> choice;  // nothing: the guess accepted
    std::optional<std::int32_t> count;
    std::vector<int> frames;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {1, 11, 12, 13, 14, 15, 16, 2}},
      {0, std::nullopt, {1, 11, 14, 2}},
      {1, std::nullopt, {1, 11, 12, 13, 2}},
      {2, 4, {1, 11, 12, 13, 14, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice.value_or(-1));
    Load(2, 1);
    dialogs_.Choose(Path("sheet.png"));
    if (c.choice) {
      choices_.Choose(*c.choice, c.count);
    } else {
      choices_.Accept();
    }
    w->mnuImportSheet->Click();
    EXPECT_EQ(FrameNumbers(), c.frames);
    EXPECT_EQ(w->Track->Position(), std::int32_t(c.frames.size()) - 1);
    const ScriptedChoices::Request& asked = choices_.Requests().back();
    EXPECT_EQ(asked.Choice, 2);  // a grid, guessed from the size
    EXPECT_EQ(asked.Choices, (std::vector<std::string>{"Вертикальная полоса, сверху вниз: кадров 2",
                                                       "Горизонтальная полоса, слева направо: кадров 3",
                                                       "Сетка, по строкам: кадров 6"}));
    EXPECT_EQ(asked.Number, 6);
  }
  EXPECT_EQ(dialogs_.Requests().back().Filter, kSheetOpenFilter);

  // Cancelled, or nothing to cut: the frames stay.
  Load(2, 1);
  dialogs_.Choose(Path("sheet.png"));
  choices_.Cancel();
  w->mnuImportSheet->Click();
  ASSERT_TRUE(WriteImageFile(Path("small.png"), CBitMap(20, 40, PixelColor{})));
  dialogs_.Choose(Path("small.png"));
  w->mnuImportSheet->Click();
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2}));
  EXPECT_EQ(messages_.Messages().back(), "В листе нет ни одной клетки 32x32: " + Path("small.png") + " (20x40)");
}

TEST_F(FilesTest, SheetsAndAnimationsExportAsImageMagickReadsThem) {
  const QString magick = test::ImageMagick();
  Load(3, 2);
  const std::vector<Picture> frames = WindowFrames();
  struct Case {
    std::string name;
    int choice;
    bool vertical;
  };
  for (const Case& c : {Case{"v.png", 0, true}, Case{"h.png", 1, false}, Case{"h.bmp", 1, false}}) {
    SCOPED_TRACE(c.name);
    dialogs_.Choose(Path(c.name));
    choices_.Choose(c.choice);
    messages_.Clear();
    w->mnuExportSheet->Click();
    EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Лист кадров записан:\n" + Path(c.name)});
    for (int k = 0; k < 3; ++k) {
      const QString crop = c.vertical ? QString("32x32+0+%1").arg(32 * k) : QString("32x32+%1+0").arg(32 * k);
      const auto rgb = test::RunProgram(
          magick, {QString::fromStdString(Path(c.name)), "-crop", crop, "+repage", "-depth", "8", "rgb:-"});
      ASSERT_TRUE(rgb);
      EXPECT_EQ(std::vector<std::uint8_t>(rgb->begin(), rgb->end()), frames[k].Rgb) << k;
    }
  }
  EXPECT_EQ(choices_.Requests().back().Choices,
            (std::vector<std::string>{"Вертикальной полосой, 32x96", "Горизонтальной полосой, 96x32"}));
  EXPECT_EQ(dialogs_.Requests().back().FileName, "cursor_attack.png");
  EXPECT_EQ(dialogs_.Requests().back().Filter, kSheetSaveFilter);

  // An animation asks nothing more and plays at the set speed.
  const std::size_t asked = choices_.Requests().size();
  w->mnuPreview->Click();
  ASSERT_NE(w->Preview, nullptr);
  qobject_cast<QSpinBox*>(w->Preview->Speed->Widget())->setValue(4);  // as the user sets it
  ASSERT_EQ(w->AnimationSpeed(), 4);
  dialogs_.Choose(Path("anim.gif"));
  w->mnuExportSheet->Click();
  EXPECT_EQ(choices_.Requests().size(), asked);
  EXPECT_EQ(
      test::RunProgram(magick, {QString::fromStdString(Path("anim.gif")), "-format", "%T,", "info:"}).value_or(""),
      "25,25,25,");
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(test::DecodedByMagick(Path("anim.gif") + "[" + std::to_string(k) + "]", 32, 32), frames[k]) << k;
  }

  w->mnuNew->Click();
  messages_.Clear();
  w->mnuExportSheet->Click();
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{"Невозможно сохранить файл: нет ни одного кадра!"});
}

// An animated GIF gives every frame, inserted, dropped or imported as a sheet; a picture
// cut short is refused with its cause.
TEST_F(FilesTest, AnimatedGifsGiveEveryFrameAndPicturesCutShortAreRefused) {
  const CBitMap a(32, 32, FrameColour(21)), b(32, 32, FrameColour(22)), c(32, 32, FrameColour(23));
  const std::string gif = Path("three.gif");
  ASSERT_TRUE(WriteAnimatedGif(gif, {&a, &b, &c}, 10));
  const std::vector<int> inserted = {1, 21, 22, 23, 2};
  Load(2, 1);
  dialogs_.ChooseMany({gif});
  Click(w->btnAdd);
  EXPECT_EQ(FrameNumbers(), inserted) << "inserted";
  Load(2, 1);
  ASSERT_TRUE(test::DropFiles(Band(), SlotCentre(0), {gif}));
  EXPECT_EQ(FrameNumbers(), inserted) << "dropped";
  Load(2, 1);
  dialogs_.Choose(gif);
  choices_.Accept();
  w->mnuImportSheet->Click();
  EXPECT_EQ(FrameNumbers(), inserted) << "imported as a sheet";
  EXPECT_EQ(choices_.Requests().back().Choice, 0) << "a vertical strip of its frames";
  EXPECT_TRUE(messages_.Messages().empty());

  // The same picture cut short: told, nothing goes in.
  QFile whole(QString::fromStdString(gif));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  WriteBytes(Path("cut.gif"), whole.readAll().chopped(20));
  Load(2, 1);
  dialogs_.ChooseMany({Path("cut.gif")});
  Click(w->btnAdd);
  dialogs_.Choose(Path("cut.gif"));
  w->mnuImportSheet->Click();
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2}));
  const std::string told = kMsgNotAPicture + Path("cut.gif") + "\nфайл обрезан: он кончается раньше, чем рисунок";
  EXPECT_EQ(messages_.Messages(), (std::vector<std::string>{told, told}));
}

// A sheet to a name of no sheet format is refused as kesmar-strip refuses it; a failed write
// tells the writer's reason.
TEST_F(FilesTest, SheetExportRefusesUnknownNamesAndTellsWhyAWriteFailed) {
  Load(3, 2);
  struct Case {
    std::string file;
    std::string told;
  };
  const Case cases[] = {
      {"sheet.jpg", kMsgSheetKind + Path("sheet.jpg")},
      {"sheet", kMsgSheetKind + Path("sheet")},
      {"no/sheet.png", "Не удалось записать лист кадров:\n" + Path("no/sheet.png") + "\nПапка не найдена."},
      {"no/sheet.gif", "Не удалось записать лист кадров:\n" + Path("no/sheet.gif") + "\nПапка не найдена."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    messages_.Clear();
    dialogs_.Choose(Path(c.file));
    if (c.file.ends_with(".png")) choices_.Choose(0);  // the layout; a refused name asks none
    w->mnuExportSheet->Click();
    EXPECT_EQ(messages_.Messages(), std::vector<std::string>{c.told});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path(c.file))));
  }
}

// --- The paint program's save, brought back ---------------------------------------------------

class WatchedEditTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    oldPath_ = qgetenv("PATH");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("programs"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("tools"))));
#ifdef _WIN32
    // Windows also looks for a program's DLLs on the PATH, and the converters of the build find
    // their runtime there: narrowed to the fakes' folder, the real texconv.exe a save starts
    // would end at once with STATUS_DLL_NOT_FOUND. So the fakes' folder goes in front; mspaint.exe,
    // the first name looked for, is found in it.
    qputenv("PATH", QByteArray::fromStdString(Path("programs")) + ";" + oldPath_);
#else
    qputenv("PATH", QByteArray::fromStdString(Path("programs")));
#endif
    w->SetExeDir(Path("tools") + "/");
    // A shorter quiet period than the editor's, so the tests wait less.
    w->SetEditQuiet(std::chrono::milliseconds(100));
  }
  void TearDown() override {
    qputenv("PATH", oldPath_);
    FilesTest::TearDown();
  }
  // The paint program: a fake kolourpaint that writes `orders` into the file it is given.
  void PaintProgramThat(const std::string& mode, const std::string& payload = {}) {
    test::FakeOrders orders;
    orders.Mode = mode;
    orders.Payload = payload;
    orders.Out = w->Edits().Folder() + "Temp.bmp";
#ifdef _WIN32
    test::InstallFake(Path("programs/mspaint.exe"), orders);  // the first one looked for there
#else
    test::InstallFake(Path("programs/kolourpaint"), orders);
#endif
  }
  bool StatusBecomes(const std::string& text) {
    return QTest::qWaitFor([&] { return w->StatusText() == text; }, 10'000);
  }
  std::string Temp(int n) const { return w->Edits().Folder() + ExternalEdits::TempName(n); }
  static QByteArray Bytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QByteArray oldPath_;
};

TEST_F(WatchedEditTest, ASavedFileReplacesItsFrameWhereverItIs) {
  Load(4, 2);
  PaintProgramThat("payload", FrameFile(70));
  w->mnuEdit->Click();
  ASSERT_TRUE(StatusBecomes("Кадр 2 заменён рисунком из Temp.bmp"));
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 70, 3, 4}));
  EXPECT_EQ(messages_.Messages().back().substr(messages_.Messages().back().rfind("\n") + 1),
            "Кадр заменится сам, когда файл будет сохранён.");

  // Saved again after the frame has moved: it is found at its new place. The save is a new
  // file renamed over the old one, as many programs do.
  Click(w->btnRight);
  Click(w->btnRight);
  ASSERT_TRUE(SaveBmpFile(Temp(1), *test::SolidFrame(FrameColour(71))));
  ASSERT_TRUE(StatusBecomes("Кадр 4 заменён рисунком из Temp.bmp"));
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 3, 4, 71}));

  // A picture of the wrong size, and garbage, change nothing but the status line.
  PaintProgramThat("payload", MagickBitmap("wide.bmp", 64, 32));
  w->Track->SetPosition(4);
  w->mnuEdit->Click();
  EXPECT_TRUE(StatusBecomes("Temp.bmp сохранён размером 64x32, а нужен 32x32: кадр 4 не заменён"));
  // Edited again while its file holds a save not taken: asked first; «Нет» leaves the file.
  const QByteArray wide = Bytes(Temp(1));
  questions_.Answer(TAnswer::No);
  w->mnuEdit->Click();
  EXPECT_EQ(questions_.Questions(), std::vector<std::string>{"Кадр в файле «" + Temp(1) +
                                                             "» изменён после передачи в редактор и ещё не "
                                                             "вставлен обратно.\nЗаменить его текущим кадром?"});
  EXPECT_EQ(Bytes(Temp(1)), wide);
  PaintProgramThat("garbage");
  questions_.Answer(TAnswer::Yes);
  w->mnuEdit->Click();
  EXPECT_TRUE(StatusBecomes("Temp.bmp сохранён, но не читается как рисунок: кадр 4 не заменён"));
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 3, 4, 71}));

  // A frame deleted meanwhile is not brought back.
  Click(w->btnDel);
  ASSERT_TRUE(SaveBmpFile(Temp(1), *test::SolidFrame(FrameColour(72))));
  EXPECT_TRUE(StatusBecomes("Temp.bmp сохранён, но его кадра больше нет: ничего не заменено"));
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(messages_.Messages().size(), 3u);  // the hint for each edit, nothing else
}

// A save waits for its converter, and meanwhile the paint program's save of a frame comes
// in. The file written holds the frames as they were when the save began: the edit is taken
// when the save has ended, so the cursor stays modified with the new frame in it, closing
// asks, and undoing the edit comes back to the state saved.
TEST_F(WatchedEditTest, AnEditArrivingWhileASaveWaitsIsKeptAndLeavesTheCursorModified) {
  WriteBytes(Path("tools/d3dref9.dll"), "stand-in");
  test::FakeOrders slow;
  slow.Mode = "real";
  slow.Real = std::string(KESMAR_BIN_DIR) + "/";
  slow.DelayMs = 1500;
  test::InstallFake(Path("tools/texconv.exe"), slow);
  Load(3, 2);
  PaintProgramThat("exit");
  w->mnuEdit->Click();  // frame 2 handed out in Temp.bmp
  ASSERT_EQ(w->Edits().Files(), std::vector<std::string>{Temp(1)});
  // Nothing changes the cursor while the save waits (the busy cursor is up).
  int changedInTheWait = 0;
  w->Cursor().Listen([&](CursorEvent) { changedInTheWait += QApplication::overrideCursor() != nullptr ? 1 : 0; });
  bool editWritten = false;
  QTimer::singleShot(300, w->Window(),
                     [&] { editWritten = SaveBmpFile(Temp(1), *test::SolidFrame(FrameColour(42))).Ok; });
  dialogs_.Choose(Path("saved.dds"));
  QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(editWritten) << "the save did not wait";
  EXPECT_EQ(changedInTheWait, 0);
  ASSERT_TRUE(QFile::exists(QString::fromStdString(Path("saved.dds")))) << messages_.Messages().back();
  ASSERT_TRUE(StatusBecomes("Кадр 2 заменён рисунком из Temp.bmp"));
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 42, 3}));
  EXPECT_TRUE(w->Cursor().Modified());
  questions_.Answer(TAnswer::Cancel);
  w->Window()->close();
  EXPECT_EQ(questions_.Questions().size(), 1u);
  EXPECT_TRUE(w->Window()->isVisible());
  w->mnuUndo->Click();
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(w->Cursor().Modified());
}

// Paint programs save alpha: a 32-bit bitmap saved over the handed-out file comes back laid on black.
TEST_F(WatchedEditTest, AThirtyTwoBitBitmapSavedByThePaintProgramComesBack) {
  Load(3, 2);
  PaintProgramThat("exit");
  w->mnuEdit->Click();
  const std::string saved = Path("alpha.bmp");
  ASSERT_TRUE(
      test::RunProgram(test::ImageMagick(), {"-size", "32x32", "-seed", "4", "plasma:", "-alpha", "set", "-channel",
                                             "A", "-fx", "j/31", "+channel", "BMP:" + QString::fromStdString(saved)}));
  const Picture expected = OnBlack(saved);
  ASSERT_TRUE(QFile::remove(QString::fromStdString(Temp(1))));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(saved), QString::fromStdString(Temp(1))));
  ASSERT_TRUE(StatusBecomes("Кадр 2 заменён рисунком из Temp.bmp"));
  EXPECT_EQ(WindowFrames()[1], expected);
}

TEST_F(WatchedEditTest, EachFrameGetsItsOwnFileAndTheFilesGoWithTheEditor) {
  Load(3, 1);
  PaintProgramThat("exit");
  w->mnuEdit->Click();
  w->Track->SetPosition(3);
  w->mnuEdit->Click();
  w->mnuEdit->Click();  // the same frame again: its own file again
  w->Track->SetPosition(2);
  w->mnuEdit->Click();
  EXPECT_EQ(w->Edits().Files(), (std::vector<std::string>{Temp(1), Temp(2), Temp(3)}));
  EXPECT_EQ(test::DecodedByMagick(Temp(2), 32, 32), test::Upright(*test::SolidFrame(FrameColour(3))));

  // Both earlier files are still watched.
  ASSERT_TRUE(SaveBmpFile(Temp(2), *test::SolidFrame(FrameColour(80))));
  ASSERT_TRUE(StatusBecomes("Кадр 3 заменён рисунком из Temp2.bmp"));
  ASSERT_TRUE(SaveBmpFile(Temp(1), *test::SolidFrame(FrameColour(81))));
  ASSERT_TRUE(StatusBecomes("Кадр 1 заменён рисунком из Temp.bmp"));
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{81, 2, 80}));

  // Ending the editor removes them (named before the restart: the new window has another folder).
  const std::vector<std::string> files = w->Edits().Files();
  Restart();
  for (const std::string& file : files) EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file))) << file;
}

// A save is checked before it is read, and read only up to a bound: a file of 2 GiB (sparse)
// saved there is refused unread, a link put in the file's place is not followed.
TEST_F(WatchedEditTest, ASaveIsReadOnlyAsTheUsersOwnFileUpToABound) {
  Load(3, 2);
  PaintProgramThat("exit");
  w->mnuEdit->Click();
  const std::filesystem::path temp = PathFromUtf8(Temp(1));
  { std::ofstream(PathFromUtf8(Temp(1) + ".new"), std::ios::binary).put('x'); }
  std::filesystem::resize_file(PathFromUtf8(Temp(1) + ".new"), std::uintmax_t{2} << 30);
  std::filesystem::rename(PathFromUtf8(Temp(1) + ".new"), temp);  // saved by rename, as many programs do
  ASSERT_TRUE(StatusBecomes("Temp.bmp сохранён, но он больше 4 МБ: кадр 2 не заменён"));
#ifndef _WIN32
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 1 << 20) << "KiB at the peak, for a file of 2 GiB";
  std::filesystem::remove(temp);
  std::filesystem::create_symlink(PathFromUtf8(FrameFile(70)), temp);
  ASSERT_TRUE(StatusBecomes("Temp.bmp сохранён, но это не ваш обычный файл: кадр 2 не заменён"));
#endif
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3}));
}

// --- One undo step each ------------------------------------------------------------------

TEST_F(WatchedEditTest, EachDropDragImportAndBroughtBackEditIsOneUndoStep) {
  auto sheet = std::make_unique<CBitMap>(64, 32, PixelColor{});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) sheet->SetPixel(x, y, FrameColour(40 + x / 32));
  ASSERT_TRUE(WriteImageFile(Path("pair.png"), *sheet));
  PaintProgramThat("payload", FrameFile(90));
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<int> after;
    std::int32_t undonePosition = 2;
  };
  const Case cases[] = {
      {"drop of two frames",
       [&] {
         ASSERT_TRUE(test::DropFiles(Band(), SlotCentre(1), {FrameFile(7), FrameFile(8)}));
       },
       {1, 2, 7, 8, 3, 4}},
      // The press has made frame 1 current before the move.
      {"drag along the band",
       [&] {
         QTest::mousePress(Band(), Qt::LeftButton, {}, SlotCentre(0));
         QTest::mouseMove(Band(), SlotCentre(3));
         QTest::mouseRelease(Band(), Qt::LeftButton, {}, SlotCentre(3));
       },
       {2, 3, 4, 1},
       1},
      {"sheet import",
       [&] {
         dialogs_.Choose(Path("pair.png"));
         choices_.Accept();
         w->mnuImportSheet->Click();
       },
       {1, 2, 40, 41, 3, 4}},
      {"edit brought back",
       [&] {
         w->mnuEdit->Click();
         ASSERT_TRUE(StatusBecomes("Кадр 2 заменён рисунком из Temp.bmp"));
       },
       {1, 90, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(4, 2);
    const std::size_t steps = w->Cursor().UndoCount();
    c.act();
    EXPECT_EQ(FrameNumbers(), c.after);
    EXPECT_EQ(w->Cursor().UndoCount(), steps + 1);
    w->Cursor().Undo();
    EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(w->Cursor().Position(), c.undonePosition);
    w->Cursor().Redo();
    EXPECT_EQ(FrameNumbers(), c.after);
    w->Edits().ForgetAll();
  }
}

// --- Recent textures and the menus ------------------------------------------------------------

TEST_F(FilesTest, RecentTexturesAndTheFolderTheDialogsStartIn) {
  std::vector<std::string> textures;
  for (int i = 1; i <= 10; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path(std::string("d").append(n)))));
    textures.push_back(Texture(std::string("d").append(n).append("/t").append(n).append(".bmp"), i, 1));
  }
  EXPECT_FALSE(w->mnuRecent->Enabled());
  for (int i = 0; i < 10; ++i) OpenThroughShortcut(textures[i]);
  OpenThroughShortcut(textures[3]);  // again: moves to the top
  std::vector<std::string> captions;
  for (TMenuItem* item : w->MainMenu->ItemsOf(w->mnuRecent)) captions.push_back(item->Caption());
  EXPECT_EQ(captions,
            (std::vector<std::string>{"1 " + textures[3], "2 " + textures[9], "3 " + textures[8], "4 " + textures[7],
                                      "5 " + textures[6], "6 " + textures[5], "7 " + textures[4], "8 " + textures[2]}));
  EXPECT_EQ(dialogs_.Requests().back().InitialDir, Path("d10") + "/");

  // A saved texture becomes the newest; the dialogs start in its folder; a new window remembers.
  dialogs_.Choose(Path("saved.bmp"));
  QTest::keyClick(w->Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  Restart();
  EXPECT_EQ(w->UserSettings().RecentFiles().front(), Path("saved.bmp"));
  EXPECT_EQ(w->UserSettings().RecentFiles().size(), std::size_t(kRecentFilesKept));
  dialogs_.Cancel();
  QTest::keyClick(w->Window(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs_.Requests().back().InitialDir, DirectoryPart(Path("saved.bmp")));

  // Choosing one opens it.
  w->MainMenu->ItemsOf(w->mnuRecent)[2]->Click();
  EXPECT_EQ(w->CurName->Text(), "t10");
  EXPECT_EQ(FrameNumbers(), std::vector<int>{10});
  EXPECT_EQ(w->MainMenu->ItemsOf(w->mnuRecent)[0]->Caption(), "1 " + textures[9]);
}

// Files that are gone leave «Недавние» when the file menu opens, and the next session's too.
TEST_F(FilesTest, RecentTexturesThatAreGoneLeaveWhenTheMenuOpens) {
  const std::string kept = Texture("kept.bmp", 1, 1), gone = Texture("gone.bmp", 2, 1),
                    moved = Texture("moved.bmp", 3, 1);
  for (const std::string& t : {kept, gone, moved}) OpenThroughShortcut(t);
  ASSERT_TRUE(QFile::remove(QString::fromStdString(gone)));
  ASSERT_TRUE(QFile::remove(QString::fromStdString(moved)));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(moved)));  // a folder now, no texture
  const auto captions = [&] {
    std::vector<std::string> shown;
    for (TMenuItem* item : w->MainMenu->ItemsOf(w->mnuRecent)) shown.push_back(item->Caption());
    return shown;
  };
  ASSERT_EQ(captions().size(), 3u);
  Q_EMIT w->mnuFile->Submenu()->aboutToShow();
  EXPECT_EQ(captions(), std::vector<std::string>{"1 " + kept});
  EXPECT_TRUE(messages_.Messages().empty());
  Restart();
  EXPECT_EQ(w->UserSettings().RecentFiles(), std::vector<std::string>{kept});
  // All gone: the submenu cannot be opened.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(kept)));
  Q_EMIT w->mnuFile->Submenu()->aboutToShow();
  EXPECT_TRUE(captions().empty());
  EXPECT_FALSE(w->mnuRecent->Enabled());
}

TEST_F(FilesTest, TheFrameDialogsStartWhereFramesLastCameFromOrWent) {
  // Frames live apart from textures: their dialogs keep a folder of their own, set by the
  // last insert or export and kept for the next session.
  for (const char* folder : {"in", "out", "all"}) ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path(folder))));
  const std::string inserted = Path("in/f.bmp");
  ASSERT_TRUE(QFile::copy(QString::fromStdString(FrameFile(7)), QString::fromStdString(inserted)));
  Load(2, 1);
  struct Step {
    const char* name;
    std::function<void()> act;
    std::string chosen;  // what the dialog answers; empty: cancelled
    std::string startsIn;
  };
  const std::vector<Step> steps = {
      {"first insert: the system's choice", [&] { Click(w->btnAdd); }, inserted, ""},
      {"export after it", [&] { Click(w->btnExport); }, Path("out/one.bmp"), DirectoryPart(inserted)},
      {"export all after that", [&] { w->mnuExportAll->Click(); }, Path("all/a.bmp"), Path("out/")},
      {"a cancelled insert", [&] { Click(w->btnAdd); }, "", Path("all/")},
      {"and after it", [&] { Click(w->btnExport); }, "", Path("all/")},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.chosen.empty()) {
      dialogs_.Cancel();
    } else {
      dialogs_.Choose(step.chosen);
    }
    step.act();
    ASSERT_FALSE(dialogs_.Requests().empty());
    EXPECT_EQ(dialogs_.Requests().back().InitialDir, step.startsIn);
  }
  EXPECT_EQ(w->Cursor().Frames().Count(), 3);
  Restart();
  dialogs_.Cancel();
  Click(w->btnAdd);
  EXPECT_EQ(dialogs_.Requests().back().InitialDir, Path("all/"));
}

TEST_F(FilesTest, TheFileMenuAndItsKeys) {
  std::vector<std::pair<std::string, QString>> items;
  for (QAction* a : w->mnuFile->Submenu()->actions())
    items.emplace_back(WithoutMnemonic(a->text().toStdString()), a->shortcut().toString());
  const std::vector<std::pair<std::string, QString>> want = {{"Новый", "Ctrl+N"},
                                                             {"Открыть", "Ctrl+O"},
                                                             {"Недавние", ""},
                                                             {"Сохранить", "Ctrl+S"},
                                                             {"Сохранить как…", "Ctrl+Shift+S"},
                                                             {"Импорт листа кадров…", "Ctrl+I"},
                                                             {"Экспорт листа кадров…", "Ctrl+E"},
                                                             {"Экспорт курсора…", ""},
                                                             {"Выход", "Alt+Backspace"}};
  EXPECT_EQ(items, want);
  // The keys reach the commands.
  Load(2, 1);
  dialogs_.Cancel();
  QTest::keyClick(w->Window(), Qt::Key_I, Qt::ControlModifier);
  dialogs_.Cancel();
  QTest::keyClick(w->Window(), Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(dialogs_.Requests().size(), 2u);
  EXPECT_EQ(dialogs_.Requests()[0].DialogName, "OpenSheet");
  EXPECT_EQ(dialogs_.Requests()[1].DialogName, "SaveSheet");
}

}  // namespace
}  // namespace kesmar
