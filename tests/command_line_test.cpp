// The editor's command line: kesmar [FILE] | --help | --version.
#include "command_support.h"

#include <QProcessEnvironment>

#include "app/command_line.h"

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
            std::vector<std::string>{test::kLoadFailed + ("\r\n" + Path("missing.mmp")) + ": файла нет"});
}

}  // namespace
}  // namespace kesmar
