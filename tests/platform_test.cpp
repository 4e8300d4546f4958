// Files and processes: what the converter chains rely on.
#include "platform/files.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include "fake_converter.h"
#include "process_support.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/paths.h"

namespace kesmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(PathFromUtf8(path), std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

// The platform's folder separator, program suffix and a program every system has.
#ifdef _WIN32
constexpr const char* kSeparator = "\\";
constexpr const char* kExeSuffix = ".exe";
constexpr const char* kShell = "cmd";
#else
constexpr const char* kSeparator = "/";
constexpr const char* kExeSuffix = "";
constexpr const char* kShell = "sh";
#endif

using test::EndsSoon;
using test::ProcessGone;

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.IsValid());
    dir_ = root_.Path();
  }

  // The fake converter at `path`, in `mode`, logging its arguments and its process ids.
  test::FakeOrders AddFake(const std::string& path, const std::string& mode, const std::string& child = {}) {
    test::FakeOrders orders;
    orders.Mode = mode;
    orders.Child = child;
    orders.Log = dir_ + "log";
    orders.Pids = dir_ + "pids";
    orders.Cwd = dir_ + "cwd";
    test::InstallFake(path, orders);
    return orders;
  }

  // The arguments the fake logged, after the name it was started by.
  std::vector<std::string> LoggedArguments() const {
    std::vector<std::string> args;
    std::istringstream log(ReadText(dir_ + "log"));
    std::string line;
    std::getline(log, line);
    while (std::getline(log, line)) args.push_back(line);
    return args;
  }

  ScratchFolder root_;
  std::string dir_;
};

TEST_F(PlatformTest, FilesAndFoldersAreTold) {
  WriteText(dir_ + "file", "abcdef");
  fs::create_directory(PathFromUtf8(dir_ + "folder"));
  EXPECT_TRUE(IsFile(dir_ + "file"));
  EXPECT_FALSE(IsFile(dir_ + "folder"));
  EXPECT_FALSE(IsFile(dir_ + "absent"));
  EXPECT_FALSE(IsFile(""));
  EXPECT_TRUE(IsFolder(dir_ + "folder"));
  EXPECT_FALSE(IsFolder(dir_ + "file"));

  const std::pair<std::size_t, std::string> reads[] = {{0, ""}, {3, "abc"}, {6, "abcdef"}, {100, "abcdef"}};
  for (const auto& [max, text] : reads) {
    const auto bytes = ReadFileBytes(dir_ + "file", max);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), text) << max;
  }
  EXPECT_FALSE(ReadFileBytes(dir_ + "folder").has_value());
  EXPECT_FALSE(ReadFileBytes(dir_ + "absent").has_value());
}

TEST_F(PlatformTest, CopyNewFileNeverOverwrites) {
  WriteText(dir_ + "a", "new");
  WriteText(dir_ + "b", "old");
  EXPECT_FALSE(CopyNewFile(dir_ + "a", dir_ + "b"));
  EXPECT_EQ(ReadText(dir_ + "b"), "old");
  EXPECT_TRUE(CopyNewFile(dir_ + "a", dir_ + "Курсор c"));
  EXPECT_EQ(ReadText(dir_ + "Курсор c"), "new");
  EXPECT_FALSE(CopyNewFile(dir_ + "absent", dir_ + "d"));
  EXPECT_FALSE(IsFile(dir_ + "d"));
}

TEST_F(PlatformTest, PlaceFileAtomicallyReplacesOrKeepsTheOldFile) {
  WriteText(dir_ + "result", "converted");
  WriteText(dir_ + "target", "earlier");
  fs::create_directory(PathFromUtf8(dir_ + "folder"));
  WriteText(dir_ + "plain", "x");

  EXPECT_TRUE(PlaceFileAtomically(dir_ + "result", dir_ + "target"));
  EXPECT_EQ(ReadText(dir_ + "target"), "converted");
  EXPECT_TRUE(PlaceFileAtomically(dir_ + "result", dir_ + "new one"));
  EXPECT_EQ(ReadText(dir_ + "new one"), "converted");

  // Failures leave everything as it was, with nothing half-written beside.
  WriteText(dir_ + "target", "earlier");
  const auto countBefore = std::distance(fs::directory_iterator(PathFromUtf8(dir_)), fs::directory_iterator{});
  EXPECT_FALSE(PlaceFileAtomically(dir_ + "absent", dir_ + "target"));
  EXPECT_FALSE(PlaceFileAtomically(dir_ + "result", dir_ + "folder"));
  EXPECT_FALSE(PlaceFileAtomically(dir_ + "result", dir_ + "plain/below"));
  EXPECT_FALSE(PlaceFileAtomically(dir_ + "result", dir_ + "missing/below"));
  EXPECT_EQ(ReadText(dir_ + "target"), "earlier");
  EXPECT_TRUE(IsFolder(dir_ + "folder"));
  EXPECT_EQ(std::distance(fs::directory_iterator(PathFromUtf8(dir_)), fs::directory_iterator{}), countBefore);
}

TEST_F(PlatformTest, ScratchFolderIsOursAndGoesWithEverythingInIt) {
  std::string path;
  {
    ScratchFolder scratch(dir_ + "root with blanks");
    EXPECT_FALSE(scratch.IsValid()) << "the root does not exist";
  }
  fs::create_directory(PathFromUtf8(dir_ + "root with blanks"));
  {
    ScratchFolder scratch(dir_ + "root with blanks");
    ASSERT_TRUE(scratch.IsValid());
    path = scratch.Path();
    EXPECT_EQ(path.rfind(dir_ + "root with blanks" + kSeparator, 0), 0u);
    const std::string own = FileNamePart(path.substr(0, path.size() - 1));
    EXPECT_EQ(own.find(' '), std::string::npos);
    EXPECT_NE(own.front(), '-');
    fs::create_directories(PathFromUtf8(path + "inner/deeper"));
    WriteText(path + "inner/deeper/file", "x");
  }
  EXPECT_FALSE(fs::exists(PathFromUtf8(path)));
  EXPECT_TRUE(fs::is_empty(PathFromUtf8(dir_ + "root with blanks")));

  ScratchFolder inTemp;
  ASSERT_TRUE(inTemp.IsValid());
  EXPECT_TRUE(IsFolder(inTemp.Path()));
  EXPECT_NE(inTemp.Path(), ScratchFolder().Path());
}

TEST_F(PlatformTest, EveryArgumentReachesTheProgramWhole) {
  const std::vector<std::string> args = {
      "with  blanks", "'single'", "\"double\"", "$(touch pwned)", "`touch pwned`", "a;touch pwned", "-leading", "--",
      "Курсор ёЁ",    "*",        "",           "back\\slash",    "tab\there",     "a|b&c>d"};
  // The program's own path is odd too.
  const std::string program = dir_ + "odd $(x) 'prog';-";
  AddFake(program, "exit");
  fs::create_directory(PathFromUtf8(dir_ + "work dir"));
  ChildProcess process;
  ASSERT_TRUE(process.Start(program, args, dir_ + "work dir"));
  while (!process.WaitForEnd(1s)) {
  }
  EXPECT_TRUE(process.ExitedNormally());
  EXPECT_EQ(process.ExitCode(), 0);
  EXPECT_EQ(LoggedArguments(), args);
  EXPECT_EQ(ReadText(dir_ + "cwd"), Utf8FromPath(fs::canonical(PathFromUtf8(dir_ + "work dir"))) + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(PathFromUtf8(dir_ + "work dir/pwned")));
}

TEST_F(PlatformTest, ExitsAreTold) {
  struct Case {
    std::string mode;
    int code;
    bool normal;
  };
  const Case cases[] = {{"exit", 0, true}, {"exit", 7, true}, {"crash", -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + " " + std::to_string(c.code));
    test::FakeOrders orders;
    orders.Mode = c.mode;
    orders.Code = c.code;
    test::InstallFake(dir_ + "prog", orders);
    ChildProcess process;
    ASSERT_TRUE(process.Start(dir_ + "prog", {}));
    while (!process.WaitForEnd(1s)) {
    }
    EXPECT_EQ(process.ExitedNormally(), c.normal);
    if (c.normal) {
      EXPECT_EQ(process.ExitCode(), c.code);
    }
  }
}

TEST_F(PlatformTest, ProgramsThatCannotStartFailAtOnce) {
  WriteText(dir_ + "not executable", "not a program\n");
  fs::create_directory(PathFromUtf8(dir_ + "folder"));
  for (const std::string& program : {dir_ + "absent.exe", dir_ + "not executable", dir_ + "folder"}) {
    ChildProcess process;
    EXPECT_FALSE(process.Start(program, {"x"})) << program;
    EXPECT_TRUE(process.WaitForEnd(1ms));
    EXPECT_FALSE(process.ExitedNormally());
  }
}

TEST_F(PlatformTest, KillEndsTheProgramAndWhatItStarted) {
  // A program that leaves a child behind, one whose child left its group and session, and
  // one that ignores the polite request to end.
  const std::pair<const char*, const char*> kinds[] = {
      {"hang", "plain"}, {"hang", "setsid"}, {"hang-ignore-term", ""}, {"hang", ""}};
  const std::string pids = dir_ + "pids";
  for (const auto& [mode, child] : kinds) {
    SCOPED_TRACE(std::string(mode) + " " + child);
    fs::remove(PathFromUtf8(pids));
    AddFake(dir_ + "prog", mode, child);
    {
      ChildProcess process;
      ASSERT_TRUE(process.Start(dir_ + "prog", {}));
      // Killed once it and its child run (a start may be slow, as under wine).
      const std::size_t expected = *child ? 2 : 1;
      const auto logged = [&] {
        const std::string text = ReadText(pids);
        return std::size_t(std::count(text.begin(), text.end(), '\n'));
      };
      for (int i = 0; i < 1000 && logged() < expected; ++i) std::this_thread::sleep_for(10ms);
      EXPECT_FALSE(process.WaitForEnd(100ms));
      process.Kill();
      EXPECT_TRUE(process.WaitForEnd(1ms));
      EXPECT_FALSE(process.ExitedNormally());
    }
    std::ifstream in(pids);
    int seen = 0;
    for (std::string pid; in >> pid; ++seen) EXPECT_TRUE(EndsSoon(pid)) << pid;
    EXPECT_GE(seen, *child ? 2 : 1);
  }
  // Ending the object ends the program too.
  fs::remove(PathFromUtf8(pids));
  AddFake(dir_ + "prog", "hang", "plain");
  {
    ChildProcess process;
    ASSERT_TRUE(process.Start(dir_ + "prog", {}));
    while (ReadText(pids).find('\n') == ReadText(pids).rfind('\n')) std::this_thread::sleep_for(10ms);
  }
  std::ifstream in(pids);
  for (std::string pid; in >> pid;) EXPECT_TRUE(EndsSoon(pid)) << pid;
}

// The fakes log a process as its id and its start: a process given that id after the logged
// one ended (under wine within a few hundred starts) is not taken for the logged one.
TEST_F(PlatformTest, ALoggedProcessIsNotMistakenForALaterOneWithItsId) {
  const std::string pids = dir_ + "pids";
  AddFake(dir_ + "prog", "hang", "plain");
  ChildProcess process;
  ASSERT_TRUE(process.Start(dir_ + "prog", {}));
  const auto logged = [&] {
    std::vector<std::string> entries;
    std::istringstream in(ReadText(pids));
    for (std::string entry; in >> entry;) entries.push_back(entry);
    return entries;
  };
  for (int i = 0; i < 1000 && logged().size() < 2; ++i) std::this_thread::sleep_for(10ms);
  const std::vector<std::string> entries = logged();
  ASSERT_EQ(entries.size(), 2u) << ReadText(pids);
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    const std::string id = test::EntryId(entry);
    const std::string start = entry.substr(std::min(entry.size(), id.size() + 1));
    ASSERT_FALSE(start.empty()) << "no start logged";
    EXPECT_EQ(start, test::StateOf(id).Start);
    EXPECT_FALSE(ProcessGone(entry));
    EXPECT_FALSE(ProcessGone(id));
    // The same id, alive, but started at another time: another process.
    for (const unsigned long long other : {std::stoull(start) - 1, std::stoull(start) + 1}) {
      EXPECT_TRUE(ProcessGone(id + ":" + std::to_string(other))) << other;
      EXPECT_TRUE(EndsSoon(id + ":" + std::to_string(other))) << other;
    }
  }
  process.Kill();
  for (const std::string& entry : entries) EXPECT_TRUE(EndsSoon(entry)) << entry;
  // An id no process has is gone, with or without a start.
  EXPECT_TRUE(ProcessGone("0:1"));
  EXPECT_TRUE(ProcessGone("not a number"));
}

// A converter that ends by itself but leaves a child behind, in its group or in a session of
// its own: the child is ended with the converter's end, not left to run on.
TEST_F(PlatformTest, WhatAProgramLeftBehindEndsWithIt) {
  for (const char* child : {"plain", "setsid"}) {
    SCOPED_TRACE(child);
    fs::remove(PathFromUtf8(dir_ + "pids"));
    AddFake(dir_ + "prog", "exit", child);
    {
      ChildProcess process;
      ASSERT_TRUE(process.Start(dir_ + "prog", {}));
      while (!process.WaitForEnd(1s)) {
      }
      EXPECT_TRUE(process.ExitedNormally());
      process.Kill();
    }
    std::ifstream in(dir_ + "pids");
    int seen = 0;
    for (std::string pid; in >> pid; ++seen) {
      EXPECT_TRUE(EndsSoon(pid)) << pid;
#ifndef _WIN32
      // Reaped too: no zombie of ours is left to pile up in a long session. (Under wine the
      // Windows id would be looked up among the host's processes.)
      EXPECT_FALSE(fs::exists("/proc/" + test::EntryId(pid))) << pid;
#endif
    }
    EXPECT_EQ(seen, 2);
  }
}

TEST_F(PlatformTest, DetachedProgramRunsOnItsOwn) {
  AddFake(dir_ + "detached prog", "exit");
  ASSERT_TRUE(StartDetached(dir_ + "detached prog", {"Курсор $(x)", dir_ + "out"}, WindowMode::Minimised));
  const std::vector<std::string> expected = {"Курсор $(x)", dir_ + "out"};
  for (int i = 0; i < 500 && LoggedArguments() != expected; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(LoggedArguments(), expected);
  EXPECT_FALSE(StartDetached(dir_ + "absent", {}));
}

TEST_F(PlatformTest, ExecutableDirAndProgramSearch) {
  const std::string exeDir = ExecutableDir();
  ASSERT_FALSE(exeDir.empty());
  EXPECT_TRUE(IsDirSeparator(exeDir.back()));
  EXPECT_TRUE(IsFile(exeDir + "platform_test" + kExeSuffix));
  EXPECT_EQ(fs::canonical(PathFromUtf8(exeDir)), fs::canonical(KESMAR_BIN_DIR));

  EXPECT_TRUE(IsFile(FindProgram(kShell)));
  EXPECT_EQ(FindProgram("no-such-program-kesmar"), "");
}

}  // namespace
}  // namespace kesmar
