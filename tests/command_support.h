// Shared by the tests of the window's commands: the real window with scripted dialogs and
// recorded messages, files made by ImageMagick and by the converters of this build, and
// frames compared pixel by pixel.
#pragma once

#define KESMAR_WITH_EDITOR
#include "bmp_fixture.h"
#include "gui_support.h"
#include "image_magick.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "frames/strip.h"
#include "texture/texture.h"
#include "platform/process.h"
#include "toolkit/dialogs.h"
#include "toolkit/messages.h"

namespace kesmar::test {

// The messages of the commands, as the user reads them.
inline const std::string kLoadFailed = "Загрузка нифига не удалась. Предположительно, @#рня с картинкой.";
inline const std::string kWrongWidth = "Загрузка не удалась! Ширина картинки должна быть 32 пикселя.";

// Runs `program` to its end (at most 30 s); its standard output, or nothing on failure.
inline std::optional<QByteArray> RunProgram(const QString& program, const QStringList& args,
                                            const QString& workDir = {}) {
  QProcess p;
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(program, args);
  if (!p.waitForFinished(30'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished();
    return std::nullopt;
  }
  return p.readAllStandardOutput();
}

// A picture as rows from the top, each pixel red, green, blue.
struct Picture {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgb;
  friend bool operator==(const Picture&, const Picture&) = default;
};

// The pixels of an image file as ImageMagick decodes them.
inline Picture DecodedByMagick(const std::string& path, int width, int height) {
  const auto rgb = RunProgram(ImageMagick(), {QString::fromStdString(path), QStringLiteral("rgb:-")});
  Picture p{width, height, {}};
  if (rgb && rgb->size() == qsizetype(3) * width * height) p.Rgb.assign(rgb->begin(), rgb->end());
  return p;
}

// A frame's picture, upright (its stored rows are bottom first).
inline Picture Upright(const CBitMap& frame) {
  Picture p{frame.Width(), frame.Height(), {}};
  for (int y = 0; y < frame.Height(); ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      const PixelColor c = frame.GetPixel(x, frame.Height() - 1 - y);
      p.Rgb.insert(p.Rgb.end(), {c.R, c.G, c.B});
    }
  }
  return p;
}

// The frames of a 32-wide strip picture: row i of frame k is strip row N i + k from the top.
inline std::vector<Picture> FramesOfStrip(const Picture& strip) {
  const int n = strip.Height / 32;
  std::vector<Picture> frames(n, Picture{32, 32, {}});
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < 32; ++i) {
      const auto row = strip.Rgb.begin() + std::ptrdiff_t(n * i + k) * 32 * 3;
      frames[k].Rgb.insert(frames[k].Rgb.end(), row, row + 32 * 3);
    }
  }
  return frames;
}

// While one lives, the settings go to a folder of its own instead of nowhere, so that a new
// window remembers what the one before kept.
class KeptSettings {
 public:
  KeptSettings() {
    if (folder_.isValid()) QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
  }
  ~KeptSettings() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, NoSettingsFolder()); }
  KeptSettings(const KeptSettings&) = delete;
  KeptSettings& operator=(const KeptSettings&) = delete;
  bool IsValid() const { return folder_.isValid(); }

 private:
  QTemporaryDir folder_;
};

// The real window with a scratch folder, scripted dialogs and recorded messages.
class CommandTest : public WindowTest {
 protected:
  void SetUp() override {
    // The window first: a failed check below must leave TearDown a window to close.
    WindowTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    ASSERT_FALSE(ImageMagick().isEmpty()) << "ImageMagick is needed for these tests";
  }

 public:  // for the tables of cases
  using WindowTest::Load;
  using WindowTest::w;

  // A new window in its start state, in place of the one there was.
  virtual void Restart() {
    form_.reset();
    WindowTest::SetUp();
  }

  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

  // A 24-bit bitmap of `width` x `height` made by ImageMagick, different in every pixel row.
  std::string MagickBitmap(const std::string& name, int width, int height, const std::string& type = "TrueColor") {
    const std::string path = Path(name);
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    EXPECT_TRUE(RunProgram(
        ImageMagick(), {"-size", size, "-seed", "7", "plasma:red-blue", "-alpha", "off", "-type",
                        QString::fromStdString(type), "-compress", "None", "BMP3:" + QString::fromStdString(path)}));
    return path;
  }

  // A 32 x 32 bitmap of one colour, written by our own writer.
  std::string SolidBitmap(const std::string& name, PixelColor c) {
    const std::string path = Path(name);
    EXPECT_TRUE(SaveBmpFile(path, *SolidFrame(c)));
    return path;
  }

  // A 32 x 32 bitmap of 24 bits that claims run-length packing, which no reader takes: a frame
  // file refused whichever way it is read.
  std::string PackedBitmap(const std::string& name) {
    Fixture packed;
    packed.width = packed.height = 32;
    packed.compression = 1;
    const Bytes bytes = packed.Make();
    const std::string path = Path(name);
    WriteBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    return path;
  }

  void WriteBytes(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // Runs a converter of this build on `input` in its folder; the result lies beside it.
  std::string Convert(const char* tool, const QStringList& options, const std::string& input,
                      const std::string& output) {
    QStringList args = options;
    args << QString::fromStdString(input);
    EXPECT_TRUE(RunProgram(QStringLiteral(KESMAR_BIN_DIR "/") + tool, args, dir_.path())) << tool;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(output))) << output;
    return output;
  }
  std::string SurfaceOf(const std::string& bmp) {
    return Convert("texconv.exe", {"-f", "A8R8G8B8", "-ft", "DDS"}, bmp, PathWithoutExtensionOf(bmp) + ".dds");
  }
  std::string GameFileOf(const std::string& dds) {
    return Convert("MMPS.exe", {}, dds, PathWithoutExtensionOf(dds) + ".mmp");
  }
  static std::string PathWithoutExtensionOf(const std::string& path) { return path.substr(0, path.rfind('.')); }

  // Opens `path` through Ctrl+O and the scripted open dialog.
  void OpenThroughShortcut(const std::string& path) {
    dialogs_.Choose(path);
    QTest::keyClick(w->Window(), Qt::Key_O, Qt::ControlModifier);
  }

  // The window's frames, upright.
  std::vector<Picture> WindowFrames() const {
    std::vector<Picture> frames;
    const CFrames& list = w->Cursor().Frames();
    for (std::int32_t p = 1; p <= list.Count(); ++p) frames.push_back(Upright(*list.Find(p)));
    return frames;
  }

  using WindowTest::FrameNumbers;

  void Click(TButton* button) { QTest::mouseClick(button->Widget(), Qt::LeftButton); }

  QTemporaryDir dir_;
  MessageRecorder messages_;
  ScriptedDialogs dialogs_;
};

}  // namespace kesmar::test
