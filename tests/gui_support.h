// Shared by the tests that need the application object: a main() that makes it (offscreen
// unless a platform is set), and helpers to build frames.
#pragma once

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "image/bitmap.h"
#include "toolkit/application.h"

namespace kesmar::test {

// Where the tests' user settings go: nowhere, a folder inside the test program's own file, so
// that no test reads or changes the real ones and a window one test moved never moves the next.
inline QString NoSettingsFolder() { return QCoreApplication::applicationFilePath() + "/settings"; }

// A 32 x 32 frame of one colour.
inline std::unique_ptr<CBitMap> SolidFrame(PixelColor c) { return std::make_unique<CBitMap>(32, 32, c); }

// A colour that tells frame `number` apart from every other frame, white and red.
inline PixelColor FrameColour(int number) {
  return PixelColor{static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>((number >> 8) & 0xFF), 100};
}

// Where the style draws `part` of the slider (its handle, its groove), for pressing on it.
inline QRect SliderPart(const QSlider& slider, QStyle::SubControl part) {
  QStyleOptionSlider opt;
  opt.initFrom(&slider);
  opt.orientation = slider.orientation();
  opt.minimum = slider.minimum();
  opt.maximum = slider.maximum();
  opt.sliderPosition = opt.sliderValue = slider.value();
  opt.tickPosition = slider.tickPosition();
  opt.subControls = QStyle::SC_All;
  return slider.style()->subControlRect(QStyle::CC_Slider, &opt, part, &slider);
}

// Centre of the slider's handle where the style draws it, for pressing and dragging it.
inline QPoint SliderHandleCentre(const QSlider& slider) { return SliderPart(slider, QStyle::SC_SliderHandle).center(); }

// The numbers from `from` to `to`, in order.
inline std::vector<int> Numbers(int from, int to) {
  std::vector<int> numbers;
  for (int i = from; i <= to; ++i) numbers.push_back(i);
  return numbers;
}

// What `widget` shows in its window's own buffer (what goes to the screen), in device pixels.
// Read from the buffer itself: the offscreen platform's grab covers only the window's size in
// device-independent pixels.
inline QImage OnScreen(QWidget* widget) {
  QPaintDevice* device = widget->window()->backingStore()->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return {};
  const QImage whole = static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
  const qreal ratio = widget->devicePixelRatioF();
  const QPoint at = widget->mapTo(widget->window(), QPoint()) * ratio;
  QImage part = whole.copy(QRect(at, widget->size() * ratio));
  part.setDevicePixelRatio(ratio);
  return part;
}

}  // namespace kesmar::test

// A colour in a failed assertion, as #rrggbb.
inline void PrintTo(const QColor& colour, std::ostream* os) { *os << colour.name().toStdString(); }

int main(int argc, char** argv) {
  // Test discovery runs the program outside ctest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  kesmar::TApplication app(argc, argv);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, kesmar::test::NoSettingsFolder());
  // Qt's own (the file and colour dialogs' QtProject.conf) go nowhere too.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, kesmar::test::NoSettingsFolder());
  app.SetTitle("Kesmar");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#ifdef KESMAR_WITH_EDITOR
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <string>

#include "editor/kesmar.h"
#include "toolkit/messages.h"

namespace kesmar::test {

// Drags `files` from a file manager and drops them at `at` on `target`; false when refused.
inline bool DropFiles(QWidget* target, QPointF at, const std::vector<std::string>& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
  data.setUrls(urls);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// The real main window, shown and active, made and destroyed as the application does.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = CreateForm<TKesmar>();
    w = form_.get();
    form_->Show();
    form_->Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_->Window()));
  }
  void TearDown() override { form_.reset(); }

  // Replaces the frames with `count` frames of FrameColour(1..count) as Open does (the name
  // stays), then moves to `position`.
  void Load(int count, int position) {
    std::vector<std::unique_ptr<CBitMap>> frames;
    for (int i = 1; i <= count; ++i) frames.push_back(SolidFrame(FrameColour(i)));
    LoadFrames(std::move(frames), position);
  }
  // Gives the cursor `name` as typed, then takes that state as saved (nothing to ask about).
  void NameAsSaved(const std::string& name) {
    w->CurName->SetText(name);
    w->Cursor().MarkSaved();
  }
  // The number FrameColour gave each frame, in order (-1 for a frame of another colour).
  std::vector<int> FrameNumbers() const {
    std::vector<int> numbers;
    const CFrames& list = w->Cursor().Frames();
    for (std::int32_t p = 1; p <= list.Count(); ++p) {
      const PixelColor c = list.Find(p)->GetPixel(0, 0);
      numbers.push_back(c.B == 100 && FrameColour(c.R | (c.G << 8)) == c ? c.R | (c.G << 8) : -1);
    }
    return numbers;
  }
  void LoadFrames(std::vector<std::unique_ptr<CBitMap>> images, int position) {
    CFrames frames;
    frames.Append(std::move(images));
    w->Cursor().Load(std::move(frames), w->Cursor().Name());
    w->Track->SetPosition(position);
    w->RefreshBand();
  }

  TKesmar* w = nullptr;
  // No question ever waits for a person; one that no test scripted is cancelled.
  ScriptedQuestions questions_;
  FormPtr<TKesmar> form_;
};

}  // namespace kesmar::test
#endif
