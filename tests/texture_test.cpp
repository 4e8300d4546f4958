// Loading and saving through converters. Fake converters (tests/fake_converter.cpp) stand in for
// the real ones to show every way a converter can fail; the real ones from this build are
// run end to end when they are there.
#include "texture/texture.h"

#include <gtest/gtest.h>

#include "fake_converter.h"
#include "image_magick.h"
#include "process_support.h"
#include "read_only_mount.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/message_sink.h"
#include "common/paths.h"
#include "platform/files.h"
#include "platform/process.h"
#include "surface_codec.h"
#include "frames/frames.h"
#include "frames/strip.h"
#include "image/bmp_codec.h"

namespace kesmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Snapshot = std::map<std::string, Bytes>;

constexpr char kSaveFailed[] = "Не удалось сохранить файл:\n";

Bytes ReadBytes(const std::string& path) { return ReadFileBytes(path).value_or(Bytes{}); }

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(PathFromUtf8(path), std::ios::binary) << text;
}

// Every file below `dir` with its content, by path relative to `dir`.
Snapshot TakeSnapshot(const std::string& dir) {
  Snapshot files;
  const fs::path root = PathFromUtf8(dir);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = Utf8FromPath(fs::relative(entry.path(), root));
    files[name + (entry.is_directory() ? "/" : "")] =
        entry.is_directory() ? Bytes{} : ReadBytes(Utf8FromPath(entry.path()));
  }
  return files;
}

// Names that differ between two snapshots; "" when they are equal.
std::string Differences(const Snapshot& before, const Snapshot& after) {
  std::string out;
  for (const auto& [name, bytes] : before) {
    const auto it = after.find(name);
    if (it == after.end())
      out += "lost " + name + "; ";
    else if (it->second != bytes)
      out += "changed " + name + "; ";
  }
  for (const auto& [name, bytes] : after) {
    if (!before.count(name)) out += "new " + name + "; ";
  }
  return out;
}

// A strip of `frames` frames whose every pixel tells where it is.
std::unique_ptr<CBitMap> MakeStrip(int frames, std::uint8_t seed = 0) {
  auto image = std::make_unique<CBitMap>(32, 32 * frames, PixelColor{});
  for (int y = 0; y < image->Height(); ++y) {
    for (int x = 0; x < 32; ++x) {
      image->SetPixel(x, y, PixelColor{std::uint8_t(x * 8), std::uint8_t(y), std::uint8_t(seed + x + y)});
    }
  }
  return image;
}

bool SamePixels(const CBitMap& a, const CBitMap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || !a.HasPixels() || !b.HasPixels()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    }
  }
  return true;
}

// The folder separator in the paths the platform layer makes.
#ifdef _WIN32
constexpr const char* kSeparator = "\\";
#else
constexpr const char* kSeparator = "/";
#endif

using test::EndsSoon;
using test::ProcessGone;

class RecordingObserver : public ConversionObserver {
 public:
  explicit RecordingObserver(int cancelAfter = -1) : cancelAfter_(cancelAfter) {}
  bool OnWaiting(std::chrono::milliseconds) override { return ++waits == cancelAfter_; }
  void OnFinished() override { ++finished; }
  int waits = 0;
  int finished = 0;

 private:
  int cancelAfter_;
};

// How a fake converter behaves once it has logged its call. The payload is a prepared file of
// the output's kind: a bitmap, surface or container of the payload image.
enum class Fake {
  Copy,             // converts as the real converter of its name does
  Payload,          // writes the prepared payload of its output's kind
  NeverEnds,        // starts a child and waits for it forever
  EndsWithout,      // ends at once without output
  Crashes,          // writes part of its output, then dies of a signal
  Garbage,          // writes output that is no image
  WritesAndStays,   // writes its whole output, then keeps running
  ErrorAfterWrite,  // writes its whole output, then exits with an error code
  NotABitmap,       // writes an output of the right size whose first bytes are no signature
  Huge,             // writes 64 MB of zeros
};

// The fake converter's mode for each behaviour.
test::FakeOrders OrdersFor(Fake fake) {
  test::FakeOrders orders;
  switch (fake) {
    case Fake::Copy: orders.Mode = "real"; break;
    case Fake::Payload: orders.Mode = "payload"; break;
    case Fake::NeverEnds:
      orders.Mode = "hang";
      orders.Child = "plain";
      break;
    case Fake::EndsWithout: orders.Mode = "exit-without"; break;
    case Fake::Crashes: orders.Mode = "crash"; break;
    case Fake::Garbage: orders.Mode = "garbage"; break;
    case Fake::WritesAndStays: orders.Mode = "write-and-stay"; break;
    case Fake::ErrorAfterWrite:
      orders.Mode = "error-after-write";
      orders.Code = 3;
      break;
    case Fake::NotABitmap: orders.Mode = "payload-marred"; break;
    case Fake::Huge:
      orders.Mode = "huge";
      orders.Size = 64 << 20;
      break;
  }
  return orders;
}

const char* FakeName(Fake fake) {
  switch (fake) {
    case Fake::Copy: return "Copy";
    case Fake::Payload: return "Payload";
    case Fake::NeverEnds: return "NeverEnds";
    case Fake::EndsWithout: return "EndsWithout";
    case Fake::Crashes: return "Crashes";
    case Fake::Garbage: return "Garbage";
    case Fake::WritesAndStays: return "WritesAndStays";
    case Fake::ErrorAfterWrite: return "ErrorAfterWrite";
    case Fake::NotABitmap: return "NotABitmap";
    case Fake::Huge: return "Huge";
  }
  return "";
}

// One call of a fake converter as it logged it.
struct Call {
  std::string tool;
  std::vector<std::string> args;
};

// A private folder with a tool folder, a user folder and a scratch root; every test checks
// at its end that no scratch folder and no converter process is left.
class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.IsValid());
    tools_ = root_.Path() + "tools/";
    user_ = root_.Path() + "user/";
    scratch_ = root_.Path() + "scratch";
    state_ = root_.Path() + "state/";
    for (const auto& dir : {tools_, user_, scratch_, state_}) fs::create_directories(PathFromUtf8(dir));
    payload_ = state_ + "payload.bmp";
    payloadImage_ = MakeStrip(2, 7);
    ASSERT_TRUE(SaveBmpFile(payload_, *payloadImage_));
    // The same image as a surface and as a game-format file, made by the real converters.
    ASSERT_TRUE(IsFile(std::string(KESMAR_BIN_DIR) + "/texconv.exe")) << "the converters are not built";
    ASSERT_TRUE(RunReal("texconv.exe", {"-f", "A8R8G8B8", "-ft", "DDS", payload_}));
    ASSERT_TRUE(RunReal("MMPS.exe", {state_ + "payload.dds"}));
    ddsContent_ = ReadText(state_ + "payload.dds");
    mmpContent_ = ReadText(state_ + "payload.mmp");
    setup_.ToolDir = tools_;
#ifdef _WIN32
    setup_.Timeout = 3s;  // a process start alone may take most of a second under wine
#else
    setup_.Timeout = 300ms;
#endif
    setup_.ScratchRoot = scratch_;
    oldSink_ = SetMessageSink([this](const std::string& text) { messages_.push_back(text); });
  }

  void TearDown() override {
    if (IsSkipped()) return;
    SetMessageSink(oldSink_);
    EXPECT_TRUE(fs::is_empty(PathFromUtf8(scratch_))) << "a scratch folder was left behind";
    std::ifstream pids(state_ + "pids");
    for (std::string pid; pids >> pid;) EXPECT_TRUE(EndsSoon(pid)) << "process " << pid << " still runs";
  }

  // Puts a fake converter `name` into `dir` (the tool folder unless given). Its output name
  // follows the real converters: the input's base with the new extension.
  void AddFake(const std::string& name, Fake fake, std::string dir = {}) {
    if (dir.empty()) dir = tools_;
    test::FakeOrders orders = OrdersFor(fake);
    // The payload of the output's kind: payload.bmp, .dds or .mmp; "real" runs the converter
    // of the same name from the build.
    orders.Payload = payload_;
    orders.PayloadByKind = true;
    orders.Real = std::string(KESMAR_BIN_DIR) + "/";
    orders.Log = state_ + "log";
    orders.Pids = state_ + "pids";
    orders.Sizes = state_ + "sizes";
    test::InstallFake(dir + name, orders);
  }

  // Loads as a front end does: the reader's message is shown, the image kept.
  std::unique_ptr<CBitMap> Load(const std::string& path) {
    FramesOutcome outcome = LoadFrames(path, setup_, LoadDepth::Strip);
    if (!outcome.Reason.empty()) messages_.push_back(outcome.Reason);
    return std::move(outcome.Image);
  }

  // Saves as a front end does: what the user is told is shown; true when saved.
  bool Save(const std::string& path, const CBitMap& image) {
    const SaveOutcome outcome = SaveTexture(path, image, setup_);
    if (!outcome.Text().empty()) messages_.push_back(outcome.Text());
    return outcome.Saved;
  }

  void AddDll() { WriteText(tools_ + "d3dref9.dll", "library"); }

  // All converters present and working, as the real ones by default.
  void AddWorkingTools(Fake texconv = Fake::Copy, Fake mmps = Fake::Copy) {
    AddFake("texconv.exe", texconv);
    AddDll();
    AddFake("MMPS.exe", mmps);
  }

  std::vector<Call> Calls() const {
    std::vector<Call> calls;
    std::ifstream log(PathFromUtf8(state_ + "log"));
    for (std::string line; std::getline(log, line);) {
      if (!line.empty() && line[0] == '@')
        calls.push_back({FileNamePart(line.substr(1)), {}});
      else if (!calls.empty())
        calls.back().args.push_back(line);
    }
    return calls;
  }

  std::vector<std::string> Ran() const {
    std::vector<std::string> names;
    for (const auto& c : Calls()) names.push_back(c.tool);
    return names;
  }

  std::string MakeSource(const std::string& name, const std::string& content) {
    WriteText(user_ + name, content);
    return user_ + name;
  }

  // What the real converters make of `image` as a file of `ext`.
  Bytes RealSave(const CBitMap& image, const std::string& ext) {
    const std::string base = state_ + "reference";
    EXPECT_TRUE(SaveBmpFile(base + ".bmp", image));
    if (ext != ".bmp") {
      EXPECT_TRUE(RunReal("texconv.exe", {"-y", "-f", "A8R8G8B8", "-ft", "DDS", base + ".bmp"}));
    }
    if (ext == ".mmp") {
      EXPECT_TRUE(RunReal("MMPS.exe", {"-y", base + ".dds"}));
    }
    return ReadBytes(base + ext);
  }

  static std::string ReadText(const std::string& path) {
    const Bytes b = ReadBytes(path);
    return std::string(b.begin(), b.end());
  }

  static bool RunReal(const std::string& tool, const std::vector<std::string>& args) {
    ChildProcess process;
    if (!process.Start(std::string(KESMAR_BIN_DIR) + "/" + tool, args)) return false;
    while (!process.WaitForEnd(1000ms)) {
    }
    return process.ExitedNormally() && process.ExitCode() == 0;
  }

  ScratchFolder root_;
  std::string tools_, user_, scratch_, state_, payload_;
  std::string ddsContent_, mmpContent_;  // the payload image as a surface and as a game-format file
  std::unique_ptr<CBitMap> payloadImage_;
  ConverterSetup setup_;
  std::vector<std::string> messages_;
  MessageSink oldSink_;
};

using Tools = std::vector<std::string>;

// A time limit in seconds as the converters' reasons write it ("0.3", "3").
std::string SecondsText(std::chrono::milliseconds limit) {
  std::ostringstream text;
  text << double(limit.count()) / 1000;
  return text.str();
}

// --- Kinds --------------------------------------------------------------------------------

TEST_F(TextureTest, KindComesFromTheFirstBytesOnly) {
  struct Case {
    std::string content;
    TextureKind kind;
  };
  const Case cases[] = {
      {"MMP rest", TextureKind::Mmp},
      {"Mmp", TextureKind::Mmp},
      {"mmp", TextureKind::Mmp},
      {"mMp", TextureKind::Mmp},
      {"DDS ", TextureKind::Dds},
      {"dds", TextureKind::Dds},
      {"BM", TextureKind::Bmp},
      {"Bm", TextureKind::Bmp},
      {"bM", TextureKind::Bmp},
      {"bmX", TextureKind::Bmp},
      {"", TextureKind::Unknown},
      {"B", TextureKind::Unknown},
      {"M", TextureKind::Unknown},
      {"MM", TextureKind::Unknown},
      {"DD", TextureKind::Unknown},
      {"MMX", TextureKind::Unknown},
      {"DDX", TextureKind::Unknown},
      {"xBM", TextureKind::Unknown},
      {"BX", TextureKind::Unknown},
      {"\xCD\xCD\xD0", TextureKind::Unknown},
      // The letters the buffer starts with never complete a signature.
      {"SU", TextureKind::Unknown},
  };
  for (const auto& c : cases) {
    // The extension says something else each time: only the content counts.
    const std::string path = MakeSource("file.mmp", c.content);
    EXPECT_EQ(DetectTextureKind(path), c.kind) << '"' << c.content << '"';
  }
  fs::create_directory(PathFromUtf8(user_ + "folder.dds"));
  EXPECT_EQ(DetectTextureKind(user_ + "folder.dds"), TextureKind::Missing);
  EXPECT_EQ(DetectTextureKind(user_ + "absent.dds"), TextureKind::Missing);
  EXPECT_EQ(DetectTextureKind(""), TextureKind::Missing);
}

TEST_F(TextureTest, TargetKindComesFromTheLastFourCharactersOfTheFileName) {
  const std::pair<std::string, TextureKind> cases[] = {
      {"/d/c.mmp", TextureKind::Mmp},
      {"/d/c.MMP", TextureKind::Mmp},
      {"/d/c.Mmp", TextureKind::Mmp},
      {"/d/c.dds", TextureKind::Dds},
      {"/d/c.DDS", TextureKind::Dds},
      {"/d/c.dDs", TextureKind::Dds},
      {"/d/c.bmp", TextureKind::Bmp},
      {"/d/c.BMP", TextureKind::Bmp},
      {"/d/Курсор.Bmp", TextureKind::Bmp},
      {"/d/.bmp", TextureKind::Bmp},
      {"/d/c.tex", TextureKind::Unknown},
      {"/d/c", TextureKind::Unknown},
      {"/d/bmp", TextureKind::Unknown},
      {"bmp", TextureKind::Unknown},
      {"/d/c.bmp.bak", TextureKind::Unknown},
      {"/d/cbmp", TextureKind::Unknown},
      {"/d/set.mmp/cursor", TextureKind::Unknown},
      {"/d/set.mmp/", TextureKind::Unknown},
      {"", TextureKind::Unknown},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(TargetKindOf(path), kind) << path;
}

TEST_F(TextureTest, SaveRefusalNamesTheFileAndTheCauseBeforeAnyConverterRuns) {
  AddWorkingTools();
  const std::string head = kSaveFailed + user_;
  struct Case {
    std::string typed;
    std::int64_t frames;
    std::string tools;    // the tools left in place
    std::string refusal;  // after the file name; "" when the save may go ahead
  };
  const std::string known = " Сохранить можно в файлы .mmp, .dds и .bmp.";
  const Case cases[] = {
      {"c.mmp", 512, "all", ""},
      {"c.DDS", 512, "all", ""},
      {"c.bmp", 100000, "none", ""},
      {"c", 1, "all", "\nУ имени файла нет расширения." + known},
      {"c.", 1, "all", "\nУ имени файла нет расширения." + known},
      {"c.png", 1, "all", "\nРасширение «.png» не поддерживается." + known},
      {"c.dds", 513, "all",
       "\nВ файл .dds можно сохранить не больше 512 кадров (высота не больше 16384 "
       "пикселей), а кадров 513. В файл .bmp можно сохранить сколько угодно кадров."},
      {"c.mmp", 600, "all",
       "\nВ файл .mmp можно сохранить не больше 512 кадров (высота не больше 16384 "
       "пикселей), а кадров 600. В файл .bmp можно сохранить сколько угодно кадров."},
      {"c.dds", 1, "no texconv", "\nНе найдена программа-конвертер texconv.exe в папке:\n" + tools_},
      {"c.dds", 1, "no dll", "\nНе найдена программа-конвертер d3dref9.dll в папке:\n" + tools_},
      {"c.dds", 1, "no MMPS", ""},
      {"c.mmp", 1, "no MMPS", "\nНе найдена программа-конвертер MMPS.exe в папке:\n" + tools_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + " " + c.tools);
    AddWorkingTools();
    if (c.tools == "none" || c.tools == "no texconv") fs::remove(PathFromUtf8(tools_ + "texconv.exe"));
    if (c.tools == "none" || c.tools == "no dll") fs::remove(PathFromUtf8(tools_ + "d3dref9.dll"));
    if (c.tools == "none" || c.tools == "no MMPS") fs::remove(PathFromUtf8(tools_ + "MMPS.exe"));
    const std::string refusal = SaveRefusal(user_ + c.typed, c.frames, setup_);
    EXPECT_EQ(refusal, c.refusal.empty() ? "" : head + c.typed + c.refusal);
  }
  EXPECT_TRUE(Ran().empty());
}

TEST_F(TextureTest, TheFileASaveWritesHasItsExtensionInSmallLetters) {
  const std::pair<std::string, std::string> cases[] = {
      {"/d/c.DDS", "/d/c.dds"}, {"/d/c.Mmp", "/d/c.mmp"}, {"/d/c.BMP", "/d/c.BMP"},
      {"/d/c.dds", "/d/c.dds"}, {"/d/c.png", "/d/c.png"}, {"/D.DDS/C.MMP", "/D.DDS/C.mmp"},
  };
  for (const auto& [typed, written] : cases) EXPECT_EQ(FileWrittenBySave(typed), written) << typed;
}

TEST_F(TextureTest, LoadTellsTheRowsBelowTheLastWholeFrame) {
  for (const int height : {32, 33, 63, 64, 5}) {
    SCOPED_TRACE(height);
    const std::string source = user_ + "h" + std::to_string(height) + ".bmp";
    ASSERT_TRUE(SaveBmpFile(source, CBitMap(32, height, PixelColor{})));
    const FramesOutcome loaded = LoadFrames(source, setup_, LoadDepth::Strip);
    ASSERT_NE(loaded.Image, nullptr);
    EXPECT_EQ(loaded.LeftoverRows, height % 32);
    EXPECT_FALSE(loaded.Transparent);
  }
}

// A texture far longer than its header says (4 GiB, sparse): the converters get only what the
// header declares, never a copy of the rest; the game format, which refuses trailing data, is
// refused before anything is copied.
TEST_F(TextureTest, ATextureLongerThanItsHeaderSaysIsNeverCopiedWhole) {
  constexpr std::uintmax_t kLong = std::uintmax_t{4} << 30;
  struct Case {
    std::string name;
    std::string content;
    bool read;
    std::string failure;
  };
  const Case cases[] = {
      {"long.dds", ddsContent_, true, {}},
      {"long.mmp", mmpContent_, false,
       "Файл повреждён: после данных уровней лишние " + std::to_string(kLong - mmpContent_.size()) + " байт."},
  };
  AddWorkingTools();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = MakeSource(c.name, c.content);
    fs::resize_file(PathFromUtf8(source), kLong);
    fs::remove(PathFromUtf8(state_ + "sizes"));
    fs::remove(PathFromUtf8(state_ + "log"));
    const FramesOutcome loaded = LoadFrames(source, setup_);
    EXPECT_EQ(loaded.Read, c.read);
    EXPECT_EQ(loaded.ConverterFailure, c.failure);
    if (c.read) {
      EXPECT_EQ(loaded.Frames.size(), 2u);
      // Each converter's input in the scratch folder: at most the declared texture.
      std::ifstream sizes(PathFromUtf8(state_ + "sizes"));
      int inputs = 0;
      for (std::uint64_t size = 0; sizes >> size; ++inputs) EXPECT_LE(size, c.content.size());
      EXPECT_EQ(inputs, 1);
    } else {
      EXPECT_TRUE(Ran().empty());
    }
    EXPECT_EQ(fs::file_size(PathFromUtf8(source)), kLong);
    fs::remove(PathFromUtf8(source));
  }
}

// --- Loading with fake converters ------------------------------------------------------------

TEST_F(TextureTest, LoadRunsTheToolsThatArePresentInOrder) {
  struct Case {
    const char* what;
    std::string fileName;
    std::string content;
    Tools present;
    Tools ran;
    bool image;
  };
  const Case cases[] = {
      {"surface", "c.dds", ddsContent_, {"texconv.exe", "d3dref9.dll", "MMPS.exe"}, {"texconv.exe"}, true},
      {"surface with another extension",
       "cursor.tex",
       ddsContent_,
       {"texconv.exe", "d3dref9.dll"},
       {"texconv.exe"},
       true},
      {"game format",
       "c.mmp",
       mmpContent_,
       {"texconv.exe", "d3dref9.dll", "MMPS.exe"},
       {"MMPS.exe", "texconv.exe"},
       true},
      {"game format, no MMPS.exe: texconv gets the game file",
       "c.mmp",
       mmpContent_,
       {"texconv.exe", "d3dref9.dll"},
       {"texconv.exe"},
       true},
      {"game format, no texconv.exe", "c.mmp", mmpContent_, {"MMPS.exe", "d3dref9.dll"}, {"MMPS.exe"}, false},
      {"surface, no d3dref9.dll", "c.dds", ddsContent_, {"texconv.exe", "MMPS.exe"}, {}, false},
      {"surface, no texconv.exe", "c.dds", ddsContent_, {"d3dref9.dll", "MMPS.exe"}, {}, false},
      {"game format, no tools", "c.mmp", mmpContent_, {}, {}, false},
      {"unknown content", "c.dds", "XYZ", {"texconv.exe", "d3dref9.dll", "MMPS.exe"}, {}, false},
      {"empty file", "c.dds", "", {"texconv.exe", "d3dref9.dll", "MMPS.exe"}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(PathFromUtf8(tools_));
    fs::remove_all(PathFromUtf8(user_));
    fs::remove(PathFromUtf8(state_ + "log"));
    fs::create_directories(PathFromUtf8(tools_));
    fs::create_directories(PathFromUtf8(user_));
    for (const auto& tool : c.present) {
      if (tool == "d3dref9.dll")
        AddDll();
      else
        AddFake(tool, tool == "texconv.exe" ? Fake::Payload : Fake::Copy);
    }
    const std::string source = MakeSource(c.fileName, c.content);
    const Snapshot before = TakeSnapshot(user_);

    const auto image = Load(source);

    EXPECT_EQ(Ran(), c.ran);
    EXPECT_EQ(image != nullptr, c.image);
    if (image) {
      EXPECT_TRUE(SamePixels(*image, *payloadImage_));
    }
    EXPECT_EQ(Differences(before, TakeSnapshot(user_)), "");
    EXPECT_TRUE(messages_.empty());
    for (const auto& call : Calls()) {
      // The converter works on a copy of ours, in a scratch folder, never on the user's file.
      ASSERT_FALSE(call.args.empty());
      EXPECT_EQ(call.args.back().rfind(scratch_ + kSeparator + "kesmar-", 0), 0u) << call.args.back();
      if (call.tool == "texconv.exe") {
        EXPECT_EQ(call.args, (std::vector<std::string>{"-f", "R8G8B8", "-ft", "BMP", call.args.back()}));
        const bool fromGameFile = c.content == mmpContent_ && c.ran.size() == 1;
        EXPECT_EQ(FileNamePart(call.args.back()), fromGameFile ? "texture.mmp" : "texture.dds");
      }
    }
  }
}

TEST_F(TextureTest, BitmapContentIsReadDirectlyWhateverItsName) {
  AddWorkingTools();
  const std::string source = user_ + "cursor.mmp";
  ASSERT_TRUE(SaveBmpFile(source, *payloadImage_));
  const Snapshot before = TakeSnapshot(user_);
  const auto image = Load(source);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(SamePixels(*image, *payloadImage_));
  EXPECT_TRUE(Ran().empty());
  EXPECT_EQ(Differences(before, TakeSnapshot(user_)), "");
}

TEST_F(TextureTest, ReaderMessagesPassThroughAndTheImageWithoutPixelsIsReturned) {
  AddWorkingTools(Fake::NotABitmap);
  // "BM" alone is a bitmap by content, and the reader refuses it.
  const auto direct = Load(MakeSource("bm.dds", "BM"));
  ASSERT_NE(direct, nullptr);
  EXPECT_FALSE(direct->HasPixels());
  EXPECT_TRUE(Ran().empty());
  messages_.clear();

  // A converter's bitmap of the right size that is no bitmap: the message names the bitmap
  // beside the source.
  const auto converted = Load(MakeSource("c.dds", ddsContent_));
  ASSERT_NE(converted, nullptr);
  EXPECT_FALSE(converted->HasPixels());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Файл не является точечным рисунком:\n" + user_ + "c.bmp\n"), std::string::npos)
      << messages_[0];
}

TEST_F(TextureTest, LoadSurvivesEveryKindOfFailingConverter) {
  struct Case {
    Fake fake;
    bool mmpsFails;  // else texconv fails
    bool image;
    bool pixels;
  };
  const Case cases[] = {
      {Fake::NeverEnds, false, false, false},      {Fake::EndsWithout, false, false, false},
      {Fake::Crashes, false, false, false},        {Fake::Garbage, false, false, false},
      {Fake::WritesAndStays, false, false, false}, {Fake::ErrorAfterWrite, false, false, false},
      {Fake::NeverEnds, true, false, false},       {Fake::EndsWithout, true, false, false},
      {Fake::Crashes, true, false, false},         {Fake::WritesAndStays, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FakeName(c.fake)) + (c.mmpsFails ? " MMPS.exe" : " texconv.exe"));
    fs::remove(PathFromUtf8(state_ + "log"));
    if (c.mmpsFails)
      AddWorkingTools(Fake::Payload, c.fake);
    else
      AddWorkingTools(c.fake, Fake::Copy);
    const std::string source = c.mmpsFails ? MakeSource("c.mmp", mmpContent_) : MakeSource("c.dds", ddsContent_);
    const Snapshot before = TakeSnapshot(user_);
    RecordingObserver observer;
    setup_.Observer = &observer;

    const auto image = Load(source);

    EXPECT_EQ(image != nullptr, c.image);
    if (image) {
      EXPECT_EQ(image->HasPixels(), c.pixels);
    }
    // A failing MMPS.exe stops the chain before texconv.exe.
    EXPECT_EQ(Ran(), c.mmpsFails ? Tools{"MMPS.exe"} : Tools{"texconv.exe"});
    EXPECT_EQ(observer.finished, 1);
    EXPECT_EQ(Differences(before, TakeSnapshot(user_)), "");
    messages_.clear();
  }
}

TEST_F(TextureTest, AConverterThatEndsByItselfEndsTheWaitAtOnce) {
  struct Case {
    Fake fake;
    bool image;
  };
  const Case cases[] = {{Fake::EndsWithout, false},
                        {Fake::Crashes, false},
                        {Fake::Garbage, false},
                        {Fake::ErrorAfterWrite, false},
                        {Fake::Payload, true}};
  // The bound is far away, so only the converter's end can end these waits; the observer cancels
  // after ten seconds of reports, so a wait that ignores the end fails here instead of hanging.
  setup_.Timeout = 120s;
  constexpr int kCancelAfter = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(FakeName(c.fake));
    AddWorkingTools(c.fake, Fake::Copy);
    RecordingObserver observer(kCancelAfter);
    setup_.Observer = &observer;
    const auto image = Load(MakeSource("c.dds", ddsContent_));
    EXPECT_EQ(image != nullptr, c.image);
    EXPECT_LT(observer.waits, kCancelAfter) << "the wait outlived the converter";
    EXPECT_EQ(observer.finished, 1);
    messages_.clear();
  }
}

TEST_F(TextureTest, CancelEndsTheConverterLikeOneThatDeliveredNothing) {
  AddWorkingTools(Fake::NeverEnds);
  setup_.Timeout = 120s;  // only the cancel can end this wait
  RecordingObserver observer(3);
  setup_.Observer = &observer;
  EXPECT_EQ(Load(MakeSource("c.dds", ddsContent_)), nullptr);
  EXPECT_EQ(observer.waits, 3);
  EXPECT_EQ(observer.finished, 1);

  RecordingObserver saveObserver(2);
  setup_.Observer = &saveObserver;
  const Snapshot before = TakeSnapshot(user_);
  EXPECT_FALSE(Save(user_ + "c.dds", *MakeStrip(1)));
  EXPECT_EQ(saveObserver.waits, 2);
  EXPECT_EQ(Differences(before, TakeSnapshot(user_)), "");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(TextureTest, LoadTellsTransparencyAndWhyAConverterGaveNothing) {
  AddWorkingTools();
  // A surface whose alpha is 255 everywhere but one pixel.
  dds::Image image{32, 64, std::vector<std::uint8_t>(32 * 64 * 4, 255)};
  image.bgra[4 * 100 + 3] = 128;
  const Bytes surface = dds::EncodeArgbSurface(image);
  const FramesOutcome transparent =
      LoadFrames(MakeSource("alpha.dds", std::string(surface.begin(), surface.end())), setup_, LoadDepth::Strip);
  ASSERT_NE(transparent.Image, nullptr);
  EXPECT_TRUE(transparent.Transparent);
  const FramesOutcome opaque = LoadFrames(MakeSource("opaque.dds", ddsContent_), setup_, LoadDepth::Strip);
  ASSERT_NE(opaque.Image, nullptr);
  EXPECT_FALSE(opaque.Transparent);
  EXPECT_EQ(opaque.ConverterFailure, "");
  // Other layouts of alpha, and a transparent pixel only at the very end of a large surface.
  struct Layout {
    const char* name;
    dds::SurfaceFormat format;
    std::uint32_t height;
    std::size_t at;       // the one pixel whose alpha is not full, or npos
    std::uint32_t alpha;  // its alpha bits
    bool transparent;
  };
  constexpr std::size_t kNone = std::string::npos;
  const dds::SurfaceFormat a1 = {dds::Compression::None, 16, 0x7c00, 0x03e0, 0x001f, 0x8000};
  const dds::SurfaceFormat a4 = {dds::Compression::None, 16, 0x0f00, 0x00f0, 0x000f, 0xf000};
  const Layout layouts[] = {
      {"a1-opaque.dds", a1, 32, kNone, 0, false},
      {"a1-clear.dds", a1, 32, 7, 0, true},
      {"a4-opaque.dds", a4, 32, kNone, 0, false},
      {"a4-almost.dds", a4, 32, 1000, 0xe000, true},
      {"argb-last.dds", dds::Argb8888(), 1024, 32 * 1024 - 1, 0xfe000000, true},
      {"argb-opaque.dds", dds::Argb8888(), 1024, kNone, 0, false},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const std::size_t bytes = l.format.bitCount / 8;
    std::vector<std::uint8_t> level(std::size_t{32} * l.height * bytes);
    for (std::size_t i = 0; i < 32 * l.height; ++i) {
      const std::uint32_t pixel = (i * 2654435761u & ~l.format.aMask) | (i == l.at ? l.alpha : l.format.aMask);
      for (std::size_t k = 0; k < bytes; ++k) level[i * bytes + k] = static_cast<std::uint8_t>(pixel >> (8 * k));
    }
    const Bytes file = dds::EncodeSurface(l.format, 32, l.height, 1, level);
    const FramesOutcome loaded =
        LoadFrames(MakeSource(l.name, std::string(file.begin(), file.end())), setup_, LoadDepth::Strip);
    ASSERT_NE(loaded.Image, nullptr) << loaded.ConverterFailure;
    EXPECT_EQ(loaded.Transparent, l.transparent);
  }

  const std::pair<Fake, std::string> cases[] = {
      {Fake::ErrorAfterWrite, "Конвертер texconv.exe завершился с кодом 3."},
      {Fake::Crashes, "Конвертер texconv.exe аварийно завершился."},
      {Fake::EndsWithout, "Конвертер texconv.exe ничего не записал."},
      {Fake::Garbage, "Конвертер texconv.exe записал негодный файл: он обрезан (13 байт из 6198)."},
  };
  for (const auto& [fake, failure] : cases) {
    SCOPED_TRACE(FakeName(fake));
    AddWorkingTools(fake);
    const FramesOutcome loaded = LoadFrames(MakeSource("c.dds", ddsContent_), setup_, LoadDepth::Strip);
    EXPECT_EQ(loaded.Image, nullptr);
    EXPECT_EQ(loaded.ConverterFailure, failure);
  }
}

TEST_F(TextureTest, AHugeConverterOutputIsNotReadPastWhatItsSourceCanGive) {
  // 64 MB of zeros where a bitmap of 32 x 64 belongs: refused after reading one byte more.
  AddFake("texconv.exe", Fake::Huge);
  AddDll();
  setup_.Timeout = 30s;
  const FramesOutcome loaded = LoadFrames(MakeSource("c.dds", ddsContent_), setup_, LoadDepth::Strip);
  EXPECT_EQ(loaded.Image, nullptr);
  EXPECT_EQ(loaded.ConverterFailure, "Конвертер texconv.exe записал негодный файл: после данных лишние байты.");
}

TEST_F(TextureTest, FramesCutWhileReadingAreTheFramesOfTheWholeStrip) {
  AddWorkingTools();
  struct Case {
    std::string what;
    std::string content;  // the file
    std::string name;
    bool read;
    std::int32_t frames, leftover;
  };
  const auto strip = [](int width, int height) {
    auto image = std::make_unique<CBitMap>(width, height, PixelColor{});
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image->SetPixel(x, y, PixelColor{std::uint8_t(x), std::uint8_t(y), std::uint8_t(y >> 8)});
    const Bytes b = EncodeBmp(*image);
    return std::string(b.begin(), b.end());
  };
  const std::string five = strip(32, 5 * 32 + 7);
  const Case cases[] = {
      {"bitmap of 5 frames and 7 rows more", five, "s.bmp", true, 5, 7},
      {"bitmap of 1,100 frames (rows come in pieces)", strip(32, 1100 * 32), "big.bmp", true, 1100, 0},
      {"surface of 2 frames", ddsContent_, "s.dds", true, 2, 0},
      {"game format of 2 frames", mmpContent_, "s.mmp", true, 2, 0},
      {"30 wide: read, no frames", strip(30, 64), "w.bmp", true, 0, 0},
      {"shorter than a frame", strip(32, 20), "short.bmp", true, 0, 20},
      {"truncated", five.substr(0, five.size() - 1), "cut.bmp", false, 0, 0},
      {"8 bits", std::string("BM") + std::string(26, '\0') + std::string("\x08\0", 2) + std::string(30, '\0'), "8.bmp",
       false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = MakeSource(c.name, c.content);
    const FramesOutcome cut = LoadFrames(source, setup_);
    const FramesOutcome whole = LoadFrames(source, setup_, LoadDepth::Strip);
    EXPECT_EQ(cut.Read, c.read);
    EXPECT_EQ(cut.Reason, whole.Reason);
    ASSERT_EQ(cut.Frames.size(), std::size_t(c.frames));
    EXPECT_EQ(cut.LeftoverRows, c.leftover);
    ASSERT_NE(whole.Image, nullptr);
    EXPECT_EQ(cut.Width, whole.Image->Width());
    EXPECT_EQ(cut.Height, whole.Image->Height());
    CFrames expected;
    if (whole.Image->HasPixels() && whole.Image->Width() == 32) SliceStrip(expected, *whole.Image);
    ASSERT_EQ(expected.Count(), c.frames);
    for (int k = 0; k < c.frames; ++k) {
      const CBitMap& a = *cut.Frames[std::size_t(k)];
      const CBitMap& b = *expected.Find(k + 1);
      ASSERT_TRUE(std::equal(a.Pixels(), a.Pixels() + a.PixelBytes(), b.Pixels(), b.Pixels() + b.PixelBytes()))
          << "frame " << k + 1;
    }
  }
}

// --- Saving with fake converters -------------------------------------------------------------

TEST_F(TextureTest, SaveChoosesTheTargetByExtensionAndNamesTheFileProduced) {
  struct Case {
    std::string typed;     // relative to the user folder
    std::string produced;  // "" when nothing is saved
    Tools ran;
  };
  const Case cases[] = {
      {"c.bmp", "c.bmp", {}},
      {"c.BmP", "c.BmP", {}},
      {"c.dds", "c.dds", {"texconv.exe"}},
      {"c.DDS", "c.dds", {"texconv.exe"}},
      {"c.mmp", "c.mmp", {"texconv.exe", "MMPS.exe"}},
      {"c.MMP", "c.mmp", {"texconv.exe", "MMPS.exe"}},
      {"c.Mmp", "c.mmp", {"texconv.exe", "MMPS.exe"}},
      {"many.dots.dds", "many.dots.dds", {"texconv.exe"}},
      {"c.tex", "", {}},
      {"c", "", {}},
      {"bmp", "", {}},
      {"set.mmp/cursor", "", {}},
  };
  AddWorkingTools(Fake::Copy, Fake::Copy);
  fs::create_directory(PathFromUtf8(user_ + "set.mmp"));
  const auto strip = MakeStrip(3);
  // The fakes convert as the real converters do: every result holds what they make of the strip.
  std::map<TextureKind, Bytes> made;
  for (const auto& [kind, ext] :
       {std::pair{TextureKind::Bmp, ".bmp"}, {TextureKind::Dds, ".dds"}, {TextureKind::Mmp, ".mmp"}})
    made[kind] = RealSave(*strip, ext);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    fs::remove(PathFromUtf8(state_ + "log"));
    Snapshot expected = TakeSnapshot(user_);
    if (!c.produced.empty()) expected[c.produced] = made[TargetKindOf(c.produced)];

    const bool saved = Save(user_ + c.typed, *strip);

    EXPECT_EQ(saved, !c.produced.empty());
    EXPECT_EQ(Differences(expected, TakeSnapshot(user_)), "");
    EXPECT_EQ(messages_, c.produced.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{"Saved " + user_ + c.produced});
    EXPECT_EQ(Ran(), c.ran);
    const auto calls = Calls();
    if (!calls.empty()) {
      EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-f", "A8R8G8B8", "-ft", "DDS", calls[0].args.back()}));
      EXPECT_EQ(FileNamePart(calls[0].args.back()), "texture.bmp");
    }
    if (calls.size() > 1) {
      EXPECT_EQ(calls[1].args, std::vector<std::string>{DirectoryPart(calls[0].args.back()) + "texture.dds"});
    }
    messages_.clear();
    if (!c.produced.empty()) fs::remove(PathFromUtf8(user_ + c.produced));
  }
}

TEST_F(TextureTest, SaveFailuresOfConvertersSayWhatHappenedAndLeaveNothing) {
  struct Case {
    std::string what;
    std::string target;
    Tools present;
    Fake texconv;
    Fake mmps;
    std::string cause;  // after the head naming the file
  };
  const Tools all = {"texconv.exe", "d3dref9.dll", "MMPS.exe"};
  const std::string missing = "Не найдена программа-конвертер ";
  const std::string in = " в папке:\n" + tools_;
  // The fixture's time limit as the reason gives it (longer under wine).
  const std::string stopped = " не закончил работу за " + SecondsText(setup_.Timeout) + " с и был остановлен.";
  const Case cases[] = {
      {"no texconv.exe", "c.dds", {"d3dref9.dll", "MMPS.exe"}, Fake::Copy, Fake::Copy, missing + "texconv.exe" + in},
      {"no d3dref9.dll", "c.mmp", {"texconv.exe", "MMPS.exe"}, Fake::Copy, Fake::Copy, missing + "d3dref9.dll" + in},
      {"no MMPS.exe", "c.mmp", {"texconv.exe", "d3dref9.dll"}, Fake::Copy, Fake::Copy, missing + "MMPS.exe" + in},
      {"texconv never ends", "c.dds", all, Fake::NeverEnds, Fake::Copy, "Конвертер texconv.exe" + stopped},
      {"texconv ends without output", "c.mmp", all, Fake::EndsWithout, Fake::Copy,
       "Конвертер texconv.exe ничего не записал."},
      {"texconv crashes", "c.dds", all, Fake::Crashes, Fake::Copy, "Конвертер texconv.exe аварийно завершился."},
      {"texconv writes and stays", "c.dds", all, Fake::WritesAndStays, Fake::Copy, "Конвертер texconv.exe" + stopped},
      {"texconv exits with an error after writing", "c.dds", all, Fake::ErrorAfterWrite, Fake::Copy,
       "Конвертер texconv.exe завершился с кодом 3."},
      {"texconv writes garbage", "c.dds", all, Fake::Garbage, Fake::Copy,
       "Конвертер texconv.exe записал негодный файл: он обрезан (13 байт из 12416)."},
      {"texconv writes a surface of another size", "c.dds", all, Fake::Payload, Fake::Copy,
       "Конвертер texconv.exe записал негодный файл: он обрезан (8320 байт из 12416)."},
      // On the way to .mmp the surface is judged by its header and length alone, as strictly.
      {"texconv writes garbage before MMPS", "c.mmp", all, Fake::Garbage, Fake::Copy,
       "Конвертер texconv.exe записал негодный файл: он обрезан (13 байт из 12416)."},
      {"texconv writes too much before MMPS", "c.mmp", all, Fake::Huge, Fake::Copy,
       "Конвертер texconv.exe записал негодный файл: после данных лишние байты."},
      {"MMPS never ends", "c.mmp", all, Fake::Copy, Fake::NeverEnds, "Конвертер MMPS.exe" + stopped},
      {"MMPS ends without output", "c.mmp", all, Fake::Copy, Fake::EndsWithout,
       "Конвертер MMPS.exe ничего не записал."},
      {"MMPS crashes", "c.mmp", all, Fake::Copy, Fake::Crashes, "Конвертер MMPS.exe аварийно завершился."},
      {"MMPS writes and stays", "c.mmp", all, Fake::Copy, Fake::WritesAndStays, "Конвертер MMPS.exe" + stopped},
      {"MMPS exits with an error after writing", "c.mmp", all, Fake::Copy, Fake::ErrorAfterWrite,
       "Конвертер MMPS.exe завершился с кодом 3."},
      {"MMPS writes garbage", "c.mmp", all, Fake::Copy, Fake::Garbage,
       "Конвертер MMPS.exe записал негодный файл: он обрезан (13 байт из 12324)."},
      {"MMPS writes too much", "c.mmp", all, Fake::Copy, Fake::Huge,
       "Конвертер MMPS.exe записал негодный файл: после данных лишние байты."},
  };
  const auto strip = MakeStrip(3);  // the payloads hold two frames
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(PathFromUtf8(tools_));
    fs::create_directories(PathFromUtf8(tools_));
    for (const auto& tool : c.present) {
      if (tool == "d3dref9.dll")
        AddDll();
      else
        AddFake(tool, tool == "texconv.exe" ? c.texconv : c.mmps);
    }
    // An earlier save of the same name is kept.
    WriteText(user_ + c.target, "earlier save");
    const Snapshot before = TakeSnapshot(user_);
    RecordingObserver observer;
    setup_.Observer = &observer;
    const std::size_t callsBefore = Calls().size();

    EXPECT_FALSE(Save(user_ + c.target, *strip));

    EXPECT_EQ(Differences(before, TakeSnapshot(user_)), "");
    EXPECT_EQ(messages_, std::vector<std::string>{kSaveFailed + user_ + c.target + "\n" + c.cause});
    if (c.what.find("no ") == 0) {
      // Every program and file of the chain is looked for before the first one runs.
      EXPECT_EQ(Calls().size(), callsBefore) << "ran a converter before finding one missing";
      EXPECT_EQ(observer.waits, 0) << "waited for a converter that never ran";
    }
    messages_.clear();
  }
}

TEST_F(TextureTest, NoFileOfTheUsersIsLost) {
  struct Case {
    std::string what;
    std::map<std::string, std::string> files;  // the user's folder before
    std::string load;                          // loaded, if not empty
    std::string save;                          // saved, if not empty; the one file that may change
  };
  const Case cases[] = {
      {"working names beside a game-format source",
       {{"base.mmp", mmpContent_}, {"base.bmp", "user's bitmap"}, {"base.dds", "user's surface"}},
       "base.mmp",
       ""},
      {"a surface named like a bitmap", {{"name.bmp", ddsContent_}}, "name.bmp", ""},
      {"a game-format file named like a surface", {{"name.dds", mmpContent_}, {"name.bmp", "mine"}}, "name.dds", ""},
      {"working names beside a game-format target",
       {{"base.bmp", "user's bitmap"}, {"base.dds", "user's surface"}},
       "",
       "base.mmp"},
      {"working name beside a surface target", {{"base.bmp", "user's bitmap"}}, "", "base.dds"},
      {"confirmed overwrite", {{"base.mmp", "old"}, {"base.dds", "kept"}, {"base.bmp", "kept"}}, "", "base.mmp"},
  };
  AddWorkingTools();
  const auto strip = MakeStrip(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(PathFromUtf8(user_));
    fs::create_directories(PathFromUtf8(user_));
    for (const auto& [name, content] : c.files) WriteText(user_ + name, content);
    const Snapshot before = TakeSnapshot(user_);
    if (!c.load.empty()) {
      const auto image = Load(user_ + c.load);
      ASSERT_NE(image, nullptr);
      EXPECT_TRUE(SamePixels(*image, *payloadImage_));
      EXPECT_EQ(Differences(before, TakeSnapshot(user_)), "");
    }
    if (!c.save.empty()) {
      ASSERT_TRUE(Save(user_ + c.save, *strip));
      Snapshot expected = before;
      expected[c.save] = RealSave(*strip, c.save.substr(c.save.size() - 4));
      EXPECT_EQ(Differences(expected, TakeSnapshot(user_)), "");
    }
    messages_.clear();
  }
}

// --- Odd names and folders -------------------------------------------------------------------

#ifdef _WIN32
// Windows forbids " | * ? < > and line breaks in names; its command shell's own specials instead.
const char* const kOddNames[] = {
    "with blanks  in it",           "quote ' only",  "$(touch pwned)", "`touch pwned`",
    "semi;colon; touch pwned",      "-leading dash", "--help",         "Курсор Ёжик",
    "amp & caret ^ percent %PATH%",
};
#else
const char* const kOddNames[] = {
    "with blanks  in it", "quotes ' and \"", "$(touch pwned)", "`touch pwned`",       "semi;colon; touch pwned",
    "-leading dash",      "--help",          "Курсор Ёжик",    "amp & pipe | star *", "new\nline",
};
#endif

TEST_F(TextureTest, OddFileNamesLoadAndSaveWithoutSideEffects) {
  AddWorkingTools();
  const auto strip = MakeStrip(1);
  for (const std::string base : kOddNames) {
    SCOPED_TRACE(base);
    const std::string source = MakeSource(base + ".dds", ddsContent_);
    const std::string gameSource = MakeSource(base + " 2.MMP", mmpContent_);
    Snapshot expected = TakeSnapshot(user_);

    const auto image = Load(source);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(SamePixels(*image, *payloadImage_));
    ASSERT_NE(Load(gameSource), nullptr);

    for (const std::string ext : {".bmp", ".dds", ".mmp"}) {
      ASSERT_TRUE(Save(user_ + base + ext, *strip)) << ext;
      expected[base + ext] = ReadBytes(user_ + base + ext);
      EXPECT_EQ(messages_.back(), "Saved " + user_ + base + ext);
    }
    EXPECT_EQ(Differences(expected, TakeSnapshot(user_)), "");
  }
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(PathFromUtf8(scratch_ + "/pwned")));
}

#ifdef _WIN32
// A converter whose libraries are not where Windows looks never ran: the message says so
// instead of calling it a crash.
TEST_F(TextureTest, AConverterWithoutItsLibrariesSaysItNeverRan) {
  fs::copy_file(PathFromUtf8(std::string(KESMAR_BIN_DIR) + "/texconv.exe"), PathFromUtf8(tools_ + "texconv.exe"));
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(state_));
  const ConverterResult result =
      RunConverter(tools_ + "texconv.exe", {"-y", payload_}, state_, state_ + "none.dds", setup_);
  qputenv("PATH", path);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.Reason,
            "Конвертер texconv.exe не запустился: не найдена или не загружается нужная ему библиотека (DLL).");
}
#endif

TEST_F(TextureTest, OddToolAndScratchFoldersReachTheConverterWhole) {
#ifdef _WIN32
  for (const std::string odd : {"t $(touch pwned) ; 'q' & %PATH%", "-Курсор"}) {
#else
  for (const std::string odd : {"t $(touch pwned) ; 'q' \"d\"", "-Курсор"}) {
#endif
    SCOPED_TRACE(odd);
    setup_.ToolDir = root_.Path() + odd + " tools/";
    setup_.ScratchRoot = scratch_ + kSeparator + odd;
    fs::create_directories(PathFromUtf8(setup_.ToolDir));
    fs::create_directories(PathFromUtf8(setup_.ScratchRoot));
    AddFake("texconv.exe", Fake::Copy, setup_.ToolDir);
    AddFake("MMPS.exe", Fake::Copy, setup_.ToolDir);
    WriteText(setup_.ToolDir + "d3dref9.dll", "library");
    fs::remove(PathFromUtf8(state_ + "log"));

    ASSERT_NE(Load(MakeSource("c.mmp", mmpContent_)), nullptr);
    ASSERT_TRUE(Save(user_ + "c.mmp", *MakeStrip(1)));
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 4u);
    for (const auto& call : calls) {
      EXPECT_EQ(call.args.back().rfind(setup_.ScratchRoot + kSeparator + "kesmar-", 0), 0u) << call.args.back();
    }
    EXPECT_TRUE(fs::is_empty(PathFromUtf8(setup_.ScratchRoot)));
    fs::remove(PathFromUtf8(setup_.ScratchRoot));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(PathFromUtf8(root_.Path() + "pwned")));
  }
}

TEST_F(TextureTest, TargetThatCannotBeWrittenIsNamedInTheMessage) {
  AddWorkingTools(Fake::Copy, Fake::Copy);
  const auto strip = MakeStrip(1);
  WriteText(user_ + "plain file", "not a folder");
  fs::create_directories(PathFromUtf8(user_ + "folder.dds"));
  fs::create_directories(PathFromUtf8(user_ + "folder.bmp"));
  const std::string noFolder = "\nПапка не найдена.";
  const std::string notAFile = "\nЭто не обычный файл (папка, канал, устройство или сокет), он не заменяется.";
  struct Case {
    std::string typed, named, cause;  // the message names the file and says why
  };
  const Case cases[] = {
      {"missing folder/c.bmp", "missing folder/c.bmp", noFolder},
      {"missing folder/c.dds", "missing folder/c.dds", noFolder},
      {"missing folder/c.MMP", "missing folder/c.mmp", noFolder},
      {"plain file/c.dds", "plain file/c.dds", noFolder},
      {"plain file/c.bmp", "plain file/c.bmp", noFolder},
      {"folder.dds", "folder.dds", notAFile},
      {"folder.bmp", "folder.bmp", notAFile},
  };
  for (const auto& [typed, named, cause] : cases) {
    SCOPED_TRACE(typed);
    const Snapshot before = TakeSnapshot(user_);
    EXPECT_FALSE(Save(user_ + typed, *strip));
    EXPECT_EQ(messages_, std::vector<std::string>{kSaveFailed + user_ + named + cause});
    EXPECT_EQ(Differences(before, TakeSnapshot(user_)), "");
    messages_.clear();
  }
  // An image without pixels cannot be written either.
  CBitMap empty(std::span<const std::uint8_t>{}, "none");
  messages_.clear();
  EXPECT_FALSE(Save(user_ + "c.dds", empty));
  EXPECT_EQ(messages_, std::vector<std::string>{kSaveFailed + user_ + "c.dds"});
  EXPECT_FALSE(fs::exists(PathFromUtf8(user_ + "c.dds")));
}

TEST_F(TextureTest, ReadOnlyTargetFolderKeepsItsFiles) {
  AddWorkingTools(Fake::Copy, Fake::Copy);
  const std::string locked = user_ + "locked/";
  fs::create_directories(PathFromUtf8(locked));
  WriteText(locked + "c.mmp", "earlier save");
  fs::permissions(PathFromUtf8(locked), fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  // A privileged user writes into it all the same; a read-only mount stops root too.
  std::optional<test::ReadOnlyMount> mount;
  const bool writable = QFile(QString::fromStdString(locked + "probe")).open(QIODevice::WriteOnly);
  if (writable) {
    fs::remove(PathFromUtf8(locked + "probe"));
    mount.emplace(PathFromUtf8(locked));
    if (!mount->Active()) {
      fs::permissions(PathFromUtf8(locked), fs::perms::owner_all, fs::perm_options::replace);
      GTEST_SKIP() << "running with rights that ignore folder permissions (root) and no mount allowed; other "
                      "unwritable targets are covered by TargetThatCannotBeWrittenIsNamedInTheMessage";
    }
  }
  const Snapshot before = TakeSnapshot(user_);
  for (const std::string name : {"c.bmp", "c.dds", "c.mmp"}) {
    EXPECT_FALSE(Save(locked + name, *MakeStrip(1)));
    // The file, then the cause: no rights, or a read-only file system.
    EXPECT_EQ(messages_.back().rfind(kSaveFailed + locked + name + "\n", 0), 0u) << messages_.back();
  }
  EXPECT_EQ(Differences(before, TakeSnapshot(user_)), "");
  mount.reset();
  fs::permissions(PathFromUtf8(locked), fs::perms::owner_all, fs::perm_options::replace);
}

// --- The real converters of this build -------------------------------------------------------

// ImageMagick, for files made by another program.
std::string ImageMagick() { return test::ImageMagick().toStdString(); }

bool RunToEnd(const std::string& program, const std::vector<std::string>& args) {
  ChildProcess process;
  if (!process.Start(program, args)) return false;
  while (!process.WaitForEnd(1s)) {
  }
  return process.ExitedNormally() && process.ExitCode() == 0;
}

class RealConvertersTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(IsFile(std::string(KESMAR_BIN_DIR) + "/texconv.exe")) << "the converters are not built";
    setup_.ToolDir = std::string(KESMAR_BIN_DIR) + "/";
    setup_.Timeout = 30s;
  }
};

TEST_F(RealConvertersTest, AConverterThatRefusesIsQuotedByItsLastLine) {
  // A surface whose header is whole and whose pixels are cut short: texconv.exe refuses it.
  const std::string cut = ddsContent_.substr(0, ddsContent_.size() - 100);
  const std::string source = MakeSource("cut.dds", cut);
  const FramesOutcome loaded = LoadFrames(source, setup_, LoadDepth::Strip);
  EXPECT_EQ(loaded.Image, nullptr);
  // It names the user's file, not the copy it was given in a scratch folder that is gone by now.
  EXPECT_EQ(
      loaded.ConverterFailure.rfind(
          "Конвертер texconv.exe завершился с кодом 1.\nЕго последнее сообщение: texconv.exe: " + source + ": ", 0),
      0u)
      << loaded.ConverterFailure;
  EXPECT_EQ(loaded.ConverterFailure.find("texture.dds"), std::string::npos) << loaded.ConverterFailure;

  // The same for MMPS.exe, on a game-format file under a name of its own, cut short.
  const std::string game = MakeSource("cursor.tex", mmpContent_.substr(0, mmpContent_.size() - 100));
  const FramesOutcome refused = LoadFrames(game, setup_, LoadDepth::Strip);
  EXPECT_EQ(refused.Image, nullptr);
  EXPECT_NE(refused.ConverterFailure.find("Его последнее сообщение: MMPS.exe: " + game + ": "), std::string::npos)
      << refused.ConverterFailure;
  EXPECT_EQ(refused.ConverterFailure.find("texture."), std::string::npos) << refused.ConverterFailure;
}

TEST_F(RealConvertersTest, EveryTargetLoadsBackAsTheSameImage) {
  const auto strip = MakeStrip(5, 3);
  struct Case {
    std::string typed, produced, renamed;  // renamed: the file under another name, to load as well
  };
  const Case cases[] = {
      {"c.bmp", "c.bmp", "bitmap named.mmp"},
      {"c.DDS", "c.dds", "cursor.tex"},
      {"c.Mmp", "c.mmp", "game named.dds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(Save(user_ + c.typed, *strip));
    EXPECT_EQ(messages_.back(), "Saved " + user_ + c.produced);
    fs::copy_file(PathFromUtf8(user_ + c.produced), PathFromUtf8(user_ + c.renamed));
    const Snapshot before = TakeSnapshot(user_);
    for (const auto& name : {c.produced, c.renamed}) {
      const auto image = Load(user_ + name);
      ASSERT_NE(image, nullptr) << name;
      EXPECT_TRUE(SamePixels(*image, *strip)) << name;
    }
    EXPECT_EQ(Differences(before, TakeSnapshot(user_)), "");
  }
  EXPECT_EQ(DetectTextureKind(user_ + "c.mmp"), TextureKind::Mmp);
  EXPECT_EQ(DetectTextureKind(user_ + "c.dds"), TextureKind::Dds);
}

TEST_F(RealConvertersTest, StripMadeByImageMagickLoadsThroughEveryFormat) {
  const std::string magick = ImageMagick();
  ASSERT_FALSE(magick.empty()) << "no ImageMagick (scripts/setup installs it)";
  const std::string made = user_ + "strip made.bmp";
  ASSERT_TRUE(RunToEnd(magick, {"-size", "32x96", "gradient:red-blue", "-type", "TrueColor", "BMP3:" + made}));
  const auto original = Load(made);
  ASSERT_NE(original, nullptr);
  ASSERT_TRUE(original->HasPixels());
  EXPECT_EQ(original->Height(), 96);
  for (const std::string target : {"strip.dds", "strip.mmp"}) {
    ASSERT_TRUE(Save(user_ + target, *original)) << target;
    const auto back = Load(user_ + target);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SamePixels(*back, *original)) << target;
  }
  // A surface written by ImageMagick, not by our own texconv.exe.
  const std::string surface = user_ + "magick surface.dds";
  ASSERT_TRUE(RunToEnd(magick, {made, "-define", "dds:compression=none", "DDS:" + surface}));
  const auto fromMagick = Load(surface);
  ASSERT_NE(fromMagick, nullptr);
  EXPECT_TRUE(SamePixels(*fromMagick, *original));
}

TEST_F(RealConvertersTest, OddNamesAndFoldersWithTheRealConverters) {
  // The tools themselves in an odd folder as well.
  const std::string odd = root_.Path() + "Курсор $(touch pwned) 'q' -x/";
  fs::create_directories(PathFromUtf8(odd));
  for (const char* tool : {"texconv.exe", "d3dref9.dll", "MMPS.exe"}) {
    ASSERT_TRUE(CopyNewFile(setup_.ToolDir + tool, odd + tool)) << tool;
    fs::permissions(PathFromUtf8(odd + tool), fs::perms::owner_all, fs::perm_options::replace);
  }
  setup_.ToolDir = odd;
  const auto strip = MakeStrip(2, 9);
  for (const std::string base : kOddNames) {
    SCOPED_TRACE(base);
    ASSERT_TRUE(Save(user_ + base + ".mmp", *strip));
    const auto image = Load(user_ + base + ".mmp");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(SamePixels(*image, *strip));
  }
  EXPECT_FALSE(fs::exists(PathFromUtf8(odd + "pwned")));
  EXPECT_FALSE(fs::exists("pwned"));
}

}  // namespace
}  // namespace kesmar
