// texconv.exe and MMPS.exe run as the editor runs them, checked against ImageMagick as an
// independent reader and writer of DirectDraw Surfaces.
#include <gtest/gtest.h>

#include "byte_edits.h"
#include "image_magick.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#ifdef __linux__
#include <dlfcn.h>
#include <link.h>
#include <sched.h>
#include <sys/mount.h>
#endif

#include "image/bitmap.h"
#include "image/bmp_codec.h"
#include "platform/file_io.h"
#include "surface_codec.h"

namespace kesmar {
namespace {

using Bytes = std::vector<std::uint8_t>;

const QString kTexconv = QStringLiteral(KESMAR_BIN_DIR "/texconv.exe");
const QString kMmps = QStringLiteral(KESMAR_BIN_DIR "/MMPS.exe");

struct Result {
  bool started = false;
  int exitCode = -1;  // -1 after a crash
  std::string out;
  std::string err;
};

Result RunProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  Result r;
  r.started = p.waitForStarted(30000);
  if (!r.started) return r;
  p.waitForFinished(120000);
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

using test::ImageMagick;

void Magick(const QStringList& args) {
  static const QString magick = ImageMagick();
  ASSERT_FALSE(magick.isEmpty()) << "ImageMagick is needed for these tests";
  const Result r = RunProgram(magick, args);
  ASSERT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << "\n" << r.err;
}

// ImageMagick's own decoding of the top level: R, G, B, A per pixel, rows from the top.
Bytes MagickRgba(const QString& file, const QString& scratch) {
  Magick({file + "[0]", "-depth", "8", "rgba:" + scratch});
  const auto read = ReadWholeFile(scratch.toStdString());
  EXPECT_TRUE(read);
  return read ? Bytes(read->Data.get(), read->Data.get() + read->Size) : Bytes{};
}

// R, G, B, A of a 24-bit bitmap file, rows from the top, alpha 255.
Bytes BitmapRgba(const QString& file) {
  const auto read = ReadWholeFile(file.toStdString());
  const CBitMap bitmap(read ? read->Span() : std::span<const std::uint8_t>{}, file.toStdString());
  EXPECT_TRUE(bitmap.HasPixels()) << file.toStdString();
  Bytes out;
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const PixelColor c = bitmap.GetPixel(x, y);
      out.insert(out.end(), {c.R, c.G, c.B, 255});
    }
  }
  return out;
}

// A colourful test picture with no two neighbours alike.
void WritePattern(const QString& file, int width, int height) {
  CBitMap bitmap(width, height, {});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bitmap.SetPixel(x, y,
                      {static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(x * 5 + y * 71),
                       static_cast<std::uint8_t>(x * 113 + y * 3)});
    }
  }
  ASSERT_TRUE(WriteFileAtomically(file.toStdString(), EncodeBmp(bitmap)));
}

Bytes Slurp(const QString& file) {
  const auto read = ReadWholeFile(file.toStdString());
  return read ? Bytes(read->Data.get(), read->Data.get() + read->Size) : Bytes{};
}

void Spit(const QString& file, const Bytes& bytes) { ASSERT_TRUE(WriteFileAtomically(file.toStdString(), bytes)); }

QStringList Entries(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Largest difference per channel (R, G, B, A) between two pixel blocks of one size.
std::array<int, 4> MaxDifference(const Bytes& a, const Bytes& b, bool withAlpha) {
  std::array<int, 4> d{};
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (i % 4 == 3 && !withAlpha) continue;
    d[i % 4] = std::max(d[i % 4], std::abs(a[i] - b[i]));
  }
  return d;
}

class Converters : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

struct PeerCase {
  const char* name;
  int width, height;
  const char* compression;  // dds:compression
  bool mipmaps;
  bool alpha;
  int tolerance;  // largest difference allowed per channel
  friend void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }
};

class PeerSurfaces : public Converters, public ::testing::WithParamInterface<PeerCase> {};

// ImageMagick writes the surface; texconv.exe turns it into a bitmap whose pixels must match
// ImageMagick's own reading of the same file. Alpha, dropped from the bitmap, is checked through
// the codec of d3dref9.dll directly.
//
// Block-compressed surfaces: the largest difference found (ImageMagick 6.9.11, libsquish 1.15)
// is 0 in every channel, alpha included, at every size. Decoding a block is fixed by the format
// up to the rounding of the two in-between colours and the in-between alpha values, and both
// readers evidently round them alike. The tolerance of 1 leaves room for another rounding
// choice in another ImageMagick version; a wrong block layout or channel order is off by far more.
TEST_P(PeerSurfaces, TexconvReadsWhatImageMagickWrote) {
  const PeerCase& c = GetParam();
  const QString bmp = Path("source.bmp"), dds = Path("peer.dds");
  WritePattern(bmp, c.width, c.height);
  QStringList args{bmp};
  if (c.alpha)
    args << "-alpha"
         << "set"
         << "-channel"
         << "A"
         << "-fx"
         << "(i+2*j)/(w+2*h)"
         << "+channel";
  args << "-define" << QString("dds:compression=%1").arg(c.compression);
  if (!c.mipmaps)
    args << "-define"
         << "dds:mipmaps=0";
  args << dds;
  Magick(args);
  const Bytes file = Slurp(dds);
  dds::SurfaceInfo info;
  std::string reason;
  ASSERT_TRUE(dds::ReadSurfaceHeader(file, info, reason)) << reason;
  EXPECT_EQ(info.levels > 1, c.mipmaps) << "levels " << info.levels;

  const Result r = RunProgram(kTexconv, {"-f", "R8G8B8", "-ft", "BMP", dds});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const Bytes peer = MagickRgba(dds, Path("peer.rgba"));
  const Bytes ours = BitmapRgba(Path("peer.bmp"));
  ASSERT_EQ(ours.size(), static_cast<std::size_t>(c.width) * c.height * 4);
  ASSERT_EQ(peer.size(), ours.size());
  const auto rgb = MaxDifference(peer, ours, false);
  for (int k = 0; k < 3; ++k)
    EXPECT_LE(rgb[k], c.tolerance) << "channel "
                                   << "RGB"[k];

  dds::Image image;
  ASSERT_TRUE(dds::DecodeTopLevel(file, image, reason)) << reason;
  Bytes rgba = image.bgra;
  for (std::size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  const auto all = MaxDifference(peer, rgba, true);
  for (int k = 0; k < 4; ++k)
    EXPECT_LE(all[k], c.tolerance) << "channel "
                                   << "RGBA"[k];
  RecordProperty("max_difference_rgba", std::to_string(all[0]) + "," + std::to_string(all[1]) + "," +
                                            std::to_string(all[2]) + "," + std::to_string(all[3]));
}

// ImageMagick writes mipmaps only for sides that are powers of two, hence 32 x 64 for those.
INSTANTIATE_TEST_SUITE_P(ImageMagick, PeerSurfaces,
                         ::testing::Values(PeerCase{"None32x96", 32, 96, "none", false, false, 0},
                                           PeerCase{"None3x5", 3, 5, "none", false, false, 0},
                                           PeerCase{"NoneMipmaps32x64", 32, 64, "none", true, false, 0},
                                           PeerCase{"NoneAlpha32x96", 32, 96, "none", false, true, 0},
                                           PeerCase{"NoneAlphaMipmaps32x64", 32, 64, "none", true, true, 0},
                                           PeerCase{"Dxt1_32x96", 32, 96, "dxt1", false, false, 1},
                                           PeerCase{"Dxt1_3x5", 3, 5, "dxt1", false, false, 1},
                                           PeerCase{"Dxt1Mipmaps32x64", 32, 64, "dxt1", true, false, 1},
                                           PeerCase{"Dxt5_32x96", 32, 96, "dxt5", false, true, 1},
                                           PeerCase{"Dxt5_3x5", 3, 5, "dxt5", false, true, 1},
                                           PeerCase{"Dxt5Mipmaps32x64", 32, 64, "dxt5", true, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SizeCase {
  int width, height;
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }
};

class Sizes : public Converters, public ::testing::WithParamInterface<SizeCase> {};

// The surface texconv.exe writes is read by ImageMagick with the bitmap's pixels, opaque.
TEST_P(Sizes, ImageMagickReadsWhatTexconvWrote) {
  const auto [w, h] = GetParam();
  const QString bmp = Path("strip.bmp");
  WritePattern(bmp, w, h);
  const Result r = RunProgram(kTexconv, {"-f", "A8R8G8B8", "-ft", "DDS", bmp});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(Entries(dir_.path()), QStringList({"strip.bmp", "strip.dds"}));
  EXPECT_EQ(MagickRgba(Path("strip.dds"), Path("strip.rgba")), BitmapRgba(bmp));
}

// Bitmap to surface to bitmap gives the same file; surface to game format to surface gives
// the same surface.
TEST_P(Sizes, RoundTripsKeepEveryPixel) {
  const auto [w, h] = GetParam();
  const QString bmp = Path("strip.bmp"), back = Path("back");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("back"));
  WritePattern(bmp, w, h);
  ASSERT_EQ(RunProgram(kTexconv, {"-f", "A8R8G8B8", "-ft", "DDS", bmp}).exitCode, 0);
  ASSERT_EQ(RunProgram(kTexconv, {"-f", "R8G8B8", "-ft", "BMP", "-o", back, Path("strip.dds")}).exitCode, 0);
  EXPECT_EQ(Slurp(back + "/strip.bmp"), Slurp(bmp));

  ASSERT_EQ(RunProgram(kMmps, {Path("strip.dds")}).exitCode, 0);
  const Result r = RunProgram(kMmps, {"-o", back, Path("strip.mmp")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Slurp(back + "/strip.dds"), Slurp(Path("strip.dds")));
  EXPECT_EQ(Slurp(Path("strip.mmp")).size(), 36u + 4u * w * h);
}

INSTANTIATE_TEST_SUITE_P(Odd, Sizes, ::testing::Values(SizeCase{1, 1}, SizeCase{3, 5}, SizeCase{32, 96}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// ImageMagick's block-compressed and mipmapped surfaces keep their level data through the
// game format.
TEST_F(Converters, PeerSurfacesKeepTheirLevelsThroughTheGameFormat) {
  const QString bmp = Path("source.bmp");
  WritePattern(bmp, 32, 64);
  ASSERT_TRUE(QDir(dir_.path()).mkdir("back"));
  for (const char* compression : {"none", "dxt1", "dxt5"}) {
    SCOPED_TRACE(compression);
    const QString dds = Path(QString("%1.dds").arg(compression));
    Magick({bmp, "-define", QString("dds:compression=%1").arg(compression), dds});
    ASSERT_EQ(RunProgram(kMmps, {dds}).exitCode, 0);
    const Result r = RunProgram(kMmps, {"-o", Path("back"), Path(QString("%1.mmp").arg(compression))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes original = Slurp(dds), back = Slurp(Path(QString("back/%1.dds").arg(compression)));
    ASSERT_GT(original.size(), 128u);
    EXPECT_EQ(Bytes(back.begin() + std::min<std::size_t>(128, back.size()), back.end()),
              Bytes(original.begin() + 128, original.end()));
    dds::SurfaceInfo a, b;
    std::string reason;
    ASSERT_TRUE(dds::ReadSurfaceHeader(original, a, reason));
    ASSERT_TRUE(dds::ReadSurfaceHeader(back, b, reason)) << reason;
    EXPECT_EQ(b.levels, a.levels);
    EXPECT_EQ(b.format, a.format);
  }
}

Bytes ArgbSurface(int w, int h, std::size_t dataBytes) {
  dds::Image image;
  image.width = static_cast<std::uint32_t>(w);
  image.height = static_cast<std::uint32_t>(h);
  image.bgra.assign(static_cast<std::size_t>(w) * h * 4, 0x80);
  Bytes file = dds::EncodeArgbSurface(image);
  file.resize(128 + dataBytes);
  return file;
}

using test::Cut;
using test::WithByte;

// A8B8G8R8: red and blue masks swapped, which the game format has no tag for.
Bytes AbgrSurface() {
  Bytes b = ArgbSurface(1, 1, 4);
  b[92] = 0xff;
  b[94] = 0;
  b[100] = 0;
  b[102] = 0xff;
  return b;
}

struct BadInput {
  const char* name;
  bool mmps;           // else texconv.exe
  const char* target;  // texconv's -ft
  const char* file;
  Bytes content;  // none: the file does not exist
  const char* reason;
  friend void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }
};

Bytes BitmapBytes(int w, int h) {
  const CBitMap bitmap(w, h, {1, 2, 3});
  return EncodeBmp(bitmap);
}

Bytes ContainerBytes() {
  Bytes c;
  c.insert(c.end(),
           {'M', 'M', 'P', 0, 36, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'A', 'R', 'G', 'B', 4, 0, 0, 0});
  c.resize(36);
  c.insert(c.end(), {1, 2, 3, 4});
  return c;
}

class BadInputs : public Converters, public ::testing::WithParamInterface<BadInput> {};

// One line on standard error naming the file and the reason, exit code 1, and nothing left
// in the folder but the input.
TEST_P(BadInputs, GiveOneLineAndNoOutput) {
  const BadInput& c = GetParam();
  const QString input = Path(c.file);
  if (!c.content.empty()) Spit(input, c.content);
  const QStringList before = Entries(dir_.path());
  const Result r = c.mmps ? RunProgram(kMmps, {input}) : RunProgram(kTexconv, {"-ft", c.target, input});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find(input.toStdString()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  EXPECT_EQ(Entries(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInputs,
    ::testing::Values(
        BadInput{"SurfaceMissing", false, "BMP", "absent.dds", {}, "не найден"},
        BadInput{"SurfaceSignature", false, "BMP", "wrong.dds", BitmapBytes(2, 2), "нет подписи"},
        BadInput{"SurfaceTruncated", false, "BMP", "short.dds", ArgbSurface(4, 4, 63), "обрезан"},
        BadInput{"SurfaceCube", false, "BMP", "cube.dds", WithByte(ArgbSurface(4, 4, 64), 113, 0xfe), "кубические"},
        BadInput{"SurfaceTooWide", false, "BMP", "wide.dds", WithByte(ArgbSurface(4, 4, 64), 18, 1), "16384"},
        BadInput{"BitmapIsASurface", false, "DDS", "strip.bmp", ArgbSurface(2, 2, 16), "не является точечным"},
        BadInput{"Bitmap32Bit", false, "DDS", "deep.bmp", WithByte(BitmapBytes(2, 2), 28, 32), "24-битным"},
        BadInput{"BitmapTruncated", false, "DDS", "short.bmp", Cut(BitmapBytes(4, 4), 60), "обрезан"},
        BadInput{"BitmapMissing", false, "DDS", "absent.bmp", {}, "не найден"},
        BadInput{"GameMissing", true, "", "absent.mmp", {}, "не найден"},
        BadInput{"GameUnknownContent", true, "", "text.mmp", {'h', 'e', 'l', 'l', 'o'}, "не текстура игры"},
        BadInput{"GameSizeField", true, "", "size.mmp", WithByte(ContainerBytes(), 24, 8), "не согласуется"},
        BadInput{"GameTruncated", true, "", "short.mmp", Cut(ContainerBytes(), 39), "обрезан"},
        BadInput{"GameSurfaceWithoutTag", true, "", "abgr.dds", AbgrSurface(), "не помещается"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef __linux__
// d3dref9.dll loads libsquish at the first compressed surface: without it such a surface is
// refused with the reason and nothing written, and an uncompressed one still converts. The
// library is hidden by an empty file bound over it in a mount namespace of this test alone.
TEST_F(Converters, WithoutLibsquishACompressedSurfaceIsRefusedWithTheReason) {
  void* squish = dlopen("libsquish.so.0", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(squish, nullptr) << dlerror();
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(squish, RTLD_DI_LINKMAP, &map), 0);
  const std::string library = map->l_name;
  ASSERT_TRUE(unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              mount("/dev/null", library.c_str(), nullptr, MS_BIND, nullptr) == 0)
      << "hiding " << library << " needs a mount namespace of its own (root, as in CI)";
  dds::SurfaceFormat dxt1;
  dxt1.compression = dds::Compression::Dxt1;
  Spit(Path("dxt.dds"), dds::EncodeSurface(dxt1, 8, 8, 1, Bytes(32, 0x55)));
  Spit(Path("argb.dds"), ArgbSurface(4, 4, 64));
  const Result refused = RunProgram(kTexconv, {"-ft", "BMP", Path("dxt.dds")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("не загружена библиотека libsquish.so.0"), std::string::npos) << refused.err;
  EXPECT_FALSE(QFile::exists(Path("dxt.bmp")));
  const Result converted = RunProgram(kTexconv, {"-ft", "BMP", Path("argb.dds")});
  EXPECT_EQ(converted.exitCode, 0) << converted.err;
  EXPECT_TRUE(QFile::exists(Path("argb.bmp")));
  umount2(library.c_str(), MNT_DETACH);
}
#endif

struct UsageCase {
  const char* name;
  bool mmps;
  QStringList args;
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class Usage : public Converters, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(Usage, ErrorsShowTheUsageAndExitOne) {
  const UsageCase& c = GetParam();
  const Result r = RunProgram(c.mmps ? kMmps : kTexconv, c.args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Использование"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Usage,
    ::testing::Values(UsageCase{"TexconvNothing", false, {}},
                      UsageCase{"TexconvNoFile", false, {"-f", "R8G8B8", "-ft", "BMP"}},
                      UsageCase{"TexconvUnknownOption", false, {"-q", "x.dds"}},
                      UsageCase{"TexconvUnknownType", false, {"-ft", "PNG", "x.dds"}},
                      UsageCase{"TexconvUnknownFormat", false, {"-f", "R16G16", "x.dds"}},
                      UsageCase{"TexconvFormatAgainstType", false, {"-f", "R8G8B8", "-ft", "DDS", "x.bmp"}},
                      UsageCase{"TexconvMissingValue", false, {"x.dds", "-f"}}, UsageCase{"MmpsNothing", true, {}},
                      UsageCase{"MmpsUnknownOption", true, {"-f", "x.dds"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Converters, HelpGoesToStandardOutputWithExitZero) {
  for (const QString& program : {kTexconv, kMmps}) {
    for (const char* option : {"-h", "--help", "-H"}) {
      const Result r = RunProgram(program, {option});
      EXPECT_EQ(r.exitCode, 0) << option;
      EXPECT_NE(r.out.find("Использование"), std::string::npos) << option;
      EXPECT_EQ(r.err, "") << option;
    }
  }
}

// Options and their values in any case, and the other names of the two formats.
TEST_F(Converters, OptionSpellingsAreCaseInsensitive) {
  struct Case {
    QStringList options;
    const char* input;
    const char* output;
  };
  WritePattern(Path("a.bmp"), 3, 5);
  ASSERT_EQ(RunProgram(kTexconv, {"-ft", "DDS", Path("a.bmp")}).exitCode, 0);
  const Case cases[] = {
      {{"-F", "r8g8b8", "-FT", "Bmp", "-Y", "-NoLogo"}, "a.dds", "a.bmp"},
      {{"-f", "RGB24", "-o", Path("out")}, "a.dds", "out/a.bmp"},
      {{"-f", "bgra", "-ft", "dds", "-O", Path("out")}, "a.bmp", "out/a.dds"},
      {{"-f", "b8g8r8a8_unorm", "-Ft", "DDS", "-y", "-O", Path("out")}, "a.bmp", "out/a.dds"},
      {{"-NOLOGO", "-F", "A8R8G8B8", "-o", Path("out"), "-y"}, "a.bmp", "out/a.dds"},
  };
  ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    QFile::remove(Path("out/a.bmp"));
    const QString output = Path(c.output);
    QStringList args = c.options;
    args << Path(c.input);
    const Result r = RunProgram(kTexconv, args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(QFile::exists(output));
  }
  const Result mmps = RunProgram(kMmps, {"-Y", "-O", Path("out"), "-V", Path("a.dds")});
  EXPECT_EQ(mmps.exitCode, 0) << mmps.err;
  EXPECT_NE(mmps.out.find("a.mmp"), std::string::npos) << "-v names what was written";
  EXPECT_TRUE(QFile::exists(Path("out/a.mmp")));
}

// Without -y an existing output stays as it was and the run fails; with -y it is replaced.
TEST_F(Converters, ExistingOutputNeedsY) {
  WritePattern(Path("a.bmp"), 3, 5);
  ASSERT_EQ(RunProgram(kTexconv, {"-ft", "DDS", Path("a.bmp")}).exitCode, 0);
  struct Case {
    QString program;
    QStringList args;
    QString output;
    std::string signature;
  };
  const Case cases[] = {{kTexconv, {"-ft", "BMP", Path("a.dds")}, Path("a.bmp"), "BM"},
                        {kTexconv, {"-ft", "DDS", Path("a.bmp")}, Path("a.dds"), "DD"},
                        {kMmps, {Path("a.dds")}, Path("a.mmp"), "MM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.toStdString());
    Spit(c.output, {'o', 'l', 'd'});
    const Result refused = RunProgram(c.program, c.args);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(c.output.toStdString()), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("-y"), std::string::npos) << refused.err;
    EXPECT_EQ(Slurp(c.output), Bytes({'o', 'l', 'd'}));
    QStringList withY = c.args;
    withY.prepend("-y");
    EXPECT_EQ(RunProgram(c.program, withY).exitCode, 0);
    const Bytes replaced = Slurp(c.output);
    ASSERT_GE(replaced.size(), 4u);
    EXPECT_EQ(std::string(replaced.begin(), replaced.begin() + 2), c.signature);
  }
  EXPECT_EQ(Entries(dir_.path()), QStringList({"a.bmp", "a.dds", "a.mmp"}));
}

TEST_F(Converters, MissingOutputFolderIsAnError) {
  WritePattern(Path("a.bmp"), 1, 1);
  const Result r = RunProgram(kTexconv, {"-ft", "DDS", "-o", Path("nowhere"), Path("a.bmp")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
  EXPECT_EQ(Entries(dir_.path()), QStringList({"a.bmp"}));
}

// One bad file among several fails the run but does not stop the others.
TEST_F(Converters, EveryInputIsTriedInTurn) {
  WritePattern(Path("a.bmp"), 2, 2);
  WritePattern(Path("c.bmp"), 2, 2);
  const Result r = RunProgram(kTexconv, {"-ft", "DDS", Path("a.bmp"), Path("b.bmp"), Path("c.bmp")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("b.bmp"), std::string::npos);
  EXPECT_EQ(Entries(dir_.path()), QStringList({"a.bmp", "a.dds", "c.bmp", "c.dds"}));
}

// texconv.exe finds d3dref9.dll only in its own folder: alone, it cannot start.
TEST_F(Converters, TexconvNeedsD3dref9Beside) {
  const QString alone = Path("texconv.exe");
  ASSERT_TRUE(QFile::copy(kTexconv, alone));
  WritePattern(Path("a.bmp"), 2, 2);
  const Result without = RunProgram(alone, {"-ft", "DDS", Path("a.bmp")});
  EXPECT_TRUE(!without.started || without.exitCode != 0);
  EXPECT_FALSE(QFile::exists(Path("a.dds")));

  ASSERT_TRUE(QFile::copy(QStringLiteral(KESMAR_BIN_DIR "/d3dref9.dll"), Path("d3dref9.dll")));
  const Result with = RunProgram(alone, {"-ft", "DDS", Path("a.bmp")});
  EXPECT_EQ(with.exitCode, 0) << with.err;
  EXPECT_TRUE(QFile::exists(Path("a.dds")));
}

}  // namespace
}  // namespace kesmar
