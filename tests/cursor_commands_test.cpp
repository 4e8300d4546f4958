// Desktop cursors in the window: Open, insert and drops take .ani, .cur and X cursor files
// (through the import dialog where the size or the timing leaves a choice), and «Экспорт
// курсора…» writes them without touching the cursor's file, mark or history.
#include "command_support.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <cstring>

#include "cursor_bytes.h"
#include "document/hot_spot_step.h"
#include "image/ani_codec.h"
#include "image/ico_codec.h"
#include "texture/cursor_files.h"
#include "toolkit/choice_dialog.h"

namespace kesmar {
namespace {

using test::CommandTest;
using test::FrameColour;
using test::SolidFrame;

// Every picture of a cursor file as straight ARGB, top row first: the Windows kinds through
// Qt's icon reader (an .ani's frames one "icon" chunk each), an X cursor's images from their
// chunks, premultiplied as the format has them.
std::vector<QImage> PicturesOf(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = file.readAll();
  const auto le32 = [&](qsizetype at) {
    return at + 4 <= b.size() ? qFromLittleEndian<quint32>(b.constData() + at) : quint32{0};
  };
  std::vector<QImage> pictures;
  const auto icons = [&](QByteArray bytes) {
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
      pictures.push_back(reader.read().convertToFormat(QImage::Format_ARGB32));
  };
  if (b.startsWith("Xcur")) {
    for (quint32 i = 0; i < le32(12); ++i) {
      const quint32 at = le32(le32(4) + 12 * i + 8);
      const int w = static_cast<int>(le32(at + 16)), h = static_cast<int>(le32(at + 20));
      QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, le32(at + 36 + 4 * (qsizetype(y) * w + x)));
      pictures.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
  } else if (b.startsWith("RIFF")) {
    for (qsizetype at = 12; at + 8 <= b.size();) {
      const QByteArray id = b.mid(at, 4);
      const quint32 size = le32(at + 4);
      if (id == "LIST") {  // its "fram" and then the frames' chunks
        at += 12;
        continue;
      }
      if (id == "icon") icons(b.mid(at + 8, size));
      at += 8 + size + (size & 1);
    }
  } else {
    icons(b);
  }
  return pictures;
}

class CursorCommandsTest : public CommandTest {
 protected:
  // An .ani of frames FrameColour(first ..), each step `jiffies` long.
  std::string Ani(const std::string& name, int first, int count, double fps = 10) {
    std::vector<std::unique_ptr<CBitMap>> frames;
    std::vector<const CBitMap*> all;
    for (int i = 0; i < count; ++i) {
      frames.push_back(SolidFrame(FrameColour(first + i)));
      all.push_back(frames.back().get());
    }
    CursorExportOptions options;
    options.FramesPerSecond = fps;
    const std::string path = Path(name);
    EXPECT_TRUE(WriteDesktopCursor(path, CursorFileKind::Ani, all, options));
    return path;
  }

  ScriptedChoices choices_;
};

TEST_F(CursorCommandsTest, OpenTakesAnAniAsItsFramesNamedAfterTheFile) {
  Load(2, 1);
  NameAsSaved("old");
  OpenThroughShortcut(Ani("walk.ani", 5, 3));
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(w->Cursor().Name(), "walk");
  EXPECT_FALSE(w->Cursor().Modified());
  // 32 x 32 and one frame a step at the preview's speed: nothing to ask.
  EXPECT_TRUE(choices_.Requests().empty());
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_EQ(dialogs_.Requests().back().Filter, w->TextureFilter() + kCursorOpenFilter);
}

TEST_F(CursorCommandsTest, OpenAsksHowToScaleAndTimeACursorWithoutThirtyTwo) {
  // An X cursor of size 64 only, columns alternately black and white, steps of 0.3 s and 0.1 s.
  const auto argb = [](int x, int) { return x % 2 ? 0xFFFFFFFFu : 0xFF000000u; };
  const test::CursorBytes file = test::XcursorFile({{.Nominal = 64, .W = 64, .H = 64, .Delay = 300, .Argb = argb},
                                                    {.Nominal = 64, .W = 64, .H = 64, .Delay = 100, .Argb = argb}});
  WriteBytes(Path("busy"), QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
  choices_.Choose(3);  // area averaging, steps with their durations
  OpenThroughShortcut(Path("busy"));
  ASSERT_EQ(choices_.Requests().size(), 1u);
  const auto& asked = choices_.Requests()[0];
  EXPECT_EQ(asked.DialogName, "CursorDialog");
  EXPECT_NE(asked.Text.find("размеры 64"), std::string::npos) << asked.Text;
  EXPECT_NE(asked.Text.find("Размер 64 будет сжат до 32x32"), std::string::npos) << asked.Text;
  ASSERT_EQ(asked.Choices.size(), 4u);
  ASSERT_EQ(w->Cursor().Frames().Count(), 3 + 1) << "0.3 s and 0.1 s at 10 frames a second";
  EXPECT_EQ(w->Cursor().Frames().Find(1)->GetPixel(5, 5), (PixelColor{128, 128, 128}));
  EXPECT_EQ(w->Cursor().Name(), "busy");

  // Cancelled, the dialog leaves the cursor as it was.
  const std::uint64_t revision = w->Cursor().Revision();
  choices_.Cancel();
  OpenThroughShortcut(Path("busy"));
  EXPECT_EQ(w->Cursor().Frames().Count(), 4);
  EXPECT_EQ(w->Cursor().Revision(), revision);
}

TEST_F(CursorCommandsTest, InsertAndDropsAddEveryFrameAfterTheCurrentOneAsOneStep) {
  Load(3, 2);
  dialogs_.Choose(Ani("two.ani", 20, 2));
  Click(w->btnAdd);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 20, 21, 3}));
  w->Cursor().Undo();
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3}));

  // A .cur and a bitmap dropped on the band's first slot go in after frame 1, in that order.
  CursorExportOptions options;
  const auto frame = SolidFrame(FrameColour(30));
  const std::vector<std::uint8_t> cur = EncodeCur(*frame, options);
  WriteBytes(Path("one.cur"), QByteArray(reinterpret_cast<const char*>(cur.data()), qsizetype(cur.size())));
  ASSERT_TRUE(
      test::DropFiles(w->MainImage->Widget(), {16, 16}, {Path("one.cur"), SolidBitmap("f40.bmp", FrameColour(40))}));
  EXPECT_EQ(FrameNumbers()[1], 30);
  EXPECT_EQ(FrameNumbers()[2], 40);
  EXPECT_EQ(FrameNumbers().size(), 5u);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(CursorCommandsTest, ABrokenCursorIsRefusedWithItsReasonAndChangesNothing) {
  Load(2, 1);
  WriteBytes(Path("broken.ani"), QByteArray("RIFF\x04\0\0\0ACON", 12));
  const std::uint64_t revision = w->Cursor().Revision();
  OpenThroughShortcut(Path("broken.ani"));
  ASSERT_EQ(messages_.Messages().size(), 1u);
  EXPECT_TRUE(messages_.Messages()[0].starts_with(std::string(kMsgBadCursor) + Path("broken.ani")))
      << messages_.Messages()[0];
  EXPECT_EQ(w->Cursor().Revision(), revision);
  EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2}));
}

TEST_F(CursorCommandsTest, ExportWritesEveryKindAndLeavesTheCursorAlone) {
  Load(3, 2);
  NameAsSaved("walk");
  Click(w->btnDel);  // modified, with a step to undo
  ASSERT_TRUE(w->Cursor().Modified());
  const std::uint64_t revision = w->Cursor().Revision();
  const std::size_t undo = w->Cursor().UndoCount();
  struct Case {
    const char* name;
    int choice;  // transparency (and the size 64 for an X cursor)
    std::size_t frames;
    std::vector<std::int32_t> sizes;
  };
  for (const Case& c : {Case{"walk.ani", 1, 2, {32}}, Case{"walk.cur", 0, 1, {32}}, Case{"walk", 4, 2, {32, 64}}}) {
    dialogs_.Choose(Path(c.name));
    choices_.Choose(c.choice);
    w->mnuExportCursor->Click();
    ASSERT_FALSE(messages_.Messages().empty());
    EXPECT_EQ(messages_.Messages().back(), "Курсор записан:\n" + Path(c.name));
    const CursorReadOutcome read = ReadDesktopCursor(Path(c.name));
    ASSERT_TRUE(read.Cursor) << read.Reason;
    EXPECT_EQ(read.Cursor->Steps.size(), c.frames) << c.name;
    EXPECT_EQ(CursorSizes(*read.Cursor), c.sizes) << c.name;
    // The frames are opaque (no transparent colour) or have no black to leave out.
    const ImportedCursor back = CursorToFrames(*read.Cursor, {}, c.name);
    // A .cur holds the current frame; the others every frame.
    const CFrames& list = w->Cursor().Frames();
    for (std::size_t i = 0; i < c.frames; ++i) {
      const std::int32_t p = c.frames == 1 ? w->Cursor().Position() : static_cast<std::int32_t>(i) + 1;
      EXPECT_EQ(back.Frames[i]->GetPixel(3, 3), list.Find(p)->GetPixel(3, 3)) << c.name << " frame " << i;
    }
  }
  EXPECT_EQ(dialogs_.Requests().back().Filter, kCursorSaveFilter);
  EXPECT_TRUE(w->Cursor().Modified());
  EXPECT_EQ(w->Cursor().Revision(), revision);
  EXPECT_EQ(w->Cursor().UndoCount(), undo);
  EXPECT_EQ(w->Cursor().Name(), "walk");

  // A name with another extension is refused before anything is written.
  dialogs_.Choose(Path("walk.png"));
  w->mnuExportCursor->Click();
  EXPECT_NE(messages_.Messages().back().find("Имя курсора должно кончаться на .ani или .cur"), std::string::npos);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("walk.png"))));
}

TEST_F(CursorCommandsTest, ExportLeavesOutTheColourChosenBlackNoneOrAnyInTheColourDialog) {
  // Frames of the colour to pick, black, one step off that colour, and others; none transparent in
  // the game, so export decides it.
  const PixelColor picked{200, 40, 120}, near{200, 40, 121};
  std::vector<std::unique_ptr<CBitMap>> images;
  for (int k = 0; k < 2; ++k) {
    auto frame = std::make_unique<CBitMap>(32, 32, PixelColor{});
    for (int top = 0; top < 32; ++top) {
      for (int x = 0; x < 32; ++x) {
        const int which = (x + top + k) % 4;
        const PixelColor other{static_cast<std::uint8_t>(1 + x * 7), static_cast<std::uint8_t>(1 + top * 7),
                               static_cast<std::uint8_t>(9 + 90 * k)};
        frame->SetPixel(x, 31 - top, which == 0 ? picked : which == 1 ? PixelColor{} : which == 2 ? near : other);
      }
    }
    images.push_back(std::move(frame));
  }
  LoadFrames(std::move(images), 2);
  const std::uint64_t revision = w->Cursor().Revision();
  struct Case {
    const char* name;
    int choice;                             // black, none, another colour (X cursor: again with 64)
    std::optional<PixelColor> transparent;  // what must be left out
    std::size_t pictures;
  };
  const Case cases[] = {
      {"picked.ani", 2, picked, 2},       {"picked.cur", 2, picked, 1},      {"picked-x", 2, picked, 2},
      {"picked-64", 5, picked, 4},        {"black.ani", 0, PixelColor{}, 2}, {"black-x", 0, PixelColor{}, 2},
      {"opaque.cur", 1, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.Choose(Path(c.name));
    choices_.Choose(c.choice);
    if (c.choice % 3 == 2) dialogs_.ChooseColor(QColor(picked.R, picked.G, picked.B));
    w->mnuExportCursor->Click();
    ASSERT_FALSE(messages_.Messages().empty());
    EXPECT_EQ(messages_.Messages().back(), "Курсор записан:\n" + Path(c.name));
    // Black first and chosen unless the user says otherwise; an X cursor may add the size 64.
    const ScriptedChoices::Request& asked = choices_.Requests().back();
    EXPECT_EQ(asked.Choice, 0);
    const std::vector<std::string> colours = {"Чёрный (#000000)", "Никакой", "Другой цвет…"};
    if (c.pictures == 1 || c.name[std::strlen(c.name) - 4] == '.') {
      EXPECT_EQ(asked.Choices, colours);
    } else {
      ASSERT_EQ(asked.Choices.size(), 6u);
      EXPECT_EQ(asked.Choices[5], "Другой цвет, и ещё размер 64x64 (каждый пиксель удвоен)…");
    }
    const std::vector<QImage> pictures = PicturesOf(Path(c.name));
    ASSERT_EQ(pictures.size(), c.pictures);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const QImage& picture = pictures[i];
      // A .cur holds the current frame (the second); the 64 of an X cursor follow the 32.
      const std::int32_t position = c.pictures == 1 ? 2 : static_cast<std::int32_t>(i % 2) + 1;
      const CBitMap& frame = *w->Cursor().Frames().Find(position);
      const int scale = picture.width() / 32;
      ASSERT_EQ(picture.height(), 32 * scale);
      for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
          const PixelColor want = frame.GetPixel(x / scale, 31 - y / scale);
          const QRgb got = picture.pixel(x, y);
          const bool hole = c.transparent && want == *c.transparent;
          ASSERT_EQ(qAlpha(got), hole ? 0 : 255) << "picture " << i << " at " << x << "," << y;
          if (!hole) {
            ASSERT_EQ(got, qRgb(want.R, want.G, want.B)) << "picture " << i << " at " << x << "," << y;
          }
        }
      }
    }
  }
  // Cancelling the colour dialog writes nothing; no export touches the cursor.
  const std::size_t told = messages_.Messages().size();
  dialogs_.Choose(Path("cancelled.ani"));
  choices_.Choose(2);
  w->mnuExportCursor->Click();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("cancelled.ani"))));
  EXPECT_EQ(messages_.Messages().size(), told);
  EXPECT_EQ(w->Cursor().Revision(), revision);
  EXPECT_FALSE(w->Cursor().Modified());
}

TEST_F(CursorCommandsTest, TheHotSpotComesFromTheFileAndGoesBackOnExport) {
  // Open takes the file's hot spot, scaled with the picture where the file has no size 32.
  struct Case {
    std::uint32_t size, x, y;
    CHotSpot want;
  };
  for (const Case& c : {Case{32, 5, 17, {5, 17}}, Case{64, 21, 63, {10, 31}}}) {
    const test::CursorBytes file = test::XcursorFile(
        {{.Nominal = c.size, .W = c.size, .H = c.size, .HotX = c.x, .HotY = c.y, .Argb = [](int, int) {
            return 0xFFFFFFFFu;
          }}});
    WriteBytes(Path("spot"), QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
    if (c.size != 32) choices_.Choose(0);  // nearest pixel
    OpenThroughShortcut(Path("spot"));
    EXPECT_EQ(w->Cursor().HotSpot(), c.want) << c.size;
    EXPECT_FALSE(w->Cursor().Modified());
  }

  // A game texture has none; export writes the cursor's own into every kind.
  Load(2, 1);
  EXPECT_EQ(w->Cursor().HotSpot(), (CHotSpot{0, 0}));
  w->Cursor().Apply(std::make_unique<CHotSpotStep>(CHotSpot{9, 30}));
  for (const char* name : {"spot.ani", "spot.cur", "spot-x"}) {
    dialogs_.Choose(Path(name));
    choices_.Choose(1);
    w->mnuExportCursor->Click();
    const CursorReadOutcome read = ReadDesktopCursor(Path(name));
    ASSERT_TRUE(read.Cursor) << read.Reason;
    for (const auto& frame : read.Cursor->Frames) {
      EXPECT_EQ(frame.at(0).HotX, 9) << name;
      EXPECT_EQ(frame.at(0).HotY, 30) << name;
    }
  }
}

}  // namespace
}  // namespace kesmar
