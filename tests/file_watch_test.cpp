// FileWatch: a file another program saves is told once it has been quiet, however it was
// saved (rewritten in place, or a new file renamed over it), and only while watched.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

#include "platform/file_watch.h"

namespace kesmar {
namespace {

using std::chrono::milliseconds;

class FileWatchTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  static void Write(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // A new file renamed over the old one, as many programs save.
  void SaveByRename(const std::string& path, const QByteArray& bytes) {
    const std::string temp = path + ".new";
    Write(temp, bytes);
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(QFile::rename(QString::fromStdString(temp), QString::fromStdString(path)));
  }
  static QByteArray Read(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  std::vector<std::pair<std::string, QByteArray>> told_;  // each report, with what the file held
  FileWatch watch_{[this](const std::string& p) { told_.emplace_back(p, Read(p)); }, milliseconds(150)};
};

TEST_F(FileWatchTest, EachSaveIsToldOnceItIsQuietHoweverItWasMade) {
  const std::string a = Path("Temp.bmp"), b = Path("Temp2.bmp");
  Write(a, "first");
  Write(b, "other");
  watch_.Watch(a);
  watch_.Watch(b);
  EXPECT_EQ(watch_.Paths(), (std::vector<std::string>{a, b}));
  QTest::qWait(300);
  EXPECT_TRUE(told_.empty());  // being watched is no change

  // Written in two parts with a pause shorter than the quiet period: told once, whole.
  Write(a, "sec");
  QTest::qWait(60);
  Write(a, "second save");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !told_.empty(); }, 5'000));
  QTest::qWait(300);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0], std::make_pair(a, QByteArray("second save")));

  // Saved by rename, twice: the watch follows the new file each time.
  for (const char* bytes : {"renamed once", "renamed twice"}) {
    SCOPED_TRACE(bytes);
    const std::size_t before = told_.size();
    SaveByRename(a, bytes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told_.size() > before; }, 5'000));
    EXPECT_EQ(told_.back(), std::make_pair(a, QByteArray(bytes)));
  }

  // The other file is told apart; a forgotten one is not told at all.
  Write(b, "other, changed");
  ASSERT_TRUE(QTest::qWaitFor([&] { return told_.back().first == b; }, 5'000));
  watch_.Forget(b);
  const std::size_t before = told_.size();
  Write(b, "unwatched");
  QTest::qWait(400);
  EXPECT_EQ(told_.size(), before);
  EXPECT_EQ(watch_.Paths(), std::vector<std::string>{a});
}

}  // namespace
}  // namespace kesmar

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
