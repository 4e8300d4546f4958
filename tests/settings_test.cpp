// Settings kept between runs: typed reads that never fail, the main window's place, and an
// editor that starts and ends whatever state the settings file is in.
#define KESMAR_WITH_EDITOR
#include "gui_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/settings.h"

namespace kesmar {
namespace {

// A number kept under a key of its own, as the windows keep theirs.
constexpr const char* kNumberKey = "test/number";

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class SettingsFile : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string File() const { return dir_.filePath("kesmar.conf").toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(SettingsFile, WhatIsSetIsReadBackByTheNextRun) {
  {
    Settings s(File());
    s.SetInt(kNumberKey, 120);
    s.SetText(setting::kTextureFolder, "/home/пользователь/курсоры");
    s.SetTextList(setting::kRecentFiles, {"/a b/one.mmp", "/c,d/two.dds"});
    s.SetPlace(setting::kPreviewPlace, {-20, 40, 300, 200});
    EXPECT_TRUE(s.Save());
  }
  Settings s(File());
  EXPECT_EQ(s.Int(kNumberKey, 100, 10, 1000), 120);
  EXPECT_EQ(s.Text(setting::kTextureFolder), "/home/пользователь/курсоры");
  EXPECT_EQ(s.TextList(setting::kRecentFiles), (std::vector<std::string>{"/a b/one.mmp", "/c,d/two.dds"}));
  EXPECT_EQ(s.Place(setting::kPreviewPlace), (ScreenPlace{-20, 40, 300, 200}));
}

TEST_F(SettingsFile, MissingOrMalformedValuesGiveTheFallback) {
  WriteBytes(dir_.filePath("kesmar.conf"),
             "[preview]\nzoom=12\nframeMilliseconds=fast\nplace=1 2 3\n"
             "[window]\nplace=10 20 -5 4\n[folders]\nframes=\n");
  Settings s(File());
  EXPECT_EQ(s.Int(setting::kPreviewZoom, 2, 1, 8), 2) << "out of range";
  EXPECT_EQ(s.Int(kNumberKey, 100, 10, 1000), 100) << "not a number";
  EXPECT_EQ(s.Int("Nowhere/Key", 7, 0, 9), 7);
  EXPECT_FALSE(s.Place(setting::kPreviewPlace)) << "three numbers";
  EXPECT_FALSE(s.Place(setting::kMainWindowPlace)) << "negative width";
  EXPECT_EQ(s.Text("Nowhere/Key", "fallback"), "fallback");
  EXPECT_TRUE(s.TextList(setting::kRecentFiles).empty());
}

TEST_F(SettingsFile, RecentFilesAreNewestFirstWithoutRepeatsAndAtMostEight) {
  Settings s(File());
  for (int i = 1; i <= 10; ++i) s.AddRecentFile("/t/" + std::to_string(i) + ".mmp");
  s.AddRecentFile("/t/5.mmp");
  EXPECT_EQ(s.RecentFiles(), (std::vector<std::string>{"/t/5.mmp", "/t/10.mmp", "/t/9.mmp", "/t/8.mmp", "/t/7.mmp",
                                                       "/t/6.mmp", "/t/4.mmp", "/t/3.mmp"}));
}

// A file no parser would take: the reads give fallbacks, and the next save writes a good one.
TEST_F(SettingsFile, GarbageIsReadAsNothingAndReplacedOnSave) {
  QByteArray junk("[window\nplace=\xff\xfe\x00\x01 2 3 4\n=\n[[[\n", 31);
  junk.append(QByteArray(4096, '\xcc'));
  WriteBytes(dir_.filePath("kesmar.conf"), junk);
  {
    Settings s(File());
    EXPECT_FALSE(s.Place(setting::kMainWindowPlace));
    EXPECT_EQ(s.Int(setting::kPreviewZoom, 3, 1, 8), 3);
    s.SetPlace(setting::kMainWindowPlace, {5, 6, 0, 0});
    s.Save();
  }
  EXPECT_EQ(Settings(File()).Place(setting::kMainWindowPlace), (ScreenPlace{5, 6, 0, 0}));
}

// A settings folder that cannot exist (its parent is a file: refused even to root).
TEST_F(SettingsFile, AnUnwritableFileKeepsTheValuesOfThisRun) {
  WriteBytes(dir_.filePath("plain"), "x");
  Settings s(dir_.filePath("plain/kesmar.conf").toStdString());
  s.SetInt(setting::kPreviewZoom, 4);
  EXPECT_FALSE(s.Save());
  EXPECT_EQ(s.Int(setting::kPreviewZoom, 1, 1, 8), 4);
}

// The editor's own settings, pointed at a temporary folder for each case.
class EditorSettings : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    file_ = QString::fromStdString(Settings().Path());
  }
  void TearDown() override { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, test::NoSettingsFolder()); }

  // Makes the window as the application does, moves it to `moveTo` unless null, ends it;
  // returns where it first stood as "left,top".
  std::string StartAndEnd(QPoint moveTo = {}) {
    FormPtr<TKesmar> form = CreateForm<TKesmar>();
    form->Show();
    const std::string at = std::to_string(form->Left()) + "," + std::to_string(form->Top());
    if (!moveTo.isNull()) form->SetPosition(moveTo.x(), moveTo.y());
    form.reset();
    return at;
  }

  QTemporaryDir dir_;
  QString file_;
};

TEST_F(EditorSettings, TheWindowStartsWhereItWasLeft) {
  EXPECT_EQ(StartAndEnd({150, 90}), "192,107") << "the first start";
  EXPECT_TRUE(QFile::exists(file_)) << file_.toStdString();
  EXPECT_EQ(StartAndEnd(), "150,90");
}

TEST_F(EditorSettings, APlaceOffEveryScreenIsNotTaken) {
  Settings(file_.toStdString()).SetPlace(setting::kMainWindowPlace, {-30000, 20000, 0, 0});
  EXPECT_EQ(StartAndEnd(), "192,107");
}

TEST_F(EditorSettings, GarbageInTheFileNeverStopsTheEditor) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file_).path()));
  WriteBytes(file_, QByteArray(2000, '\0') + "[window]\nplace=junk\n");
  EXPECT_EQ(StartAndEnd({100, 100}), "192,107");
}

TEST_F(EditorSettings, AFolderWhereTheFileShouldBeNeverStopsTheEditor) {
  ASSERT_TRUE(QDir().mkpath(file_));
  EXPECT_EQ(StartAndEnd({100, 100}), "192,107");
  EXPECT_TRUE(QFileInfo(file_).isDir());
}

#ifndef _WIN32
// A FIFO, or a link to one, where the settings file or the organisation's beside it would be
// is never opened (opening one waits for a writer for ever): the editor starts with the
// fallbacks and leaves it as it is.
TEST_F(EditorSettings, AFifoWhereTheFileShouldBeNeverStopsTheEditor) {
  const QString organisation = QFileInfo(QFileInfo(file_).path()).path() + "/Kesmar.ini";
  struct Case {
    const char* name;
    QString fifo;
    QString link;  // to the FIFO, when not empty
  };
  const Case cases[] = {
      {"the file", file_, {}},
      {"a link to a FIFO", dir_.filePath("fifo"), file_},
      {"the organisation's file", organisation, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file_).path()));
    ASSERT_EQ(mkfifo(c.fifo.toLocal8Bit().constData(), 0600), 0);
    if (!c.link.isEmpty()) ASSERT_TRUE(QFile::link(c.fifo, c.link));
    EXPECT_EQ(StartAndEnd({100, 100}), "192,107");
    EXPECT_EQ(Settings(c.fifo.toStdString()).Text(setting::kTextureFolder, "fallback"), "fallback");
    EXPECT_FALSE(QFileInfo(c.fifo).isFile()) << "still the FIFO";
    QFile::remove(c.fifo);
    QFile::remove(file_);
  }
}
#endif

}  // namespace
}  // namespace kesmar
