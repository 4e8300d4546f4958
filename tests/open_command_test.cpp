// Open: the file dialog, loading through the converters, the width check, and the frames,
// track bar and cursor name that follow.
#include "command_support.h"

#include <QDir>
#include <QLineEdit>
#include <functional>

#include "bmp_fixture.h"
#include "image/bmp_codec.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kesmar {
namespace {

using test::CommandTest;
using test::FramesOfStrip;
using test::kLoadFailed;
using test::kWrongWidth;
using test::Picture;

class OpenTest : public CommandTest {
 protected:
  struct State {
    std::vector<int> frames;
    std::int32_t min, max, position;
    std::string name;
    friend bool operator==(const State&, const State&) = default;
  };
  State Snapshot() const {
    return {FrameNumbers(), w->Track->Min(), w->Track->Max(), w->Track->Position(), w->CurName->Text()};
  }

  std::string Status() const { return w->CurCadr->Caption(); }
};

TEST_F(OpenTest, CancelChangesNothing) {
  Load(3, 2);
  NameAsSaved("walk");
  const State before = Snapshot();
  dialogs_.Cancel();
  QTest::keyClick(w->Window(), Qt::Key_O, Qt::ControlModifier);

  ASSERT_EQ(dialogs_.Requests().size(), 1u);
  const auto& asked = dialogs_.Requests()[0];
  EXPECT_EQ(asked.DialogName, "OpenDialog");
  EXPECT_EQ(asked.Filter, w->TextureFilter() + kCursorOpenFilter);
  EXPECT_EQ(asked.FileName, "walk.mmp");
  EXPECT_EQ(asked.Title, "Открываем курсор! =)");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(messages_.Messages().empty());
}

// Every kind of file the chain reads, under names whose extension says nothing of its content.
TEST_F(OpenTest, StripsOfEveryKindReplaceTheFrames) {
  struct Case {
    const char* file;  // the name opened
    int height;
    const char* kind;  // what the file holds
    const char* cursorName;
  };
  const Case cases[] = {
      {"strip96.bmp", 96, "bmp", "strip96"},
      {"strip70.bmp", 70, "bmp", "strip70"},
      {"single.bmp", 32, "bmp", "single"},
      {"arrow", 64, "bmp", "arrow"},
      {"walk.dds", 96, "dds", "walk"},
      {"cursor_move.old.mmp", 96, "mmp", "cursor_move.old"},
      {"surface_named.bmp", 64, "dds", "surface_named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string source = MagickBitmap(std::string("src_") + std::to_string(c.height) + ".bmp", 32, c.height);
    const Picture strip = test::DecodedByMagick(source, 32, c.height);
    ASSERT_FALSE(strip.Rgb.empty());
    std::string made = source;
    if (std::string(c.kind) != "bmp") made = SurfaceOf(source);
    if (std::string(c.kind) == "mmp") made = GameFileOf(made);
    const std::string path = Path(c.file);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(QFile::rename(QString::fromStdString(made), QString::fromStdString(path)));

    Load(4, 3);
    messages_.Clear();
    OpenThroughShortcut(path);

    const std::vector<Picture> expected = FramesOfStrip(strip);
    EXPECT_EQ(WindowFrames(), expected);
    const auto n = static_cast<std::int32_t>(expected.size());
    EXPECT_EQ(w->Track->Min(), 1);
    EXPECT_EQ(w->Track->Max(), n);
    EXPECT_EQ(w->Track->Position(), 1);
    EXPECT_EQ(w->CurName->Text(), c.cursorName);
    EXPECT_EQ(Status(), "Текущий кадр: 1\nВсего кадров: " + std::to_string(n));
    EXPECT_EQ(w->SelectedSlot(), 0);
    EXPECT_EQ(w->MainImage->Pixel(0, 0), QColor(Qt::red));
    // Rows below the last whole frame are not dropped in silence.
    std::vector<std::string> told;
    if (c.height % 32 != 0) {
      told.push_back("Высота картинки (" + std::to_string(c.height) + ") не кратна 32: нижние " +
                     std::to_string(c.height % 32) + " строк не вошли ни в один кадр.");
    }
    EXPECT_EQ(messages_.Messages(), told);
    EXPECT_EQ(dialogs_.Pending(), 0u);
  }
}

// With Position 1 before and after, no change event fires: the final redraw alone shows them.
TEST_F(OpenTest, NewFramesShowWhenPositionStaysOne) {
  Load(2, 1);
  const std::string path = MagickBitmap("three.bmp", 32, 96);
  OpenThroughShortcut(path);
  ASSERT_EQ(w->Cursor().Frames().Count(), 3);
  EXPECT_EQ(Status(), "Текущий кадр: 1\nВсего кадров: 3");
  // Slot 1 shows frame 2: its pixel (5, 5) from the top is stored row 26.
  const PixelColor c = w->Cursor().Frames().Find(2)->GetPixel(5, 26);
  EXPECT_EQ(w->MainImage->Pixel(32 + 5, 5), QColor(c.R, c.G, c.B));
}

TEST_F(OpenTest, RefusedFilesLeaveTheEditorAsItWas) {
  struct Case {
    const char* name;
    std::function<std::string(OpenTest&)> make;
    std::vector<std::string> messages;
    // The converter that failed, named on a line after the message, with how it failed.
    const char* converter = nullptr;
    // The cause, on a line after the message: "PATH: cause".
    const char* cause = nullptr;
  };
  const auto bitmap = [](const char* name, test::Fixture fixture) {
    return [=](OpenTest& t) {
      const test::Bytes b = fixture.Make();
      t.WriteBytes(t.Path(name), QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
      return t.Path(name);
    };
  };
  const Case cases[] = {
      {"64 wide", [](OpenTest& t) { return t.MagickBitmap("wide.bmp", 64, 64); }, {kWrongWidth}},
      {"text",
       [](OpenTest& t) {
         const std::string p = t.Path("notes.mmp");
         t.WriteBytes(p, "just some words");
         return p;
       },
       {kLoadFailed},
       nullptr,
       "это не текстура (по содержимому не битмап, не .dds и не .mmp)"},
      {"empty",
       [](OpenTest& t) {
         const std::string p = t.Path("empty.bmp");
         t.WriteBytes(p, "");
         return p;
       },
       {kLoadFailed},
       nullptr,
       "файл пуст"},
      {"missing (a dead recent entry)",
       [](OpenTest& t) { return t.Path("gone.mmp"); },
       {kLoadFailed},
       nullptr,
       "файла нет"},
      {"folder",
       [](OpenTest& t) {
         EXPECT_TRUE(QDir().mkpath(QString::fromStdString(t.Path("folder.mmp"))));
         return t.Path("folder.mmp");
       },
       {kLoadFailed},
       nullptr,
       "это папка, а не файл"},
#ifndef _WIN32
      {"FIFO",
       [](OpenTest& t) {
         EXPECT_EQ(mkfifo(t.Path("pipe.bmp").c_str(), 0600), 0);
         return t.Path("pipe.bmp");
       },
       {kLoadFailed},
       nullptr,
       "это канал (FIFO), а не файл"},
      {"device",
       [](OpenTest&) { return std::string("/dev/zero"); },
       {kLoadFailed},
       nullptr,
       "это не обычный файл (устройство или сокет)"},
#endif
      {"top-down bitmap",
       bitmap("top-down.bmp", {.width = 32, .height = -32}),
       {kLoadFailed},
       nullptr,
       "отрицательная ширина или высота (рисунок сверху вниз не читается)"},
      {"negative width",
       bitmap("negative.bmp", {.width = -32, .height = 32}),
       {kWrongWidth},
       nullptr,
       "отрицательная ширина или высота (рисунок сверху вниз не читается)"},
      {"BM only",
       [](OpenTest& t) {
         const std::string p = t.Path("bm.bmp");
         t.WriteBytes(p, "BM");
         return p;
       },
       {kWrongWidth},
       nullptr,
       "заголовок файла обрезан"},
      {"broken surface",
       [](OpenTest& t) {
         const std::string p = t.Path("broken.dds");
         t.WriteBytes(p, "DDS not really a surface");
         return p;
       },
       {kLoadFailed},
       "texconv.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(3, 2);
    NameAsSaved("kept");
    const State before = Snapshot();
    messages_.Clear();
    const std::string path = c.make(*this);
    OpenThroughShortcut(path);
    if (c.cause != nullptr) {
      EXPECT_EQ(messages_.Messages(), std::vector<std::string>{c.messages[0] + "\n" + path + ": " + c.cause});
    } else if (c.converter == nullptr) {
      EXPECT_EQ(messages_.Messages(), c.messages);
    } else {
      ASSERT_EQ(messages_.Messages().size(), 1u);
      const std::string& told = messages_.Messages()[0];
      const std::string first = c.messages[0] + "\nКонвертер " + c.converter + " завершился";
      EXPECT_EQ(told.substr(0, first.size()), first);
      EXPECT_GT(told.size(), first.size() + 10) << "how it failed follows";
    }
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(OpenTest, StripShorterThanOneFrameEmptiesTheEditor) {
  Load(5, 4);
  OpenThroughShortcut(MagickBitmap("short.bmp", 32, 20));
  EXPECT_EQ(w->Cursor().Frames().Count(), 0);
  EXPECT_EQ(w->Track->Min(), 1);
  EXPECT_EQ(w->Track->Max(), 5);  // 0 is below Min: ignored
  EXPECT_EQ(w->Track->Position(), 1);
  EXPECT_EQ(w->CurName->Text(), "short");
  EXPECT_EQ(Status(), "Текущий кадр: 1\nВсего кадров: 0");
  // White everywhere but on the outline of slot 0.
  for (int x = 2; x < 352; ++x) {
    if (x < 30 || x >= 32) {
      EXPECT_EQ(w->MainImage->Pixel(x, 16), QColor(Qt::white)) << x;
    }
  }
  EXPECT_EQ(w->MainImage->Pixel(0, 16), QColor(Qt::red));
  EXPECT_EQ(messages_.Messages(),
            std::vector<std::string>{"Высота картинки (20) не кратна 32: нижние 20 строк не вошли ни в один кадр."});
}

// A surface with one pixel of alpha below 255 opens, and the user learns that saving writes
// it opaque; the same surface fully opaque opens without a word.
TEST_F(OpenTest, TransparentSurfaceOpensWithAWordThatSavingMakesItOpaque) {
  const std::string opaque = SurfaceOf(MagickBitmap("glass.bmp", 32, 64));
  OpenThroughShortcut(opaque);
  EXPECT_EQ(w->Cursor().Frames().Count(), 2);
  EXPECT_TRUE(messages_.Messages().empty());

  QFile file(QString::fromStdString(opaque));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  file.close();
  ASSERT_GT(bytes.size(), 128 + 4 * 100);
  bytes[128 + 4 * 99 + 3] = char(128);  // the alpha of one pixel, after the 128-byte header
  const std::string glass = Path("glass2.dds");
  WriteBytes(glass, bytes);
  OpenThroughShortcut(glass);
  EXPECT_EQ(w->Cursor().Frames().Count(), 2);
  EXPECT_EQ(w->CurName->Text(), "glass2");
  EXPECT_EQ(messages_.Messages(),
            std::vector<std::string>{"В текстуре есть прозрачность: при сохранении она будет записана непрозрачной."});
}

// A strip the reader refuses no longer replaces the cursor with black frames.
TEST_F(OpenTest, EightBitStripKeepsTheCursorAfterTheReadersMessage) {
  const std::string path = MagickBitmap("palette.bmp", 32, 64, "Palette");
  Load(1, 1);
  const State before = Snapshot();
  OpenThroughShortcut(path);
  EXPECT_EQ(messages_.Messages(),
            (std::vector<std::string>{std::string(kMsgNot24First) + path + kMsgNot24Second, kLoadFailed}));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(w->Cursor().Modified());
}

// A 54-byte header of an 8-bit bitmap that claims 2^31 - 1 rows: refused after the reader's
// message instead of being cut into some 67 million black frames.
TEST_F(OpenTest, HeaderClaimingMoreRowsThanItsFileHoldsIsRefused) {
  QByteArray header(54, '\0');
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[static_cast<int>(at) + i] = static_cast<char>(v >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  put32(10, 54);
  put32(14, 40);
  put32(18, 32);
  put32(22, 0x7FFFFFFF);
  header[26] = 1;
  header[28] = 8;
  const std::string path = Path("liar.bmp");
  WriteBytes(path, header);
  Load(3, 2);
  const State before = Snapshot();
  OpenThroughShortcut(path);
  EXPECT_EQ(messages_.Messages(),
            (std::vector<std::string>{std::string(kMsgNot24First) + path + kMsgNot24Second, kLoadFailed}));
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(OpenTest, DefaultNameFollowsTheCursorNameOfTheMoment) {
  const std::string strip = MagickBitmap("strip.bmp", 32, 64);
  auto* edit = qobject_cast<QLineEdit*>(w->CurName->Widget());
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, "my_cursor");
  w->Cursor().MarkSaved();
  // A multi-selection left in the options by anyone is switched off again.
  w->OpenDialog->Options |= ofAllowMultiSelect;
  dialogs_.Cancel();
  QTest::keyClick(w->Window(), Qt::Key_O, Qt::ControlModifier);
  OpenThroughShortcut(strip);
  dialogs_.Cancel();
  QTest::keyClick(w->Window(), Qt::Key_O, Qt::ControlModifier);

  ASSERT_EQ(dialogs_.Requests().size(), 3u);
  EXPECT_EQ(dialogs_.Requests()[0].FileName, "my_cursor.mmp");
  EXPECT_EQ(dialogs_.Requests()[0].Options & ofAllowMultiSelect, 0u);
  EXPECT_EQ(dialogs_.Requests()[1].FileName, "my_cursor.mmp");
  EXPECT_EQ(dialogs_.Requests()[2].FileName, "strip.mmp");
}

}  // namespace
}  // namespace kesmar
