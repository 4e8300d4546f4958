#include "common/paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace kesmar {
namespace {

struct PathCase {
  const char* path;
  const char* withoutExtension;
  const char* directory;
  const char* fileName;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }
};

// Cases that read the same on every platform: "/" and "\" never both appear.
const PathCase kCommonCases[] = {
    {"", "", "", ""},
    {"file.bmp", "file", "", "file.bmp"},
    {"file", "file", "", "file"},
    {"file.", "file", "", "file."},
    {"archive.tar.gz", "archive.tar", "", "archive.tar.gz"},
    {".bmp", "", "", ".bmp"},
    {"..bmp", ".", "", "..bmp"},
};

#ifdef _WIN32
const PathCase kPlatformCases[] = {
    {"C:\\dir\\file.bmp", "C:\\dir\\file", "C:\\dir\\", "file.bmp"},
    {"C:\\dir.v2\\file", "C:\\dir.v2\\file", "C:\\dir.v2\\", "file"},
    {"C:\\dir\\.bmp", "C:\\dir\\", "C:\\dir\\", ".bmp"},
    {"C:name.mmp", "C:name", "C:", "name.mmp"},
    {"C:\\dir\\", "C:\\dir\\", "C:\\dir\\", ""},
    {"a/b.c/d", "a/b.c/d", "a/b.c/", "d"},  // Windows takes "/" as well as "\"
    {"C:\\dir.v2/file 2.bmp", "C:\\dir.v2/file 2", "C:\\dir.v2/", "file 2.bmp"},
    {"in.dir/name.old.bmp", "in.dir/name.old", "in.dir/", "name.old.bmp"},
    {"a\\b/c.d\\e", "a\\b/c.d\\e", "a\\b/c.d\\", "e"},
};
#else
const PathCase kPlatformCases[] = {
    {"/home/u/file.bmp", "/home/u/file", "/home/u/", "file.bmp"},
    {"/home/u.v2/file", "/home/u.v2/file", "/home/u.v2/", "file"},
    {"/home/u/.bmp", "/home/u/", "/home/u/", ".bmp"},
    {"/home/u/", "/home/u/", "/home/u/", ""},
    {"/x", "/x", "/", "x"},
    {"a\\b.c\\d", "a\\b", "", "a\\b.c\\d"},  // "\" and ":" are ordinary characters here
    {"c:name.mmp", "c:name", "", "c:name.mmp"},
};
#endif

class PathHelpers : public testing::TestWithParam<PathCase> {};

TEST_P(PathHelpers, SplitThePath) {
  const PathCase& c = GetParam();
  EXPECT_EQ(PathWithoutExtension(c.path), c.withoutExtension);
  EXPECT_EQ(DirectoryPart(c.path), c.directory);
  EXPECT_EQ(FileNamePart(c.path), c.fileName);
  EXPECT_EQ(DirectoryPart(c.path) + FileNamePart(c.path), c.path);
}

// Named by the path, its other characters as "_", after the case's number (the names must differ).
std::string CaseName(const testing::TestParamInfo<PathCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.path; *c != 0; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Common, PathHelpers, testing::ValuesIn(kCommonCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Platform, PathHelpers, testing::ValuesIn(kPlatformCases), CaseName);

TEST(PathFromUtf8, KeepsCyrillicNamesIntact) {
  const std::string name = "Курсоры/стрелка.bmp";
  const std::filesystem::path path = PathFromUtf8(name);
  EXPECT_EQ(path.filename(), std::filesystem::path(u8"стрелка.bmp"));
  EXPECT_EQ(Utf8FromPath(path), name);
}

}  // namespace
}  // namespace kesmar
