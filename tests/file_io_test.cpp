// The one writer and reader of whole files: links, special files, modes, no-clobber races; the
// private files handed to other programs.
#include "platform/file_io.h"
#include "platform/owner.h"
#include "platform/private_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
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

// The writer skips its flushes in exactly the private scratch folders: those a program added
// (however the path is spelt) and its caller's, named in the environment; never a folder
// inside or beside one, nor one removed again.
TEST_F(FileIo, ScratchFoldersAreTheAddedOnesAndTheCallersOnly) {
  const std::string sep(1, fs::path::preferred_separator);
  const std::string scratch = Path("kesmar-1-2-Abc123");
  const std::string callers = Path("kesmar-3-4-Def456");
  AddScratchFolder(scratch + sep);
#ifdef _WIN32
  _putenv_s(kScratchFolderVariable, callers.c_str());
#else
  setenv(kScratchFolderVariable, callers.c_str(), 1);
#endif
  const struct {
    std::string folder;
    bool scratch;
  } cases[] = {
      {scratch, true},
      {scratch + sep, true},
      {scratch + sep + "." + sep, true},
      {Path("other") + sep + ".." + sep + "kesmar-1-2-Abc123", true},
      {callers, true},
      {callers + sep, true},
      {scratch + sep + "inner", false},
      {Path("kesmar-1-2-Abc12"), false},
      {dir_.string(), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsScratchFolder(c.folder), c.scratch) << c.folder;
  RemoveScratchFolder(scratch);
  EXPECT_FALSE(IsScratchFolder(scratch));
#ifdef _WIN32
  _putenv_s(kScratchFolderVariable, "");
#else
  unsetenv(kScratchFolderVariable);
#endif
  EXPECT_FALSE(IsScratchFolder(callers));
}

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

// Links in a sticky folder anyone may write to (/tmp) are followed as the kernel's
// fs.protected_symlinks would follow them: only the follower's own and the folder owner's. The
// follower is user nobody (root, as in CI, runs this test again as nobody to write); the links
// are planted by root, the folder's owner, and by a third user.
TEST_F(FileIo, LinksInAStickySharedFolderAreFollowedOnlyAsTheKernelWould) {
  struct Case {
    std::string link;  // in the folder "shared", or "open" (world-writable, not sticky)
    uid_t owner;       // of the link
    std::string to;    // what it names
    bool followed;
  };
  constexpr uid_t kNobody = 65534, kThird = 12345;
  const std::vector<Case> cases = {
      {"shared/own.bmp", kNobody, "targets/own.bmp", true},
      {"shared/folder-owner.bmp", 0, "targets/folder-owner.bmp", true},
      {"shared/planted.bmp", kThird, "targets/planted.bmp", false},
      {"shared/planted-new.bmp", kThird, "targets/absent.bmp", false},  // would be made
      {"shared/chain.bmp", kNobody, "shared/planted.bmp", false},       // the second link refuses
      {"open/planted.bmp", kThird, "targets/open.bmp", true},           // not sticky: followed
  };
  if (const char* folder = std::getenv("KESMAR_SHARED_FOLDER")) {
    // The follower's part.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.link);
      const std::string link = std::string(folder) + "/" + c.link;
      const WriteOutcome written = WriteFileAtomically(link, kNew);
      EXPECT_EQ(written.Ok, c.followed) << written.Reason;
      if (!c.followed) {
        const std::string refused = c.link == "shared/chain.bmp" ? std::string(folder) + "/shared/planted.bmp" : link;
        EXPECT_EQ(written.Reason,
                  "Ссылка " + refused + " лежит в общей папке и принадлежит другому пользователю: по ней не пишется.");
      }
    }
    return;
  }
  if (::geteuid() != 0) {
    // Only root can give links to other users; what the user can make alone is followed.
    fs::create_directory(dir_ / "shared");
    fs::permissions(dir_ / "shared", fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    Write(Path("mine.bmp"), kOld);
    fs::create_symlink(Path("mine.bmp"), dir_ / "shared/own.bmp");
    ASSERT_TRUE(WriteFileAtomically(Path("shared/own.bmp"), kNew));
    EXPECT_EQ(Read(Path("mine.bmp")), kNew);
    return;
  }
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  for (const char* folder : {"shared", "open", "targets"}) fs::create_directory(dir_ / folder);
  fs::permissions(dir_ / "shared", fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
  fs::permissions(dir_ / "open", fs::perms::all, fs::perm_options::replace);
  ASSERT_EQ(::chown(Path("targets").c_str(), kNobody, kNobody), 0);
  for (const Case& c : cases) {
    if (c.to.rfind("targets/", 0) == 0 && c.to != "targets/absent.bmp") {
      Write(Path(c.to), kOld);
      ASSERT_EQ(::chown(Path(c.to).c_str(), kNobody, kNobody), 0);
    }
    fs::create_symlink(Path(c.to), dir_ / c.link);
    ASSERT_EQ(::lchown(Path(c.link).c_str(), c.owner, c.owner), 0);
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = "KESMAR_SHARED_FOLDER='" + dir_.string() +
                              "' setpriv --reuid=65534 --regid=65534 --clear-groups '" + self +
                              "' --gtest_filter=FileIo.LinksInAStickySharedFolderAreFollowedOnlyAsTheKernelWould";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_TRUE(fs::is_symlink(dir_ / c.link));
    if (c.to == "targets/absent.bmp") {
      EXPECT_FALSE(fs::exists(Path(c.to)));
    } else if (c.to.rfind("targets/", 0) == 0) {
      EXPECT_EQ(Read(Path(c.to)), c.followed ? kNew : kOld);
    }
  }
  EXPECT_EQ(Read(Path("targets/planted.bmp")), kOld);  // not reached through the chain either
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

// --- Files handed to another program of the user's: made new, never through a link, mode
// 0600; read only as the user's own regular files, up to a bound; the folder they go under.

TEST_F(FileIo, PrivateFileIsMadeNewAndReplacesOnlyARegularFileWhenAllowed) {
  // Nothing there: made.
  ASSERT_TRUE(WritePrivateFile(Path("Temp.bmp"), kNew, false));
  EXPECT_EQ(Read(Path("Temp.bmp")), kNew);
  // A regular file there: kept unless replacing is allowed.
  Write(Path("Temp2.bmp"), kOld);
  const WriteOutcome kept = WritePrivateFile(Path("Temp2.bmp"), kNew, false);
  EXPECT_FALSE(kept.Ok);
  EXPECT_TRUE(kept.Existed);
  EXPECT_EQ(Read(Path("Temp2.bmp")), kOld);
  ASSERT_TRUE(WritePrivateFile(Path("Temp2.bmp"), kNew, true));
  EXPECT_EQ(Read(Path("Temp2.bmp")), kNew);
  // A folder there: refused either way.
  fs::create_directory(dir_ / "Temp3.bmp");
  for (const bool replace : {false, true}) {
    const WriteOutcome refused = WritePrivateFile(Path("Temp3.bmp"), kNew, replace);
    EXPECT_FALSE(refused.Ok);
    EXPECT_FALSE(refused.Existed);
    EXPECT_FALSE(refused.Reason.empty());
    EXPECT_TRUE(fs::is_directory(dir_ / "Temp3.bmp"));
  }
#ifndef _WIN32
  struct stat info {};
  for (const char* name : {"Temp.bmp", "Temp2.bmp"}) {
    ASSERT_EQ(::stat(Path(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << name;  // whatever the umask and the old file's mode
  }
#endif
}

TEST_F(FileIo, PrivateFileIsReadUpToABoundAndSaysWhyNot) {
  Write(Path("small"), kNew);
  const PrivateRead small = ReadPrivateFile(Path("small"), kNew.size());
  EXPECT_EQ(small.Problem, PrivateReadProblem::None);
  EXPECT_EQ(small.Bytes, kNew);
  Write(Path("empty"), {});
  EXPECT_EQ(ReadPrivateFile(Path("empty"), 10).Bytes, Bytes{});
  EXPECT_EQ(ReadPrivateFile(Path("small"), kNew.size() - 1).Problem, PrivateReadProblem::TooLarge);
  EXPECT_EQ(ReadPrivateFile(Path("absent"), 10).Problem, PrivateReadProblem::Missing);
  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(ReadPrivateFile(Path("folder"), 10).Problem, PrivateReadProblem::NotOwnFile);
  // A sparse file of 2 GiB is refused unread.
  std::ofstream(Path("huge"), std::ios::binary).put('x');
  fs::resize_file(dir_ / "huge", std::uintmax_t{2} << 30);
  const PrivateRead huge = ReadPrivateFile(Path("huge"), 4 << 20);
  EXPECT_EQ(huge.Problem, PrivateReadProblem::TooLarge);
  EXPECT_FALSE(huge.Bytes);
}

#ifndef _WIN32
// What another user or program may have put at the name: never written through, never read.
TEST_F(FileIo, PrivateFileIsNeverWrittenOrReadThroughLinksFifosOrOtherUsersFiles) {
  Write(Path("bashrc"), kOld);
  const bool root = ::geteuid() == 0;
  struct Case {
    std::string what;
    std::function<void(const std::string&)> plant;
  };
  const Case cases[] = {
      {"link to a file", [&](const std::string& at) { fs::create_symlink(Path("bashrc"), at); }},
      {"link to nothing yet", [&](const std::string& at) { fs::create_symlink(Path("authorized_keys"), at); }},
      {"FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = Path("Temp.bmp");
    c.plant(at);
    for (const bool replace : {false, true}) {
      const WriteOutcome written = WritePrivateFile(at, kNew, replace);
      EXPECT_FALSE(written.Ok);
      EXPECT_FALSE(written.Existed);
      EXPECT_EQ(written.Reason, "Это не обычный файл (папка, канал, устройство или сокет), он не заменяется.");
    }
    EXPECT_EQ(ReadPrivateFile(at, 100).Problem, PrivateReadProblem::NotOwnFile);  // no wait on the FIFO
    EXPECT_EQ(Read(Path("bashrc")), kOld);
    EXPECT_FALSE(fs::exists(dir_ / "authorized_keys"));
    fs::remove(at);
  }
  if (root) {
    Write(Path("others"), kNew);
    ASSERT_EQ(::chown(Path("others").c_str(), 65534, 65534), 0);
    EXPECT_EQ(ReadPrivateFile(Path("others"), 100).Problem, PrivateReadProblem::NotOwnFile);
  }
}

// A write that fails half way (a full disk; here the file-size limit) leaves nothing.
TEST_F(FileIo, PrivateFileThatFailsToWriteSaysWhyAndLeavesNothing) {
  const auto old = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 3;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const WriteOutcome written = WritePrivateFile(Path("Temp.bmp"), kNew, false);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old);
  EXPECT_FALSE(written.Ok);
  EXPECT_EQ(written.Reason, "Превышен предел размера файла.");
  EXPECT_FALSE(fs::exists(dir_ / "Temp.bmp"));
}

// $XDG_RUNTIME_DIR only when it is a folder of the user's own that no one else may enter.
TEST_F(FileIo, PrivateFolderRootIsTheRuntimeFolderOnlyWhenItIsPrivate) {
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  for (const char* name : {"private", "open", "group", "others"}) fs::create_directory(dir_ / name);
  ::chmod(Path("private").c_str(), 0700);
  ::chmod(Path("open").c_str(), 01777);
  ::chmod(Path("group").c_str(), 0770);
  fs::create_directory(dir_ / "others");
  ::chmod(Path("others").c_str(), 0700);
  fs::create_directory_symlink(Path("private"), dir_ / "link");
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown(Path("others").c_str(), 65534, 65534), 0);
  struct Case {
    std::optional<std::string> value;
    std::string root;
  };
  const Case cases[] = {
      {std::nullopt, ""}, {Path("private"), Path("private")},
      {Path("open"), ""}, {Path("group"), ""},
      {Path("link"), ""}, {Path("absent"), ""},
      {"relative", ""},   {Path("others"), root ? "" : Path("others")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    if (c.value) {
      ::setenv("XDG_RUNTIME_DIR", c.value->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(PrivateFolderRoot(), c.root);
  }
  if (saved) {
    ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}
#endif

}  // namespace
}  // namespace kesmar
