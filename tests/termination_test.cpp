// The programs under attack, as a hostile environment would treat them: the caller killed or
// told to stop while a converter hangs, converters that leave the process group, file-size
// limits, names that are not UTF-8, and SIGKILL at every file-changing system call of a save
// and at random moments. Afterwards the target is whole (old or new) and no scratch folder or
// process of ours is left. Linux only: signals, limits and strace are the system's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/message_sink.h"
#include "common/paths.h"
#include "fake_converter.h"
#include "image/bitmap.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/native_names.h"
#include "platform/termination.h"
#include "process_support.h"
#include "texture/texture.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace kesmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using test::EndsSoon;
using test::ProcessGone;

const std::string kBinDir = KESMAR_BIN_DIR "/";

// Also for files of /proc, whose process may end while they are read.
std::string ReadAll(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A strip of `frames` frames, different for every `seed`.
std::unique_ptr<CBitMap> MakeStrip(int frames, std::uint8_t seed) {
  auto image = std::make_unique<CBitMap>(32, 32 * frames, PixelColor{});
  for (int y = 0; y < image->Height(); ++y) {
    for (int x = 0; x < 32; ++x) {
      image->SetPixel(x, y, PixelColor{std::uint8_t(x * 8 + seed), std::uint8_t(y), std::uint8_t(seed * 3 + x)});
    }
  }
  return image;
}

// Names below `dir` (relative), folders with a trailing "/".
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  const fs::path root = PathFromUtf8(dir);
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    names.insert(Utf8FromPath(fs::relative(it->path(), root)) + (it->is_directory() ? "/" : ""));
  }
  return names;
}

#ifndef _WIN32

// A program started with exact bytes for its arguments, in `dir`, with TMPDIR set.
struct Spawned {
  pid_t pid = -1;
  int status = 0;
  bool ended = false;

  // Waits up to `limit` for the end; true once ended.
  bool Wait(std::chrono::milliseconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ended) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid)
        ended = true;
      else if (std::chrono::steady_clock::now() > until)
        return false;
      else
        std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  bool ExitedWith(int code) const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == code; }
  bool KilledBy(int sig) const { return ended && WIFSIGNALED(status) && WTERMSIG(status) == sig; }
};

Spawned Spawn(const std::vector<std::string>& argv, const std::string& dir, const std::string& tmp,
              const std::string& errFile = "/dev/null", rlim_t fileSizeLimit = RLIM_INFINITY) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
  }
  env.push_back("TMPDIR=" + tmp);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  Spawned s;
  s.pid = fork();
  if (s.pid == 0) {
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (fileSizeLimit != RLIM_INFINITY) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return s;
}

// Live processes (not zombies) run from `toolDir` carrying a converter mark whose caller is
// gone (tests running beside this one have their own).
std::vector<std::string> OrphanedConverters(const std::string& toolDir) {
  std::error_code canonical;
  const std::string tools = fs::canonical(PathFromUtf8(toolDir), canonical).string() + "/";
  std::vector<std::string> found;
  const std::string key = std::string(kConverterMarkVariable) + "=";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos || ProcessGone(pid)) continue;
    std::error_code link;
    if (fs::read_symlink("/proc/" + pid + "/exe", link).string().rfind(tools, 0) != 0) continue;
    const std::string env = ReadAll("/proc/" + pid + "/environ");
    const auto at = env.find(key);
    if (at == std::string::npos) continue;
    const std::string mark = env.substr(at + key.size(), env.find('\0', at) - at - key.size());
    if (!OwnerAlive(mark.substr(0, mark.rfind('.')))) found.push_back(pid);
  }
  return found;
}

// A private folder with a copy of kesmar-strip and its tool folder, a user folder and a
// temporary folder of its own.
class AttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsFile(kBinDir + "kesmar-strip") || !IsFile(kBinDir + "texconv.exe"))
      GTEST_SKIP() << "kesmar-strip is not built";
    ASSERT_TRUE(root_.IsValid());
    bin_ = root_.Path() + "bin/";
    user_ = root_.Path() + "user/";
    tmp_ = root_.Path() + "tmp";
    state_ = root_.Path() + "state/";
    for (const auto& dir : {bin_, user_, tmp_, state_}) fs::create_directories(PathFromUtf8(dir));
    fs::copy_file(PathFromUtf8(kBinDir + "kesmar-strip"), PathFromUtf8(bin_ + "kesmar-strip"));
    strip_ = bin_ + "kesmar-strip";
  }

  void UseRealConverters() {
    for (const char* tool : {"texconv.exe", "d3dref9.dll", "MMPS.exe"}) {
      fs::copy_file(PathFromUtf8(kBinDir + tool), PathFromUtf8(bin_ + tool), fs::copy_options::overwrite_existing);
    }
  }

  // texconv.exe as the fake in `orders`, logging its process ids; MMPS.exe a working copier.
  void UseFakeTexconv(test::FakeOrders orders) {
    orders.Pids = state_ + "pids";
    test::InstallFake(bin_ + "texconv.exe", orders);
    test::FakeOrders copy;
    copy.Pids = state_ + "pids";
    test::InstallFake(bin_ + "MMPS.exe", copy);
    std::ofstream(PathFromUtf8(bin_ + "d3dref9.dll")) << "stand-in";
  }

  std::vector<std::string> LoggedPids() const {
    std::vector<std::string> pids;
    std::istringstream in(ReadAll(state_ + "pids"));
    for (std::string pid; in >> pid;) pids.push_back(pid);
    return pids;
  }

  Spawned Strip(std::vector<std::string> args, const std::string& errFile = "/dev/null",
                rlim_t fileSizeLimit = RLIM_INFINITY) {
    args.insert(args.begin(), strip_);
    return Spawn(args, user_, tmp_, errFile, fileSizeLimit);
  }

  // What a later start of the program clears up after one that was killed outright.
  void StartAgain() {
    Spawned again = Strip({"--version"});
    ASSERT_TRUE(again.Wait());
  }

  std::string Frame(const std::string& name, std::uint8_t seed, int frames = 1) {
    EXPECT_TRUE(SaveBmpFile(user_ + name, *MakeStrip(frames, seed)));
    return name;
  }

  ScratchFolder root_;
  std::string bin_, user_, tmp_, state_, strip_;
};

// --- Stop requests and kills while a converter hangs ---------------------------------------

TEST_F(AttackTest, CallerStoppedOrKilledWhileAConverterHangsLeavesNothing) {
  struct Converter {
    const char* name;
    const char* mode;
    const char* child;
  };
  const Converter converters[] = {
      {"hangs with a child", "hang", "plain"},
      {"hangs with a child in its own session", "hang", "setsid"},
      {"hangs ignoring SIGTERM", "hang-ignore-term", ""},
  };
  struct Command {
    const char* name;
    std::vector<std::string> args;
  };
  const Command commands[] = {{"save", {"join", "target.dds", "frame.bmp", "--force"}},
                              {"load", {"info", "source.dds"}}};
  int tried = 0;
  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGKILL}) {
    for (const Converter& converter : converters) {
      for (const Command& command : commands) {
        SCOPED_TRACE(std::string(strsignal(sig)) + ", " + converter.name + ", " + command.name);
        fs::remove_all(PathFromUtf8(state_));
        fs::create_directories(PathFromUtf8(state_));
        test::FakeOrders orders;
        orders.Mode = converter.mode;
        orders.Child = converter.child;
        UseFakeTexconv(orders);
        Frame("frame.bmp", 1);
        std::ofstream(PathFromUtf8(user_ + "target.dds"), std::ios::binary) << "DDS old target";
        std::ofstream(PathFromUtf8(user_ + "source.dds"), std::ios::binary) << "DDS source";
        const auto before = Listing(user_);

        Spawned caller = Strip(command.args);
        const std::size_t expected = *converter.child ? 2 : 1;
        for (int i = 0; i < 2000 && LoggedPids().size() < expected; ++i) std::this_thread::sleep_for(5ms);
        ASSERT_EQ(LoggedPids().size(), expected) << "the converter did not start";
        ASSERT_EQ(kill(caller.pid, sig), 0);
        ASSERT_TRUE(caller.Wait(10s)) << "the caller did not end";
        EXPECT_TRUE(caller.KilledBy(sig)) << "status " << caller.status;
        // The converter ends with its caller at once, even when the caller was killed outright.
        EXPECT_TRUE(EndsSoon(LoggedPids().front()));
        if (sig == SIGKILL) StartAgain();
        for (const auto& pid : LoggedPids()) EXPECT_TRUE(EndsSoon(pid)) << "process " << pid << " still runs";
        EXPECT_TRUE(Listing(tmp_).empty()) << "a scratch folder was left behind";
        EXPECT_EQ(Listing(user_), before);
        EXPECT_EQ(ReadAll(user_ + "target.dds"), "DDS old target");
        ++tried;
      }
    }
  }
  EXPECT_EQ(tried, 24);
}

TEST_F(AttackTest, ScratchFoldersOfGoneOwnersGoAtTheNextStart) {
  // An owner that is surely gone: a process that ran and was reaped.
  Spawned gone = Spawn({"/bin/true"}, user_, tmp_);
  ASSERT_TRUE(gone.Wait());
  const std::string dead = "kesmar-" + std::to_string(gone.pid) + "-1-AbC123";
  const std::string deadReused = "kesmar-" + std::to_string(getpid()) + "-1-XyZ789";  // our pid, another start
  const std::string alive = "kesmar-" + OwnerTag() + "-Alive1";
  const std::string oldStyle = "kesmar-Qw12Er";
  const std::string other = "someone-elses";
  for (const auto& name : {dead, deadReused, alive, oldStyle, other}) {
    fs::create_directories(PathFromUtf8(tmp_ + "/" + name + "/inner"));
    std::ofstream(PathFromUtf8(tmp_ + "/" + name + "/inner/texture.bmp")) << "x";
  }
  std::ofstream(PathFromUtf8(tmp_ + "/kesmar-" + std::to_string(gone.pid) + "-1-file")) << "a file, not a folder";
  const bool root = geteuid() == 0;
  const std::string foreign = "kesmar-" + std::to_string(gone.pid) + "-1-Others";
  if (root) {
    fs::create_directories(PathFromUtf8(tmp_ + "/" + foreign));
    ASSERT_EQ(chown((tmp_ + "/" + foreign).c_str(), 65534, 65534), 0);
  }
  StartAgain();
  std::set<std::string> expected;
  for (const auto& name : {alive, oldStyle, other}) {
    expected.insert(name + "/");
    expected.insert(name + "/inner/");
    expected.insert(name + "/inner/texture.bmp");
  }
  expected.insert("kesmar-" + std::to_string(gone.pid) + "-1-file");
  if (root) expected.insert(foreign + "/");  // another user's: not ours to remove
  EXPECT_EQ(Listing(tmp_), expected);
}

// --- Limits ---------------------------------------------------------------------------------

TEST_F(AttackTest, FileSizeLimitIsAnErrorWithAMessage) {
  UseRealConverters();
  // 40 frames: the bitmap is about 120 KB, beyond a limit of 64 KB.
  Frame("strip.bmp", 9, 40);
  for (const std::string target : {"big.bmp", "big.dds", "big.mmp"}) {
    SCOPED_TRACE(target);
    std::ofstream(PathFromUtf8(user_ + target), std::ios::binary) << "old content";
    std::vector<std::string> args = {"join", target, "--force"};
    for (int k = 0; k < 40; ++k) args.insert(args.end() - 1, Frame("f" + std::to_string(k) + ".bmp", std::uint8_t(k)));
    const auto withFrames = Listing(user_);
    Spawned join = Strip(args, state_ + "err", 64 * 1024);
    ASSERT_TRUE(join.Wait());
    EXPECT_TRUE(join.ExitedWith(1)) << "status " << join.status;
    const std::string err = ReadAll(state_ + "err");
    EXPECT_NE(err.find(target), std::string::npos) << err;
    EXPECT_EQ(ReadAll(user_ + target), "old content");
    EXPECT_EQ(Listing(user_), withFrames);
    EXPECT_TRUE(Listing(tmp_).empty());
  }
}

// The layer the editor saves through: the write fails with the message and the program goes
// on, its image untouched; once the limit is gone the same save succeeds.
TEST_F(AttackTest, FileSizeLimitFailsASaveOfTheEditorLayerWhichGoesOn) {
  UseRealConverters();
  InstallTerminationCleanup();
  const auto image = MakeStrip(40, 5);
  ConverterSetup setup;
  setup.ToolDir = bin_;
  setup.ScratchRoot = tmp_;
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  for (const std::string target : {"big.bmp", "big.dds", "big.mmp"}) {
    SCOPED_TRACE(target);
    std::ofstream(PathFromUtf8(user_ + target), std::ios::binary) << "old content";
    const rlimit small{64 * 1024, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveOutcome limited = SaveTexture(user_ + target, *image, setup);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(limited.Saved);
    // The file, then the cause.
    EXPECT_EQ(limited.Text().rfind("Не удалось сохранить файл:\r\n" + user_ + target + "\r\n", 0), 0u)
        << limited.Text();
    EXPECT_NE(limited.Text().find("Превышен предел размера файла."), std::string::npos) << limited.Text();
    EXPECT_EQ(ReadAll(user_ + target), "old content");
    EXPECT_TRUE(Listing(tmp_).empty());
    EXPECT_EQ(Listing(user_), (std::set<std::string>{target}));
    EXPECT_TRUE(SaveTexture(user_ + target, *image, setup).Saved);
    const FramesOutcome back = LoadFrames(user_ + target, setup, LoadDepth::Strip);
    ASSERT_NE(back.Image, nullptr);
    EXPECT_EQ(back.Image->Height(), image->Height());
    fs::remove(PathFromUtf8(user_ + target));
  }
}

// A texture claiming more than memory allows: kesmar-strip tells it and ends with 1, never
// with an abort. The sanitizers reserve more address space than the limit leaves.
TEST_F(AttackTest, MemoryLimitIsAnErrorWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  { std::ofstream(PathFromUtf8(user_ + "sparse.bmp"), std::ios::binary) << "BM"; }
  fs::resize_file(PathFromUtf8(user_ + "sparse.bmp"), 4ull << 30);
  std::vector<std::string> argv = {strip_, "info", "sparse.bmp"};
  Spawned info;
  info.pid = fork();
  if (info.pid == 0) {
    const rlimit limit{512ull << 20, 512ull << 20};
    setrlimit(RLIMIT_AS, &limit);
    const int err = open((state_ + "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    if (chdir(user_.c_str()) != 0) _exit(126);
    execl(strip_.c_str(), strip_.c_str(), "info", "sparse.bmp", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(info.Wait());
  EXPECT_TRUE(info.ExitedWith(1)) << "status " << info.status;
  EXPECT_FALSE(ReadAll(state_ + "err").empty());
}

// The editor wires the same: at start it clears a scratch folder whose owner is gone, and a
// stop request ends it by that signal.
TEST_F(AttackTest, EditorClearsUpAtStartAndEndsByAStopRequest) {
  if (!IsFile(kBinDir + "kesmar")) GTEST_SKIP() << "the editor is not built";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Spawned gone = Spawn({"/bin/true"}, user_, tmp_);
  ASSERT_TRUE(gone.Wait());
  const std::string stale = tmp_ + "/kesmar-" + std::to_string(gone.pid) + "-1-Stale1";
  fs::create_directories(PathFromUtf8(stale));
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    fs::create_directories(PathFromUtf8(stale));
    Spawned editor = Spawn({kBinDir + "kesmar"}, user_, tmp_);
    for (int i = 0; i < 1000 && fs::exists(PathFromUtf8(stale)); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(fs::exists(PathFromUtf8(stale)));
    // Give the window a moment to be up, then ask it to stop.
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(kill(editor.pid, sig), 0);
    ASSERT_TRUE(editor.Wait(10s));
    EXPECT_TRUE(editor.KilledBy(sig)) << "status " << editor.status;
  }
}

// The editor's window blocked in the wait for a hanging converter, on open and on save: a stop
// request ends the converter and what it started, removes the scratch folder and ends the
// editor by that signal; SIGKILL leaves the rest to the next start.
TEST_F(AttackTest, EditorStoppedWhileAConverterHangsLeavesNothing) {
#ifndef KESMAR_EDITOR_PROBE
  GTEST_SKIP() << "the editor is not built";
#else
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  fs::create_directories(PathFromUtf8(state_ + "runtime"));
  chmod((state_ + "runtime").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (state_ + "runtime").c_str(), 1);
  Frame("frame.bmp", 3);
  std::ofstream(PathFromUtf8(user_ + "source.dds"), std::ios::binary) << "DDS source";
  std::ofstream(PathFromUtf8(user_ + "target.dds"), std::ios::binary) << "DDS old target";
  const std::vector<std::string> open = {"open", user_ + "source.dds"};
  const std::vector<std::string> save = {"open", user_ + "frame.bmp", "save", user_ + "target.dds"};
  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGKILL}) {
    for (const auto* command : {&open, &save}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + ", " + (command == &open ? "open" : "save"));
      fs::remove(PathFromUtf8(state_ + "pids"));
      test::FakeOrders orders;
      orders.Mode = "hang";
      orders.Child = "setsid";
      UseFakeTexconv(orders);
      const auto before = Listing(user_);
      std::vector<std::string> argv = {KESMAR_EDITOR_PROBE, bin_};
      argv.insert(argv.end(), command->begin(), command->end());
      Spawned editor = Spawn(argv, user_, tmp_);
      for (int i = 0; i < 2000 && LoggedPids().size() < 2; ++i) std::this_thread::sleep_for(5ms);
      ASSERT_EQ(LoggedPids().size(), 2u) << "the converter did not start";
      ASSERT_EQ(kill(editor.pid, sig), 0);
      ASSERT_TRUE(editor.Wait(10s));
      EXPECT_TRUE(editor.KilledBy(sig)) << "status " << editor.status;
      if (sig == SIGKILL) StartAgain();
      for (const auto& pid : LoggedPids()) EXPECT_TRUE(EndsSoon(pid)) << "process " << pid << " still runs";
      EXPECT_TRUE(Listing(tmp_).empty()) << "a scratch folder was left behind";
      EXPECT_EQ(Listing(user_), before);
      EXPECT_EQ(ReadAll(user_ + "target.dds"), "DDS old target");
    }
  }
#endif
}

// --- Names that are not UTF-8 ---------------------------------------------------------------

// A stop request while the writer's temporary is half written: the program ends by that
// signal, the temporary is gone and the target keeps its old content.
TEST_F(AttackTest, AStopRequestDuringAWriteRemovesItsTemporary) {
  // Not in the fixture's scratch folder: the child inherits its registration and would remove it.
  char pattern[] = "/tmp/kesmar-stop-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = std::string(pattern) + "/";
  struct Gone {
    std::string path;
    ~Gone() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } gone{folder};
  const std::string target = folder + "t.bmp";
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    std::ofstream(PathFromUtf8(target), std::ios::binary) << "old content";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Spawned writer;
    writer.pid = fork();
    if (writer.pid == 0) {
      close(ready[0]);
      InstallTerminationCleanup();
      const std::vector<std::uint8_t> half(4096, 7);
      WriteFileAtomicallyFrom(target, [&](const ByteSink& sink) {
        if (!sink(half)) return false;
        (void)!write(ready[1], "w", 1);
        for (;;) pause();  // the rest never comes
        return true;
      });
      _exit(3);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(Listing(folder).size(), 2u) << "the temporary is there while it is written";
    kill(writer.pid, sig);
    if (!writer.Wait(10s)) {
      kill(writer.pid, SIGKILL);
      writer.Wait();
      FAIL() << "the stop request was not handled";
    }
    EXPECT_TRUE(writer.KilledBy(sig)) << "status " << writer.status;
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"t.bmp"}));
    EXPECT_EQ(ReadAll(target), "old content");
  }
}

TEST_F(AttackTest, NamesThatAreNotUtf8KeepTheirBytes) {
  UseRealConverters();
  // "Привет" and "Приветы" in Windows-1251 differ; Qt's text spells both the same way.
  const std::string first = "\xcf\xf0\xe8\xe2\xe5\xf2";
  const std::string second = "\xcf\xf0\xe8\xe2\xe5\xf3";
  ASSERT_EQ(QtFileName(first), QtFileName(second));
  Frame(first + "-frame.bmp", 1);
  Frame(second + "-frame.bmp", 2);
  for (const std::string ext : {".bmp", ".dds", ".mmp"}) {
    SCOPED_TRACE(ext);
    Spawned a = Strip({"join", first + ext, first + "-frame.bmp"});
    Spawned b = Strip({"join", second + ext, second + "-frame.bmp"});
    ASSERT_TRUE(a.Wait() && b.Wait());
    // Each either lands under its own exact name or is refused; never one file for both.
    for (const auto& [name, run] : {std::pair{first, &a}, std::pair{second, &b}}) {
      if (run->ExitedWith(0)) {
        EXPECT_TRUE(IsFile(user_ + name + ext));
      } else {
        EXPECT_TRUE(run->ExitedWith(1));
        EXPECT_FALSE(IsFile(user_ + name + ext));
      }
    }
    if (ext == ".bmp") {
      EXPECT_TRUE(a.ExitedWith(0) && b.ExitedWith(0)) << "a bitmap is written by the system's name";
      EXPECT_NE(ReadAll(user_ + first + ext), ReadAll(user_ + second + ext));
      EXPECT_EQ(ReadAll(user_ + first + ext), ReadAll(user_ + first + "-frame.bmp"));
    }
    for (const auto& name : Listing(user_)) EXPECT_EQ(name.find("\xEF\xBF\xBD"), std::string::npos) << name;
  }
  // Read back by their own names, and split from them.
  for (const std::string& name : {first, second}) {
    Spawned info = Strip({"info", name + ".bmp"});
    ASSERT_TRUE(info.Wait());
    EXPECT_TRUE(info.ExitedWith(0));
    Spawned split = Strip({"split", name + ".bmp", "-o", "out", "--name", "f", "--force"});
    ASSERT_TRUE(split.Wait());
    EXPECT_TRUE(split.ExitedWith(0));
    EXPECT_EQ(ReadAll(user_ + "out/f001.bmp"), ReadAll(user_ + name + "-frame.bmp"));
  }
  // UTF-8 Cyrillic keeps working everywhere.
  for (const std::string ext : {".bmp", ".dds", ".mmp"}) {
    Spawned join = Strip({"join", "курсор" + ext, first + "-frame.bmp"});
    ASSERT_TRUE(join.Wait());
    EXPECT_TRUE(join.ExitedWith(0)) << ext;
    EXPECT_TRUE(IsFile(user_ + "курсор" + ext)) << ext;
  }
}

// --- SIGKILL at every file-changing system call, and at random moments -----------------------

// One system call of a trace as strace wrote it: its name and its ordinal among its kind.
struct TracedCall {
  std::string name;
  int ordinal;
  std::string line;
};

// The calls of a traced run that change files: opens for writing, writes, renames, links,
// removals, syncs, size and mode changes.
std::vector<TracedCall> FileChangingCalls(const std::string& log) {
  static const std::set<std::string> changing = {
      "write",  "pwrite64", "writev", "rename",          "renameat", "renameat2", "link",      "linkat",
      "unlink", "unlinkat", "mkdir",  "mkdirat",         "rmdir",    "fsync",     "fdatasync", "ftruncate",
      "fchmod", "fchmodat", "fchown", "copy_file_range", "sendfile", "fallocate"};
  std::vector<TracedCall> calls;
  std::map<std::string, int> seen;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const auto paren = line.find('(');
    if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) continue;
    const std::string name = line.substr(0, paren);
    const int ordinal = ++seen[name];
    const bool writingOpen = (name == "openat" || name == "open") &&
                             (line.find("O_WRONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos ||
                              line.find("O_CREAT") != std::string::npos);
    if (changing.count(name) || writingOpen) calls.push_back({name, ordinal, line});
  }
  return calls;
}

class KillTest : public AttackTest {
 protected:
  void SetUp() override {
    AttackTest::SetUp();
    if (IsSkipped()) return;
    strace_ = FindStrace();
    // LeakSanitizer cannot run under a tracer; the leak checks are the other tests' task.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
    UseRealConverters();
    Frame("a.bmp", 1);
    Frame("b.bmp", 2);
  }

  static std::string FindStrace() {
    for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
      if (IsFile(path)) return path;
    }
    return {};
  }

  // The target's bytes before and after a clean save of `target`.
  void Prepare(const std::string& target) {
    fs::remove_all(PathFromUtf8(user_ + "clean"));
    Spawned old = Strip({"join", target, "a.bmp", "--force"});
    ASSERT_TRUE(old.Wait() && old.ExitedWith(0));
    oldBytes_ = ReadAll(user_ + target);
    Spawned fresh = Strip({"join", target, "b.bmp", "a.bmp", "--force"});
    ASSERT_TRUE(fresh.Wait() && fresh.ExitedWith(0));
    newBytes_ = ReadAll(user_ + target);
    ASSERT_NE(oldBytes_, newBytes_);
    std::ofstream(PathFromUtf8(user_ + target), std::ios::binary) << oldBytes_;
    before_ = Listing(user_);
  }

  std::vector<std::string> SaveArgs(const std::string& target) const {
    return {"join", target, "b.bmp", "a.bmp", "--force"};
  }

  // After the attack: the target old or new, and once the program has started again, no
  // scratch folder and no converter of the killed run; the next save of the target leaves it
  // whole and removes whatever temporary the killed run left beside it.
  void ExpectWhole(const std::string& target, const std::string& what) {
    const std::string now = ReadAll(user_ + target);
    EXPECT_TRUE(now == oldBytes_ || now == newBytes_)
        << what << ": the target is neither old nor new (" << now.size() << " bytes)";
    StartAgain();
    EXPECT_TRUE(Listing(tmp_).empty()) << what << ": a scratch folder was left";
    for (int i = 0; i < 500 && !OrphanedConverters(bin_).empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(OrphanedConverters(bin_).empty()) << what << ": a converter still runs";
    Spawned again = Strip(SaveArgs(target));
    ASSERT_TRUE(again.Wait() && again.ExitedWith(0)) << what;
    EXPECT_EQ(ReadAll(user_ + target), newBytes_) << what;
    const auto after = Listing(user_);
    EXPECT_EQ(after, before_) << what << ": left beside the target after its next save";
    std::ofstream(PathFromUtf8(user_ + target), std::ios::binary) << oldBytes_;
    // Tidied for the next round.
    for (const auto& name : after) {
      if (!before_.count(name)) fs::remove_all(PathFromUtf8(user_ + name));
    }
  }

  std::string strace_;
  std::string oldBytes_, newBytes_;
  std::set<std::string> before_;
};

TEST_F(KillTest, KillAtEveryFileChangingSystemCallOfASave) {
  if (strace_.empty()) GTEST_SKIP() << "no strace (Debian package strace)";
  for (const std::string target : {"t.bmp", "t.dds", "t.mmp"}) {
    SCOPED_TRACE(target);
    Prepare(target);
    // A clean traced run: which calls of the save's own thread change files.
    const std::string log = state_ + "trace";
    Spawned traced = Spawn({strace_, "-o", log, strip_, "join", target, "b.bmp", "a.bmp", "--force"}, user_, tmp_);
    ASSERT_TRUE(traced.Wait() && traced.ExitedWith(0));
    ASSERT_EQ(ReadAll(user_ + target), newBytes_);
    std::ofstream(PathFromUtf8(user_ + target), std::ios::binary) << oldBytes_;
    const auto calls = FileChangingCalls(ReadAll(log));
    ASSERT_GE(calls.size(), 3u);
    int held = 0;
    for (const TracedCall& call : calls) {
      const std::string what = call.name + " #" + std::to_string(call.ordinal);
      std::vector<std::string> args = {
          strace_, "-o", "/dev/null", "-e", "inject=" + call.name + ":signal=KILL:when=" + std::to_string(call.ordinal),
          strip_};
      const auto save = SaveArgs(target);
      args.insert(args.end(), save.begin(), save.end());
      Spawned run = Spawn(args, user_, tmp_);
      ASSERT_TRUE(run.Wait()) << what;
      // strace reports the tracee's death by the signal as its own.
      EXPECT_FALSE(run.ExitedWith(0) && ReadAll(user_ + target) != newBytes_) << what;
      ExpectWhole(target, what);
      ++held;
    }
    std::cout << target << ": killed at " << calls.size() << " file-changing calls, " << held << " checked\n";
  }
}

TEST_F(KillTest, KillAtRandomMomentsOfASave) {
  std::mt19937 random(12345);
  for (const std::string target : {"t.bmp", "t.dds", "t.mmp"}) {
    SCOPED_TRACE(target);
    Prepare(target);
    // How long a save takes here, to aim the kills inside it.
    const auto start = std::chrono::steady_clock::now();
    Spawned timed = Strip(SaveArgs(target));
    ASSERT_TRUE(timed.Wait() && timed.ExitedWith(0));
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::ofstream(PathFromUtf8(user_ + target), std::ios::binary) << oldBytes_;
    for (int round = 0; round < 40; ++round) {
      const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, span.count())(random));
      Spawned run = Strip(SaveArgs(target));
      std::this_thread::sleep_for(delay);
      kill(run.pid, SIGKILL);
      ASSERT_TRUE(run.Wait());
      ExpectWhole(target, "after " + std::to_string(delay.count()) + " us");
    }
  }
}

#endif  // !_WIN32

// Qt's text cannot hold bytes that are not UTF-8: a name chosen in a dialog is found again by
// its bytes when one file fits, and refused when two do.
TEST(ChosenFileName, FindsTheOneFileQtSpellsSoAndRefusesTwo) {
#ifdef _WIN32
  GTEST_SKIP() << "names are UTF-16 on Windows";
#else
  ScratchFolder root;
  ASSERT_TRUE(root.IsValid());
  const std::string dir = root.Path();
  const std::string one = dir + "\xcf\xf0.bmp";
  std::ofstream(PathFromUtf8(one)) << "1";
  EXPECT_EQ(ChosenFileName(QtFileName(one)), one);
  EXPECT_EQ(ChosenFileName(QtFileName(dir + "курсор.bmp")), dir + "курсор.bmp");
  std::ofstream(PathFromUtf8(dir + "\xf0\xcf.bmp")) << "2";
  EXPECT_EQ(ChosenFileName(QtFileName(one)), "") << "two files are spelled alike";
  // A folder that is not UTF-8 on the way is found the same way.
  fs::create_directory(PathFromUtf8(dir + "\xef\xe0\xef"));
  std::ofstream(PathFromUtf8(dir + "\xef\xe0\xef/a.bmp")) << "3";
  EXPECT_EQ(ChosenFileName(QtFileName(dir + "\xef\xe0\xef/a.bmp")), dir + "\xef\xe0\xef/a.bmp");
  EXPECT_FALSE(QtCanName(one));
  EXPECT_TRUE(QtCanName(dir + "курсор.bmp"));
#endif
}

}  // namespace
}  // namespace kesmar
