// Files handed to another program of the user's: made new, never through a link, mode 0600;
// read only as the user's own regular files, up to a bound; the folder they go under.
#include "platform/private_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kesmar {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes kFrame = {'B', 'M', 1, 2, 3};
const Bytes kOld = {9, 9, 9};

class PrivateFiles : public testing::Test {
 protected:
  PrivateFiles() {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("kesmar-private-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  ~PrivateFiles() override {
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
  fs::path dir_;
};

TEST_F(PrivateFiles, AWriteMakesANewFileAndReplacesOnlyARegularOneWhenAllowed) {
  // Nothing there: made.
  ASSERT_TRUE(WritePrivateFile(Path("Temp.bmp"), kFrame, false));
  EXPECT_EQ(Read(Path("Temp.bmp")), kFrame);
  // A regular file there: kept unless replacing is allowed.
  Write(Path("Temp2.bmp"), kOld);
  const WriteOutcome kept = WritePrivateFile(Path("Temp2.bmp"), kFrame, false);
  EXPECT_FALSE(kept.Ok);
  EXPECT_TRUE(kept.Existed);
  EXPECT_EQ(Read(Path("Temp2.bmp")), kOld);
  ASSERT_TRUE(WritePrivateFile(Path("Temp2.bmp"), kFrame, true));
  EXPECT_EQ(Read(Path("Temp2.bmp")), kFrame);
  // A folder there: refused either way.
  fs::create_directory(dir_ / "Temp3.bmp");
  for (const bool replace : {false, true}) {
    const WriteOutcome refused = WritePrivateFile(Path("Temp3.bmp"), kFrame, replace);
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

TEST_F(PrivateFiles, ReadsUpToABoundAndSaysWhyNot) {
  Write(Path("small"), kFrame);
  const PrivateRead small = ReadPrivateFile(Path("small"), kFrame.size());
  EXPECT_EQ(small.Problem, PrivateReadProblem::None);
  EXPECT_EQ(small.Bytes, kFrame);
  Write(Path("empty"), {});
  EXPECT_EQ(ReadPrivateFile(Path("empty"), 10).Bytes, Bytes{});
  EXPECT_EQ(ReadPrivateFile(Path("small"), kFrame.size() - 1).Problem, PrivateReadProblem::TooLarge);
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
TEST_F(PrivateFiles, LinksFifosAndOtherUsersFilesAreNeitherWrittenThroughNorRead) {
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
      const WriteOutcome written = WritePrivateFile(at, kFrame, replace);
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
    Write(Path("others"), kFrame);
    ASSERT_EQ(::chown(Path("others").c_str(), 65534, 65534), 0);
    EXPECT_EQ(ReadPrivateFile(Path("others"), 100).Problem, PrivateReadProblem::NotOwnFile);
  }
}

// A write that fails half way (a full disk; here the file-size limit) leaves nothing.
TEST_F(PrivateFiles, AFailedWriteSaysWhyAndLeavesNothing) {
  const auto old = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 3;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const WriteOutcome written = WritePrivateFile(Path("Temp.bmp"), kFrame, false);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old);
  EXPECT_FALSE(written.Ok);
  EXPECT_EQ(written.Reason, "Превышен предел размера файла.");
  EXPECT_FALSE(fs::exists(dir_ / "Temp.bmp"));
}

// $XDG_RUNTIME_DIR only when it is a folder of the user's own that no one else may enter.
TEST_F(PrivateFiles, TheRuntimeFolderOnlyWhenItIsPrivate) {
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
