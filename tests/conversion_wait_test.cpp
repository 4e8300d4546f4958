// The window while a converter runs: busy cursor, no input, repainting, and after a second
// a modal progress window whose Cancel ends the converter as if it had delivered nothing.
#include "command_support.h"
#include "fake_converter.h"
#include "process_support.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "toolkit/busy_wait.h"

namespace kesmar {
namespace {

using test::CommandTest;

QProgressDialog* ProgressWindow() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* p = qobject_cast<QProgressDialog*>(top); p != nullptr && p->isVisible()) return p;
  }
  return nullptr;
}

// What a watcher saw while the command ran; it looks every 20 ms, whenever the window pumps.
struct Seen {
  bool busyCursor = false;
  qint64 progressAfter = -1;  // ms from the command's start, -1 if it never showed
  QString progressText;
  bool progressModal = false;
};

class ConversionWaitTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    tools_ = Path("tools") + "/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tools_)));
    WriteBytes(tools_ + "d3dref9.dll", "stand-in");
    // Never ends by itself; tells us who it is, so we can see that it was ended.
    test::FakeOrders hang;
    hang.Mode = "hang";
    hang.Pids = Path("pid");
    test::InstallFake(tools_ + "texconv.exe", hang);
  }

  // Runs `command` with a watcher that tries the user's input early on and presses Cancel as
  // soon as the progress window is there.
  Seen RunAndCancel(const std::function<void()>& command) {
    Seen seen;
    QElapsedTimer clock;
    bool triedInput = false;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::WaitCursor) {
        seen.busyCursor = true;
      }
      if (!triedInput && seen.busyCursor) {
        triedInput = true;
        Click(w->btnDel);
        QTest::keyClick(w->Window(), Qt::Key_N, Qt::ControlModifier);
        w->Window()->close();
      }
      if (QProgressDialog* progress = ProgressWindow(); progress != nullptr && seen.progressAfter < 0) {
        seen.progressAfter = clock.elapsed();
        seen.progressText = progress->labelText();
        seen.progressModal = progress->isModal();
        auto* cancel = progress->findChild<QPushButton*>();
        if (cancel != nullptr) QTest::mouseClick(cancel, Qt::LeftButton);
      }
    });
    watcher.start();
    clock.start();
    command();
    watcher.stop();
    return seen;
  }

  bool ConverterStillRuns() const {
    QFile f(QString::fromStdString(Path("pid")));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray pid = f.readAll().trimmed();
    return !pid.isEmpty() && !test::ProcessGone(pid.toStdString());
  }

  std::string tools_;
};

TEST_F(ConversionWaitTest, CancelEndsTheConverterAsIfItDeliveredNothing) {
  struct Case {
    const char* name;
    std::function<void(ConversionWaitTest&)> command;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"open a surface",
       [](ConversionWaitTest& t) {
         const std::string dds = t.Path("cursor.dds");
         t.WriteBytes(dds, "DDS the converter never gets to read this");
         t.OpenThroughShortcut(dds);
       },
       {test::kLoadFailed}},
      {"save as a surface",
       [](ConversionWaitTest& t) {
         t.dialogs_.Choose(t.Path("saved.dds"));
         QTest::keyClick(t.w->Window(), Qt::Key_S, Qt::ControlModifier);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    w->SetExeDir(tools_);
    Load(3, 2);
    messages_.Clear();
    QElapsedTimer total;
    total.start();
    const Seen seen = RunAndCancel([&] { c.command(*this); });

    EXPECT_TRUE(seen.busyCursor);
    EXPECT_GE(seen.progressAfter, 1000);
    EXPECT_LT(total.elapsed(), 30'000) << "Cancel did not end the wait";
    EXPECT_TRUE(seen.progressModal);
    EXPECT_EQ(seen.progressText.toStdString(), kBusyText);
    EXPECT_EQ(messages_.Messages(), c.messages);
    // The input tried during the wait did nothing: no delete, no New, no close.
    EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(w->Track->Position(), 2);
    EXPECT_TRUE(w->Window()->isVisible());
    EXPECT_FALSE(ConverterStillRuns());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("saved.dds"))));
    // The keyboard is the window's again, without a click: its shortcuts work.
    EXPECT_TRUE(w->Window()->isActiveWindow());
    const std::size_t asked = dialogs_.Requests().size();
    dialogs_.Cancel();
    QTest::keyClick(w->Window(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs_.Requests().size(), asked + 1) << "Ctrl+O opened no dialog";
    EXPECT_EQ(dialogs_.Pending(), 0u);
    // Input is taken again afterwards.
    Click(w->btnDel);
    EXPECT_EQ(FrameNumbers(), (std::vector<int>{1, 3}));
  }
}

// The real converters are done long before a second: no progress window, the cursor back.
TEST_F(ConversionWaitTest, ShortConversionShowsNoProgressWindow) {
  const std::string dds = SurfaceOf(MagickBitmap("quick.bmp", 32, 64));
  w->SetExeDir(KESMAR_BIN_DIR "/");
  const Seen seen = RunAndCancel([&] { OpenThroughShortcut(dds); });
  EXPECT_EQ(seen.progressAfter, -1);
  EXPECT_EQ(w->Cursor().Frames().Count(), 2);
  EXPECT_TRUE(messages_.Messages().empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace kesmar
