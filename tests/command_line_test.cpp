// The editor's command line: kesmar [FILE] | --help | --version.
#include "command_support.h"

#include <QProcessEnvironment>
#include <QSettings>

#include "app/command_line.h"
#include "platform/settings.h"

namespace kesmar {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, ArgumentsAreReadAsTheProgramTakesThem) {
  const struct Case {
    std::vector<std::string> args;
    Action what;
    std::string file;
  } cases[] = {
      {{}, Action::Run, ""},
      {{"cursor.mmp"}, Action::Run, "cursor.mmp"},
      {{"/папка/курсор.dds"}, Action::Run, "/папка/курсор.dds"},
      {{"--", "-dash.mmp"}, Action::Run, "-dash.mmp"},
      {{"-"}, Action::Run, "-"},
      {{"--help"}, Action::Help, ""},
      {{"-h"}, Action::Help, ""},
      {{"a.mmp", "--version"}, Action::Version, ""},
      {{"--verbose"}, Action::Error, ""},
      {{"a.mmp", "b.mmp"}, Action::Error, ""},
      {{""}, Action::Error, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    const std::string shown = testing::PrintToString(c.args);
    EXPECT_EQ(line.What, c.what) << shown;
    EXPECT_EQ(line.File, c.file) << shown;
    EXPECT_EQ(line.Problem.empty(), c.what != Action::Error) << shown;
  }
}

// The program itself, with no display at all: help, version and a wrong line need none.
TEST(CommandLineTest, HelpVersionAndMistakesAnswerWithoutADisplay) {
  const struct Case {
    QStringList args;
    int exitCode;
    QString out, err;  // the start of each
  } cases[] = {
      {{"--version"}, 0, "kesmar " KESMAR_VERSION "\n", ""},
      {{"--help"}, 0, "Использование: kesmar [ФАЙЛ]\n", ""},
      {{"--bogus"}, kExitUsage, "", "kesmar: неизвестный параметр --bogus\nСправка: kesmar --help\n"},
      {{"a.mmp", "b.mmp"}, kExitUsage, "", "kesmar: можно открыть только один файл\n"},
  };
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  for (const Case& c : cases) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(KESMAR_BIN_DIR "/kesmar", c.args);
    ASSERT_TRUE(p.waitForFinished(30'000));
    const QString shown = c.args.join(' ');
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << shown.toStdString();
    EXPECT_EQ(p.exitCode(), c.exitCode) << shown.toStdString();
    // Windows writes its line breaks as "\r\n".
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).replace("\r\n", "\n");
    const QString err = QString::fromUtf8(p.readAllStandardError()).replace("\r\n", "\n");
    EXPECT_EQ(out.left(c.out.size()).toStdString(), c.out.toStdString()) << shown.toStdString();
    EXPECT_EQ(out.isEmpty(), c.out.isEmpty()) << shown.toStdString();
    EXPECT_EQ(err.left(c.err.size()).toStdString(), c.err.toStdString()) << shown.toStdString();
    EXPECT_EQ(err.isEmpty(), c.err.isEmpty()) << shown.toStdString();
  }
}

// Without a display the editor says so, and how to run it under a virtual X server, and ends
// with 1: never Qt's abort with a core dump.
TEST(CommandLineTest, WithoutADisplayTheEditorSaysSoAndEndsWithOne) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows always has a display";
#endif
  for (const char* display : {"", ":97"}) {  // none, and one nobody serves
    SCOPED_TRACE(display);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    if (*display != '\0') env.insert("DISPLAY", display);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(KESMAR_BIN_DIR "/kesmar", {"cursor.mmp"});
    ASSERT_TRUE(p.waitForFinished(30'000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_TRUE(err.starts_with("kesmar: нет дисплея")) << err;
    EXPECT_NE(err.find("xvfb-run -a -s \"-screen 0 1024x768x24\" kesmar [ФАЙЛ]\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("qt."), std::string::npos) << "only our message: " << err;
  }
}

// A file whose name Qt would take for one of its own options opens as a file: Qt is given
// none of the user's arguments. Seen in the recent textures the open writes at once.
TEST(CommandLineTest, FileNamesLikeQtOptionsAreOpenedAsFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "the settings of the editor started here go to the registry's user folder, which no "
                  "environment variable moves";
#endif
  for (const std::string name : {"-reverse", "-style=fusion", "-platform"}) {
    SCOPED_TRACE(name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(
        SaveBmpFile(dir.filePath(QString::fromStdString(name)).toStdString(), CBitMap(32, 64, PixelColor{1, 2, 3})));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(KESMAR_BIN_DIR "/kesmar", {"--", QString::fromStdString(name)});
    ASSERT_TRUE(p.waitForStarted());
    const QString ini = dir.filePath("config/Kesmar/kesmar.ini");
    QString recent;
    for (int i = 0; i < 200 && recent.isEmpty(); ++i) {
      QTest::qWait(50);
      recent = QSettings(ini, QSettings::IniFormat).value(setting::kRecentFiles).toString();
    }
    p.kill();
    p.waitForFinished();
    EXPECT_EQ(recent.toStdString(), name);
  }
}

// A file named at start goes through the open that the Open command ends in.
class StartWithFile : public test::CommandTest {};

TEST_F(StartWithFile, TheFileIsOpenedAsOpenDoes) {
  const std::string strip = MagickBitmap("walk.bmp", 32, 96);
  const std::string game = GameFileOf(SurfaceOf(strip));
  w->OpenTexture(game);
  EXPECT_EQ(w->Cursor().Frames().Count(), 3);
  EXPECT_EQ(w->CurName->Text(), "walk");
  EXPECT_EQ(WindowFrames(), test::FramesOfStrip(test::DecodedByMagick(strip, 32, 96)));
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_TRUE(dialogs_.Requests().empty()) << "no dialog is asked";
}

TEST_F(StartWithFile, AFileThatCannotBeReadIsToldAndLeavesAnEmptyWindow) {
  w->OpenTexture(Path("missing.mmp"));
  EXPECT_EQ(w->Cursor().Frames().Count(), 0);
  EXPECT_EQ(messages_.Messages(),
            std::vector<std::string>{test::kLoadFailed + ("\n" + Path("missing.mmp")) + ": файла нет"});
}

}  // namespace
}  // namespace kesmar
