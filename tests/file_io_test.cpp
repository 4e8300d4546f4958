// The one writer and reader of whole files: links, special files, modes, no-clobber races.
#include "platform/file_io.h"
#include "platform/owner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kesmar {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class FileIo : public testing::Test {
 protected:
  FileIo() {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("kesmar-io-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  ~FileIo() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Names in the folder: a failed or finished write leaves no temporary.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

const Bytes kNew = {1, 2, 3, 4, 5};
const Bytes kOld = {9, 9, 9};

TEST_F(FileIo, ReadsWholeFilesAndUpToABound) {
  Bytes big(300'000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 7);
  Write(Path("big"), big);
  const auto whole = ReadWholeFile(Path("big"));
  ASSERT_TRUE(whole);
  EXPECT_EQ(Bytes(whole->Data.get(), whole->Data.get() + whole->Size), big);
  const auto head = ReadWholeFile(Path("big"), 10);
  ASSERT_TRUE(head);
  EXPECT_EQ(Bytes(head->Data.get(), head->Data.get() + head->Size), Bytes(big.begin(), big.begin() + 10));
  Write(Path("empty"), {});
  ASSERT_TRUE(ReadWholeFile(Path("empty")));
  EXPECT_EQ(ReadWholeFile(Path("empty"))->Size, 0u);
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(ReadWholeFile(Path("folder")));
  EXPECT_FALSE(ReadWholeFile(Path("absent")));
  EXPECT_FALSE(ReadWholeFile(""));
}

TEST_F(FileIo, ASparseFileIsReadOnlyUpToTheBound) {
  // 4 GiB claimed, a few blocks stored: the bound keeps the read (and the memory) small.
  { std::ofstream(Path("sparse")); }
  fs::resize_file(dir_ / "sparse", std::uintmax_t{4} << 30);
  const auto head = ReadWholeFile(Path("sparse"), 4096);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->Size, 4096u);
}

TEST_F(FileIo, WritesNewAndReplacesWholeLeavingNoTemporary) {
  ASSERT_TRUE(WriteFileAtomically(Path("t.bmp"), kNew));
  EXPECT_EQ(Read(Path("t.bmp")), kNew);
  ASSERT_TRUE(WriteFileAtomically(Path("t.bmp"), kOld));
  EXPECT_EQ(Read(Path("t.bmp")), kOld);
  EXPECT_EQ(Entries(), std::vector<std::string>{"t.bmp"});
}

// The writer's temporaries are named from a per-process seed and a count (file_io.cpp's
// TempName: seed ^ count * 0x9E3779B1); from three names in a row the next one follows.
std::uint32_t SerialOf(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  return static_cast<std::uint32_t>(std::stoul(name.substr(name.size() - 12, 8), nullptr, 16));
}
std::optional<std::uint32_t> NextSerial(const std::vector<std::uint32_t>& seen) {
  constexpr std::uint32_t kSpread = 0x9E3779B1u;
  for (std::uint32_t n = 0; n < (1u << 24); ++n) {
    const std::uint32_t seed = seen[0] ^ (n * kSpread);
    if ((seed ^ ((n + 1) * kSpread)) == seen[1] && (seed ^ ((n + 2) * kSpread)) == seen[2])
      return seed ^ ((n + 3) * kSpread);
  }
  return std::nullopt;
}

// A file already at the name a temporary gets, planted or left by chance, is never opened:
// the temporary is made only as a new file, under the next name. The planted one here is a
// second name of another file, which writing through it would change.
TEST_F(FileIo, ATemporaryIsAlwaysANewFileNeverOneAlreadyThere) {
  std::vector<std::string> temporaries;
  TrackTemporaries({{},
                    [&](const std::string& path) {
                      temporaries.push_back(path);
                      return std::uint64_t(temporaries.size());
                    },
                    [](std::uint64_t) {}});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteFileAtomically(Path("t.bmp"), kOld));
  std::vector<std::uint32_t> serials;
  for (const auto& t : temporaries) serials.push_back(SerialOf(t));
  const auto next = NextSerial(serials);
  ASSERT_TRUE(next) << "the temporaries' names no longer follow seed ^ count * 0x9E3779B1";
  fs::create_directory(dir_ / "elsewhere");
  Write(Path("elsewhere/victim"), kOld);
  const std::string planted = TemporaryName(*next);
  fs::create_hard_link(dir_ / "elsewhere" / "victim", dir_ / planted);

  const WriteOutcome written = WriteFileAtomically(Path("t.bmp"), kNew);
  TrackTemporaries({});

  ASSERT_TRUE(written) << written.Reason;
  EXPECT_EQ(Read(Path("t.bmp")), kNew);
  EXPECT_EQ(Read(Path("elsewhere/victim")), kOld) << "written through the planted name";
  EXPECT_EQ(Read(Path(planted)), kOld);
  ASSERT_EQ(temporaries.size(), 4u);
  EXPECT_NE(fs::path(temporaries[3]).filename().string(), planted);
}

// A failed write says why, in the user's words for the system's reason, and leaves nothing.
TEST_F(FileIo, AFailedWriteSaysWhyAndLeavesNoTemporary) {
  struct Case {
    std::string what;
    std::string name;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"a folder that is not there", "absent/t.bmp", "Папка не найдена."},
      {"a name longer than a folder may hold", std::string(300, 'n') + ".bmp", "Слишком длинное имя файла."},
#ifdef _WIN32
      {"a name with a character Windows forbids", "a?b.bmp", "Недопустимое имя файла."},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WriteOutcome written = WriteFileAtomically(Path(c.name), kNew);
    EXPECT_FALSE(written.Ok);
    EXPECT_FALSE(written.Existed);
    EXPECT_EQ(written.Reason, c.reason);
    EXPECT_EQ(Entries(), std::vector<std::string>{});
  }
}

// On every system a batch writes all its temporaries before placing one: a target that fails
// midway leaves every earlier target untouched, and a batch of files the user holds (a file
// another program has open on Windows) replaces each one whole.
TEST_F(FileIo, ABatchWritesAllTemporariesBeforePlacingAny) {
  std::vector<FileToWrite> files;
  for (int i = 0; i < 12; ++i) files.push_back({Path("b" + std::to_string(i) + ".bmp"), {kNew}});
  Write(files[3].Path, kOld);
  fs::create_directory(dir_ / "b8.bmp");  // no regular file: refused
  const BatchOutcome stopped = WriteFilesAtomically(files);
  EXPECT_FALSE(stopped.Failure.Ok);
  EXPECT_EQ(stopped.FailedAt, 8u);
  EXPECT_EQ(stopped.Written, 0u);
  EXPECT_EQ(Read(files[3].Path), kOld) << "nothing placed before the failure was known";
  EXPECT_EQ(Entries(), (std::vector<std::string>{"b3.bmp", "b8.bmp"}));

  fs::remove(dir_ / "b8.bmp");
  const BatchOutcome all = WriteFilesAtomically(files);
  EXPECT_TRUE(all.Failure.Ok) << all.Failure.Reason;
  EXPECT_EQ(all.Written, files.size());
  for (const auto& f : files) EXPECT_EQ(Read(f.Path), kNew) << f.Path;
  EXPECT_EQ(Entries().size(), files.size()) << "no temporary is left";
}

#ifdef _WIN32
// Windows keeps a file that another program has open from being replaced: the writer says so
// and the file keeps its content.
TEST_F(FileIo, AFileAnotherProgramHoldsIsNamedSoAndKept) {
  Write(Path("held.bmp"), kOld);
  const HANDLE held = CreateFileW((dir_ / "held.bmp").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const WriteOutcome written = WriteFileAtomically(Path("held.bmp"), kNew);
  CloseHandle(held);
  EXPECT_FALSE(written.Ok);
  EXPECT_EQ(written.Reason, "Файл открыт в другой программе или защищён от замены, он не заменяется.");
  EXPECT_EQ(Read(Path("held.bmp")), kOld);
  EXPECT_EQ(Entries(), std::vector<std::string>{"held.bmp"});
}
#endif

#ifndef _WIN32

TEST_F(FileIo, ALinkIsFollowedAndStays) {
  Write(Path("real.dds"), kOld);
  fs::create_symlink("real.dds", dir_ / "link.dds");
  fs::create_symlink(dir_ / "link.dds", dir_ / "chain.bmp");
  ASSERT_TRUE(WriteFileAtomically(Path("chain.bmp"), kNew));
  EXPECT_TRUE(fs::is_symlink(dir_ / "chain.bmp"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.dds"));
  EXPECT_EQ(Read(Path("real.dds")), kNew);
  EXPECT_EQ(FileWrittenAt(Path("chain.bmp")), Path("real.dds"));
  // A dangling link makes the file it names.
  fs::create_symlink("later.bmp", dir_ / "dangling.bmp");
  ASSERT_TRUE(WriteFileAtomically(Path("dangling.bmp"), kNew));
  EXPECT_EQ(Read(Path("later.bmp")), kNew);
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.bmp"));
}

TEST_F(FileIo, TargetsThatAreNoRegularFileAreRefusedAndKept) {
  ASSERT_EQ(::mkfifo(Path("fifo.bmp").c_str(), 0644), 0);
  fs::create_directory(dir_ / "folder.bmp");
  fs::create_symlink("/dev/null", dir_ / "device.bmp");
  for (const char* name : {"fifo.bmp", "folder.bmp", "device.bmp"}) {
    SCOPED_TRACE(name);
    for (const Overwrite mode : {Overwrite::Replace, Overwrite::Never}) {
      const WriteOutcome written = WriteFileAtomically(Path(name), kNew, mode);
      EXPECT_FALSE(written.Ok);
      EXPECT_NE(written.Reason, "");
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.bmp"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.bmp"));
  EXPECT_TRUE(fs::is_character_file(dir_ / "device.bmp"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"device.bmp", "fifo.bmp", "folder.bmp"}));
}

TEST_F(FileIo, TheReplacedFileKeepsItsModeAndAReadOnlyOneIsRefused) {
  Write(Path("private.bmp"), kOld);
  fs::permissions(dir_ / "private.bmp", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ASSERT_TRUE(WriteFileAtomically(Path("private.bmp"), kNew));
  EXPECT_EQ(fs::status(dir_ / "private.bmp").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Read(Path("private.bmp")), kNew);

  // Even for root, who could write it: no write bit is the user's word.
  Write(Path("locked.bmp"), kOld);
  fs::permissions(dir_ / "locked.bmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);
  const WriteOutcome written = WriteFileAtomically(Path("locked.bmp"), kNew);
  EXPECT_FALSE(written.Ok);
  EXPECT_EQ(written.Reason, "Файл доступен только для чтения, он не заменяется.");
  EXPECT_EQ(Read(Path("locked.bmp")), kOld);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"locked.bmp", "private.bmp"}));
}

TEST_F(FileIo, NeverReplacesAFileThatAppearsWhileTwoWritersRace) {
  Write(Path("taken.bmp"), kOld);
  const WriteOutcome refused = WriteFileAtomically(Path("taken.bmp"), kNew, Overwrite::Never);
  EXPECT_FALSE(refused.Ok);
  EXPECT_TRUE(refused.Existed);
  EXPECT_EQ(Read(Path("taken.bmp")), kOld);

  // Both writers pass any check made before writing; exactly one may win.
  for (int round = 0; round < 100; ++round) {
    const std::string name = Path("race" + std::to_string(round) + ".bmp");
    std::atomic<int> wins{0};
    std::atomic<bool> go{false};
    const auto writer = [&](std::uint8_t tag) {
      while (!go) {
      }
      if (WriteFileAtomically(name, Bytes(1000, tag), Overwrite::Never)) ++wins;
    };
    std::thread a(writer, std::uint8_t{1}), b(writer, std::uint8_t{2});
    go = true;
    a.join();
    b.join();
    ASSERT_EQ(wins, 1) << "round " << round;
    const Bytes content = Read(name);
    ASSERT_EQ(content.size(), 1000u);
    EXPECT_TRUE(content == Bytes(1000, 1) || content == Bytes(1000, 2));
  }
  EXPECT_EQ(Entries().size(), 101u) << "no temporary is left";
}

// Root passes permission checks: then the test runs itself again as an unprivileged user.
bool RanAsAnotherUser() {
  if (::geteuid() != 0) return false;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string test = std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "." +
                           testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string command =
      "setpriv --reuid=65534 --regid=65534 --clear-groups '" + self + "' --gtest_filter=" + test + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return true;
}

TEST_F(FileIo, ABatchPlacesAllOrStopsBeforePlacingAny) {
  std::vector<FileToWrite> files;
  for (int i = 0; i < 50; ++i) files.push_back({Path("f" + std::to_string(i) + ".bmp"), {kNew, kOld}});
  Write(Path("f7.bmp"), kOld);
  fs::permissions(dir_ / "f7.bmp", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  const BatchOutcome all = WriteFilesAtomically(files);
  EXPECT_TRUE(all.Failure.Ok);
  EXPECT_EQ(all.Written, 50u);
  Bytes both = kNew;
  both.insert(both.end(), kOld.begin(), kOld.end());
  for (const auto& f : files) EXPECT_EQ(Read(f.Path), both) << f.Path;
  EXPECT_EQ(fs::status(dir_ / "f7.bmp").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Entries().size(), 50u);

  // A FIFO among the targets: refused before anything is placed, no temporary left.
  for (const auto& f : files) fs::remove(f.Path);
  ASSERT_EQ(::mkfifo(files[30].Path.c_str(), 0644), 0);
  const BatchOutcome stopped = WriteFilesAtomically(files);
  EXPECT_FALSE(stopped.Failure.Ok);
  EXPECT_EQ(stopped.FailedAt, 30u);
  EXPECT_EQ(stopped.Written, 0u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"f30.bmp"});

  // Never: a file that is there is kept, the ones before it are placed.
  fs::remove(files[30].Path);
  Write(files[40].Path, kOld);
  const BatchOutcome kept = WriteFilesAtomically(files, Overwrite::Never);
  EXPECT_FALSE(kept.Failure.Ok);
  EXPECT_TRUE(kept.Failure.Existed);
  EXPECT_EQ(kept.FailedAt, 40u);
  EXPECT_EQ(Read(files[40].Path), kOld);
}

TEST_F(FileIo, AFolderWithoutWriteRightsSaysSoAndKeepsTheFile) {
  if (RanAsAnotherUser()) return;
  fs::create_directory(dir_ / "ro");
  Write(Path("ro/t.bmp"), kOld);
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  const WriteOutcome written = WriteFileAtomically(Path("ro/t.bmp"), kNew);
  fs::permissions(dir_ / "ro", fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_FALSE(written.Ok);
  EXPECT_EQ(written.Reason, "Нет прав на запись в папку.");
  EXPECT_EQ(Read(Path("ro/t.bmp")), kOld);
}

// A run killed outright leaves its temporary; the next write into that folder removes it, and
// only it: not a live writer's, nor anything merely named alike, nor another user's.
TEST_F(FileIo, AWriteRemovesTheStaleTemporariesOfGoneWritersOnly) {
  // A process that has ended: its tag as it was while it ran.
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  const auto fields = StatFields(std::to_string(child));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_GT(fields.size(), 19u);
  const std::string gone = std::to_string(child) + "-" + fields[19];
  ASSERT_FALSE(OwnerAlive(gone));
  const std::string ownPid = std::to_string(getpid());

  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {".kesmar-" + gone + "-0123abcd.tmp", true},
      {".kesmar-" + ownPid + "-1-89abcdef.tmp", true},  // our pid, another start: a reused pid
      {TemporaryName(0x0badf00d), false},               // this live writer's own
      {".kesmar-1-" + fields[19] + "x-0123abcd.tmp", false},
      {".kesmar-" + gone + "-0123abcd.tmp.bak", false},
      {".kesmar-" + gone + "-0123ABCD.tmp", false},
      {".kesmar-" + gone + "-0123abc.tmp", false},
      {"kesmar-" + gone + "-0123abcd.tmp", false},
      {".kesmar-0123abcd.tmp", false},  // no owner to ask
  };
  for (const Case& c : cases) Write(Path(c.name), kOld);
  // Named as ours but no regular file, or not the user's own.
  const std::string folder = ".kesmar-" + gone + "-00000001.tmp";
  fs::create_directory(dir_ / folder);
  Write(Path("elsewhere"), kOld);
  const std::string link = ".kesmar-" + gone + "-00000002.tmp";
  fs::create_symlink("elsewhere", dir_ / link);
  const std::string others = ".kesmar-" + gone + "-00000003.tmp";
  Write(Path(others), kOld);
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    ASSERT_EQ(lchown(Path(others).c_str(), 65534, 65534), 0);
  }

  ASSERT_TRUE(WriteFileAtomically(Path("t.bmp"), kNew));
  EXPECT_EQ(Read(Path("t.bmp")), kNew);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir_ / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(dir_ / folder));
  EXPECT_TRUE(fs::is_symlink(dir_ / link));
  EXPECT_EQ(Read(Path("elsewhere")), kOld);
  EXPECT_EQ(fs::exists(dir_ / others), asRoot) << "another user's temporary is left to them";

  // A batch sweeps its folders too.
  Write(Path(cases[0].name), kOld);
  const std::span<const std::uint8_t> piece(kNew);
  const FileToWrite files[] = {{Path("u.bmp"), {piece}}};
  ASSERT_TRUE(WriteFilesAtomically(files).Failure);
  EXPECT_FALSE(fs::exists(dir_ / cases[0].name));
}

#endif

}  // namespace
}  // namespace kesmar
