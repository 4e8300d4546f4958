// The toolkit's own behaviour: what the editor relies on beyond plain Qt.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QSlider>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui_support.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/tool_form.h"

namespace kesmar {
namespace {

// A form with one of everything, made like the editor's window.
class Sample : public TForm {
 public:
  Sample() : TForm("Sample") {
    SetClientSize(200, 100);
    Track = Add<TTrackBar>("Track");
    Track->SetBounds(0, 0, 200, 25);
    Image = Add<TImage>("Image");
    Image->SetBounds(0, 30, 40, 20);
    Button = Add<TButton>("Button");
    Button->SetBounds(0, 60, 80, 25);
    Label = Add<TLabel>("Label");
    Label->SetBounds(100, 60, 10, 10);
  }
  TTrackBar* Track;
  TImage* Image;
  TButton* Button;
  TLabel* Label;
};

class ToolkitTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = CreateForm<Sample>();
    sample_ = form_.get();
    form_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->Window()));
  }
  Sample* sample_ = nullptr;
  FormPtr<Sample> form_;
};

// A tool window is placed before it first shows and never again: where its kept place says, else
// beside the owner, and then clear of another tool window it would cover.
TEST_F(ToolkitTest, AToolWindowIsPlacedTheFirstTimeOnlyAndClearOfAnother) {
  sample_->SetPosition(0, 40);
  TToolForm kept(*sample_, "Kept"), first(*sample_, "First"), second(*sample_, "Second");
  kept.PlaceFirstTime({30, 50, 120, 90}, 100, 80);
  EXPECT_EQ(kept.Placement(), (TPlacement{30, 50, 120, 90}));
  kept.PlaceFirstTime({300, 300, 50, 50}, 100, 80);
  EXPECT_EQ(kept.Placement(), (TPlacement{30, 50, 120, 90}));

  first.PlaceFirstTime({}, 100, 80);
  const TPlacement beside = first.Placement();
  EXPECT_GT(beside.Left, 0);
  EXPECT_EQ(beside.Width, 100);
  second.PlaceFirstTime({}, 100, 80, &beside);
  const TPlacement clear = second.Placement();
  EXPECT_EQ(clear.Left, beside.Left + beside.Width + 16);
  EXPECT_EQ(clear.Top, beside.Top);
  // One that covers nothing stays beside the owner.
  TToolForm third(*sample_, "Third");
  const TPlacement far{2000, 2000, 10, 10};
  third.PlaceFirstTime({}, 100, 80, &far);
  EXPECT_EQ(third.Placement(), beside);
}

// The slider mirrors the rules, also where Qt's own slider would move the other bound.
TEST_F(ToolkitTest, TrackBarFiresOnRealChangesOnlyAndSliderMirrors) {
  TTrackBar& t = *sample_->Track;
  std::vector<std::int32_t> seen;
  t.OnChange = [&](TComponent* sender) {
    EXPECT_EQ(sender, &t);
    seen.push_back(t.Position());  // synchronous: the new value is already stored
  };
  auto* slider = static_cast<QSlider*>(t.Widget());
  const struct {
    const char* step;
    std::function<void()> run;
    std::int32_t min, max, pos;
  } steps[] = {
      {"max 20", [&] { t.SetMax(20); }, 0, 10 + 10, 0},
      {"position 7", [&] { t.SetPosition(7); }, 0, 20, 7},
      {"position 7 again", [&] { t.SetPosition(7); }, 0, 20, 7},
      {"min above max", [&] { t.SetMin(30); }, 0, 20, 7},
      {"max below min",
       [&] {
         t.SetMin(5);
         t.SetMax(3);
       },
       5, 20, 7},
      {"max pulls position", [&] { t.SetMax(6); }, 5, 6, 6},
      {"position clamps", [&] { t.SetPosition(100); }, 5, 6, 6},
  };
  for (const auto& s : steps) {
    s.run();
    EXPECT_EQ(t.Min(), s.min) << s.step;
    EXPECT_EQ(t.Max(), s.max) << s.step;
    EXPECT_EQ(t.Position(), s.pos) << s.step;
    EXPECT_EQ(slider->minimum(), s.min) << s.step;
    EXPECT_EQ(slider->maximum(), s.max) << s.step;
    EXPECT_EQ(slider->value(), s.pos) << s.step;
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{7, 6}));
}

// Ticks every Frequency steps while they stay 4 pixels apart; sparser (a multiple of it) beyond.
TEST_F(ToolkitTest, TrackBarTicksStayFourPixelsApart) {
  TTrackBar& t = *sample_->Track;
  auto* slider = static_cast<QSlider*>(t.Widget());
  const int span = slider->width() - 20;  // generous room for the handle
  const struct {
    std::int32_t max;
    int frequency;
  } cases[] = {{10, 1}, {10, 3}, {30, 1}, {1000, 1}, {10'000, 1}, {10'000, 7}, {INT32_MAX, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.max << " by " << c.frequency);
    t.SetMin(0);
    t.SetMax(c.max);
    t.SetFrequency(c.frequency);
    const std::int64_t interval = t.TickInterval();
    EXPECT_EQ(interval % c.frequency, 0);
    EXPECT_EQ(slider->tickInterval(), interval);
    EXPECT_LE(std::int64_t{c.max} / interval * 4, slider->width());
    if (std::int64_t{c.max} * 4 <= span) {
      EXPECT_EQ(interval, c.frequency);
    }
  }
  // Following a range places them again.
  t.SetFrequency(7);
  t.SetMax(10'000);
  EXPECT_GT(t.TickInterval(), 7);
  TrackRange small;
  small.SetMax(10);
  t.Follow(small);
  EXPECT_EQ(t.TickInterval(), 7);
  t.SetFrequency(1);
  EXPECT_EQ(t.TickInterval(), 1);
}

TEST_F(ToolkitTest, TrackBarFollowsKeysAndDragsStepByStep) {
  TTrackBar& t = *sample_->Track;
  t.SetMax(10);
  std::vector<std::int32_t> seen;
  t.OnChange = [&](TComponent*) { seen.push_back(t.Position()); };
  auto* slider = static_cast<QSlider*>(t.Widget());
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Right);
  QTest::keyClick(slider, Qt::Key_Right);
  QTest::keyClick(slider, Qt::Key_Left);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 1}));

  seen.clear();
  const QPoint handle = test::SliderHandleCentre(*slider);
  QTest::mousePress(slider, Qt::LeftButton, {}, handle);
  for (int x = handle.x(); x <= slider->width(); x += 4) QTest::mouseMove(slider, QPoint(x, handle.y()));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width(), handle.y()));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 10);
  // Every value on the way was reported while the button was still down.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], std::int32_t(i) + 2);
}

TEST_F(ToolkitTest, ImagePaintsColoursAsRedPlus256GreenPlus65536Blue) {
  TImage& image = *sample_->Image;
  EXPECT_FALSE(image.HasSurface());
  image.SetPixel(3, 4, QColor(1, 2, 3));
  ASSERT_TRUE(image.HasSurface());
  EXPECT_EQ(image.SurfaceWidth(), 40);
  EXPECT_EQ(image.SurfaceHeight(), 20);
  EXPECT_EQ(image.Pixel(3, 4), QColor(1, 2, 3));
  EXPECT_EQ(image.ScanLine(4)[3], qRgb(1, 2, 3));
  image.FillRect(QRect(-5, 18, 7, 22), Qt::red);  // clipped to columns 0..1, rows 18..19
  EXPECT_EQ(image.Pixel(0, 18), QColor(Qt::red));
  EXPECT_EQ(image.Pixel(1, 19), QColor(Qt::red));
  EXPECT_EQ(image.Pixel(2, 19), QColor(Qt::white));
  EXPECT_EQ(image.Pixel(1, 17), QColor(Qt::white));
  EXPECT_EQ(image.Pixel(-1, 0), QColor(Qt::white));  // off the surface
  image.SetPixel(40, 0, Qt::red);                    // off the surface: nothing
  image.Repaint();
  const QImage shown = image.Widget()->grab().toImage();
  EXPECT_EQ(shown.pixel(3, 4), qRgb(1, 2, 3));
  EXPECT_EQ(shown.pixel(0, 19), qRgb(255, 0, 0));
}

TEST_F(ToolkitTest, ImageMouseDownGivesButtonShiftAndPosition) {
  struct Click {
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    QPoint at;
  };
  const Click clicks[] = {
      {Qt::LeftButton, {}, {0, 3}},  // QTest reads (0, 0) as "the centre"
      {Qt::RightButton, Qt::ShiftModifier, {39, 19}},
      {Qt::MiddleButton, Qt::ControlModifier | Qt::AltModifier, {17, 5}},
  };
  for (const Click& c : clicks) {
    int calls = 0;
    sample_->Image->OnMouseDown = [&](TComponent* sender, Qt::MouseButton b, Qt::MouseButtons held,
                                      Qt::KeyboardModifiers mods, QPoint at) {
      ++calls;
      EXPECT_EQ(sender, sample_->Image);
      EXPECT_EQ(b, c.button);
      EXPECT_EQ(held, Qt::MouseButtons(c.button));
      EXPECT_EQ(mods, c.mods);
      EXPECT_EQ(at, c.at);
    };
    QTest::mouseClick(sample_->Image->Widget(), c.button, c.mods, c.at);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(ToolkitTest, LabelBreaksLinesAndFitsItsText) {
  TLabel& label = *sample_->Label;
  label.SetCaption("Текущий кадр: 10000\nВсего кадров: 10000");
  auto* q = static_cast<QLabel*>(label.Widget());
  EXPECT_EQ(q->text(), QString::fromUtf8("Текущий кадр: 10000\nВсего кадров: 10000"));
  const QFontMetrics fm(q->font());
  EXPECT_GE(label.Width(), fm.horizontalAdvance(QString::fromUtf8("Текущий кадр: 10000")));
  EXPECT_GE(label.Height(), 2 * fm.height());
  EXPECT_EQ(label.Caption(), "Текущий кадр: 10000\nВсего кадров: 10000");
}

// An exception out of a handler is shown and the loop goes on.
TEST_F(ToolkitTest, ExceptionFromHandlerIsShownAndEventsGoOn) {
  std::vector<std::string> shown;
  auto saved = Application->OnException;
  Application->OnException = [&](const std::string& m) { shown.push_back(m); };
  int clicks = 0;
  sample_->Button->OnClick = [&](TComponent*) {
    if (++clicks == 1) throw std::runtime_error("Ошибка в обработчике");
  };
  QTest::mouseClick(sample_->Button->Widget(), Qt::LeftButton);
  QTest::mouseClick(sample_->Button->Widget(), Qt::LeftButton);
  Application->OnException = saved;
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"Ошибка в обработчике"}));
}

std::vector<std::string> g_log;

struct Probe : TForm {
  Probe() : TForm("Probe") {
    OnCreate = [this](TComponent*) { g_log.push_back(ready ? "create after ctor" : "create too early"); };
    OnDestroy = [this](TComponent*) { g_log.push_back(ready ? "destroy before dtor" : "destroy too late"); };
  }
  ~Probe() override {
    ready = false;
    g_log.push_back("dtor");
  }
  bool ready = false;
};
// Its constructor body is the very last step of construction.
struct DerivedProbe : Probe {
  DerivedProbe() { ready = true; }
};

// Work put off until the window is on screen runs once, from the loop, after a paint: never
// before the window shows, in the order given, and in the next turn when it has already painted.
// A caption's mnemonic mark is not shown; a path or label with '&' put in a caption shows as it is.
TEST(MenuCaptions, MnemonicMarksAreTakenOutAndEscapedTextShowsAsItIs) {
  const struct {
    std::string text, shown;
  } cases[] = {{"&Файл", "Файл"}, {"Сохранить &как…", "Сохранить как…"}, {"a&&b", "a&b"}, {"end&", "end&"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(WithoutMnemonic(c.text), c.shown) << c.text;
  for (const std::string plain : {"/tmp/a&b/c&&d.bmp", "&", "no marks"}) {
    EXPECT_EQ(WithoutMnemonic(EscapeMnemonic(plain)), plain);
    EXPECT_TRUE(QKeySequence::mnemonic(QString::fromStdString("&1 " + EscapeMnemonic(plain))) ==
                QKeySequence(Qt::ALT | Qt::Key_1));
  }
}

TEST(FormPaint, AfterFirstPaintRunsOnceFromTheLoopAfterThePaint) {
  FormPtr<Sample> form = CreateForm<Sample>();
  std::vector<std::string> order;
  form->AfterFirstPaint([&] { order.push_back("first"); });
  form->AfterFirstPaint([&] { order.push_back("second"); });
  QCoreApplication::processEvents();
  EXPECT_TRUE(order.empty()) << "ran before the window showed";
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Window()));
  QTRY_COMPARE(order.size(), 2u);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  form->Window()->repaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(order.size(), 2u) << "ran again at a later paint";
  form->AfterFirstPaint([&] { order.push_back("late"); });
  EXPECT_EQ(order.size(), 2u);
  QTRY_COMPARE(order.size(), 3u);
  EXPECT_EQ(order.back(), "late");
}

TEST(ToolkitEvents, CreateRunsAfterConstructionAndDestroyBeforeDestruction) {
  g_log.clear();
  { FormPtr<DerivedProbe> form = CreateForm<DerivedProbe>(); }
  EXPECT_EQ(g_log, (std::vector<std::string>{"create after ctor", "destroy before dtor", "dtor"}));
}

TEST(FileDialogs, FiltersBecomeQtNameFilters) {
  const struct {
    std::string filter;
    std::vector<std::string> want;
  } cases[] = {
      {"Формат текстур Тарвен (*.mmp)|*.mmp|Direct Draw Surface (*.dds)|*.dds",
       {"Формат текстур Тарвен (*.mmp)", "Direct Draw Surface (*.dds)"}},
      {"Битмапы 32x32 - 20 штук|*.bmp", {"Битмапы 32x32 - 20 штук (*.bmp)"}},
      {"Картинки|*.bmp;*.dds", {"Картинки (*.bmp *.dds)"}},
      {"Рисунок (*.bmp;*.png)|*.bmp;*.png|Все файлы (*)|*", {"Рисунок (*.bmp *.png)", "Все файлы (*)"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NameFiltersOf(c.filter), c.want) << c.filter;
}

TEST(FileDialogs, ScriptedAnswersAreTakenInOrderAndRequestsRecorded) {
  TOpenDialog dialog(nullptr, "OpenFrame");
  dialog.Options = ofAllowMultiSelect;
  dialog.Filter = "Битмап|*.bmp";
  dialog.FileName = "start.bmp";
  ScriptedDialogs script;
  script.ChooseMany({"/x/a.bmp", "/x/b.bmp"});
  script.Cancel();
  script.Choose("/x/c.bmp");

  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Files, (std::vector<std::string>{"/x/a.bmp", "/x/b.bmp"}));
  EXPECT_EQ(dialog.FileName, "/x/a.bmp");

  EXPECT_FALSE(dialog.Execute());  // cancel keeps what the last run chose
  EXPECT_EQ(dialog.FileName, "/x/a.bmp");

  dialog.Options = 0;  // single selection takes only the first name
  script.ChooseMany({"/x/d.bmp", "/x/e.bmp"});
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Files, (std::vector<std::string>{"/x/c.bmp"}));

  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Files, (std::vector<std::string>{"/x/d.bmp"}));
  EXPECT_FALSE(dialog.Execute());  // nothing left: cancelled
  ASSERT_EQ(script.Requests().size(), 5u);
  EXPECT_EQ(script.Requests()[0].DialogName, "OpenFrame");
  EXPECT_EQ(script.Requests()[0].FileName, "start.bmp");
  EXPECT_EQ(script.Requests()[0].Filter, "Битмап|*.bmp");
  EXPECT_EQ(script.Requests()[0].Options, ofAllowMultiSelect);
  EXPECT_EQ(script.Requests()[3].FileName, "/x/c.bmp");
}

// Without a script the real Qt dialog runs, set up from Filter, Title, FileName and Options.
TEST(FileDialogs, RealDialogIsSetUpFromTheProperties) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"a.bmp", "b.bmp"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const std::string a = QDir::toNativeSeparators(dir.filePath("a.bmp")).toStdString();
  const struct {
    const char* name;
    TFileDialog::Kind kind;
    TOpenOptions options;
    QString answer;  // empty: cancel
    QFileDialog::AcceptMode wantAccept;
    QFileDialog::FileMode wantMode;
    bool wantConfirm;
  } cases[] = {
      {"open one", TFileDialog::Kind::Open, 0, "b.bmp", QFileDialog::AcceptOpen, QFileDialog::ExistingFile, true},
      {"open many", TFileDialog::Kind::Open, ofAllowMultiSelect, "b.bmp", QFileDialog::AcceptOpen,
       QFileDialog::ExistingFiles, true},
      {"save asking", TFileDialog::Kind::Save, ofOverwritePrompt, "new.dds", QFileDialog::AcceptSave,
       QFileDialog::AnyFile, true},
      {"save silent", TFileDialog::Kind::Save, 0, "", QFileDialog::AcceptSave, QFileDialog::AnyFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFileDialog dialog(nullptr, "Dialog", c.kind);
    dialog.Filter = "Битмап размера 32x32 (*.bmp)|*.bmp|Все файлы|*.*";
    dialog.Title = "Открываем курсор! =)";
    dialog.FileName = a;
    dialog.Options = c.options;
    QStringList filters;
    QString title;
    QFileDialog::AcceptMode accept{};
    QFileDialog::FileMode mode{};
    bool confirm = false;
    QTimer::singleShot(0, [&] {
      auto* q = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(q, nullptr);
      filters = q->nameFilters();
      title = q->windowTitle();
      accept = q->acceptMode();
      mode = q->fileMode();
      confirm = !q->testOption(QFileDialog::DontConfirmOverwrite);
      if (c.answer.isEmpty()) {
        q->reject();
      } else {
        q->selectFile(dir.filePath(c.answer));
        static_cast<QDialog*>(q)->accept();  // as the Open button does
      }
    });
    const bool chosen = dialog.Execute();
    EXPECT_EQ(filters, (QStringList{"Битмап размера 32x32 (*.bmp)", "Все файлы (*.*)"}));
    EXPECT_EQ(title, "Открываем курсор! =)");
    EXPECT_EQ(accept, c.wantAccept);
    EXPECT_EQ(mode, c.wantMode);
    if (c.kind == TFileDialog::Kind::Save) {
      EXPECT_EQ(confirm, c.wantConfirm);
    }
    EXPECT_EQ(chosen, !c.answer.isEmpty());
    if (chosen) {
      // Exactly the name chosen: no extension added, the platform's separators.
      const std::string want = QDir::toNativeSeparators(dir.filePath(c.answer)).toStdString();
      EXPECT_EQ(dialog.FileName, want);
      EXPECT_EQ(dialog.Files, std::vector<std::string>{want});
    } else {
      EXPECT_EQ(dialog.FileName, a);
    }
  }
}

TEST(Messages, RecorderCatchesBoxesAndRestoresTheSinkBefore) {
  std::vector<std::string> outer;
  MessageSink before = SetMessageSink([&](const std::string& t) { outer.push_back(t); });
  {
    MessageRecorder recorder;
    MessageBox("Кадр экспортирован!");
    ShowMessage("из нижнего слоя");
    EXPECT_EQ(recorder.Messages(), (std::vector<std::string>{"Кадр экспортирован!", "из нижнего слоя"}));
  }
  MessageBox("снова снаружи");
  SetMessageSink(std::move(before));
  EXPECT_EQ(outer, (std::vector<std::string>{"снова снаружи"}));
}

// Message boxes carry the application's title, and other windows keep theirs as set: a
// display name set on the application is what the platforms append to every title.
TEST(Application, TitleNamesTheBoxesAndAddsNothingToOtherTitles) {
  ASSERT_EQ(Application->Title(), "Kesmar");
  QString boxTitle;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    boxTitle = box->windowTitle();
    box->close();
  });
  ShowModalMessageBox("Кадр экспортирован!");
  EXPECT_EQ(boxTitle, "Kesmar");

  // No display name of its own: it follows the application's name.
  QCoreApplication::setApplicationName("probe");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");
  Application->SetTitle("Kesmar");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Kesmar");
}

// The program is Russian throughout, so Qt's own texts in its dialogs are too.
TEST(Application, QtsOwnDialogTextsAreRussian) {
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), "Открыть");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), "Сохранить как");
}

}  // namespace
}  // namespace kesmar
