// The drawing window and its steps, beside a 10,000-frame cursor:
// - PointerToPixels: one synthesized pointer move of a pencil stroke until the changed pixels
//   are painted, at 16 x and 32 x in alternate rounds, 10,000 moves at each; p99_us_16 and
//   p99_us_32 are the 99th percentiles, view_px and all_px the pixels painted per move.
//   Goal: under 2 ms.
// - FillFrame, ReplaceAllFrames, TransformAllFrames: the step (Do) and its undo (Undo), each
//   timed alone, on the model at 10,000 frames; in the window (with the canvas, band and
//   preview listening) as InWindow. Goal: each under 50 ms.
// - PencilStrokesMemory: the history's bytes after 10,000 pencil strokes, against the bound.
// Run it under Xvfb (xvfb-run) to count the X11 side; without a display it runs offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "document/drawing_steps.h"
#include "editor/canvas.h"
#include "editor/kesmar.h"
#include "editor/preview.h"
#include "toolkit/application.h"

namespace {

using namespace kesmar;
using Clock = std::chrono::steady_clock;
constexpr int kFrames = 10000;

std::vector<std::unique_ptr<CBitMap>> DistinctFrames() {
  std::vector<std::unique_ptr<CBitMap>> images;
  for (int i = 1; i <= kFrames; ++i) {
    auto frame = std::make_unique<CBitMap>(32, 32, PixelColor{std::uint8_t(i), std::uint8_t(i >> 8), 100});
    PlotAll(*frame, RectanglePixels({4, 4}, {27, 27}, false), PixelColor{0, 0, 0});
    images.push_back(std::move(frame));
  }
  return images;
}

void LoadDistinct(CCursor& cursor) {
  CFrames frames;
  frames.Append(DistinctFrames());
  cursor.Load(std::move(frames), "bench");
}

// The main window with kFrames frames, the preview and the canvas open, the canvas at `zoom`.
FormPtr<TKesmar> EditorWithCanvas(int zoom) {
  static std::vector<std::unique_ptr<QTemporaryDir>> settings;
  settings.push_back(std::make_unique<QTemporaryDir>());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.back()->path());
  FormPtr<TKesmar> form = CreateForm<TKesmar>();
  form->Show();
  LoadDistinct(form->Cursor());
  form->mnuPreview->Click();
  form->mnuCanvas->Click();
  TCanvas& c = *form->Canvas;
  if (zoom > 0) {
    const int side = 32 * zoom + 16;
    c.Form->SetPlacement({40, 40, std::max(380, side), 212 + side});
    c.ZoomBy(zoom - c.View->Zoom());
  }
  QEventLoop settle;
  QTimer::singleShot(300, &settle, &QEventLoop::quit);  // shown and painted once
  settle.exec();
  return form;
}

void Send(QWidget* view, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(view, &e);
}

// The canvas placed to show the frame at `zoom`, and given time to be laid out and painted.
void Place(TCanvas& c, int zoom) {
  const int side = 32 * zoom + 16;
  c.Form->SetPlacement({40, 40, std::max(380, side), 212 + side});
  c.ZoomBy(zoom - c.View->Zoom());
  QEventLoop settle;
  QTimer::singleShot(100, &settle, &QEventLoop::quit);
  settle.exec();
}

// Adds up the area of every paint event: of the view alone and of all widgets.
class PaintTally : public QObject {
 public:
  explicit PaintTally(QWidget* view) : view_(view) { qApp->installEventFilter(this); }
  ~PaintTally() override { qApp->removeEventFilter(this); }
  bool Counting = false;
  double View = 0, All = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (Counting && e->type() == QEvent::Paint) {
      double area = 0;
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) area += double(r.width()) * r.height();
      All += area;
      if (o == view_) View += area;
    }
    return false;
  }

 private:
  QWidget* view_;
};

// Pencil moves at 16 x and at 32 x in turn, rounds of 1,000 moves at each, so that a change of
// the machine's load falls on both alike; 10,000 timed moves at each. Then 1,000 more at each,
// untimed, count the pixels painted per move (of the view, and of all widgets).
void PointerToPixels(benchmark::State& state) {
  constexpr int kRounds = 10, kMovesPerRound = 1000;
  const int zooms[] = {16, 32};
  FormPtr<TKesmar> form = EditorWithCanvas(zooms[0]);
  TCanvas& c = *form->Canvas;
  QWidget* view = c.View->Widget();
  auto at = [&](int x, int y) {
    const double ratio = view->devicePixelRatioF();
    const int cell = c.View->Zoom() * std::max(1, int(ratio));
    return QPointF((c.View->PictureLeft() + (x + 0.5) * cell) / ratio,
                   (c.View->PictureTop() + (y + 0.5) * cell) / ratio);
  };
  // Back and forth along the rows, a new pixel at every move.
  int step = 0;
  auto next = [&] {
    const int row = (step / 32) % 32, column = (step / 32) % 2 == 0 ? step % 32 : 31 - step % 32;
    ++step;
    return at(column, row);
  };
  // One stroke of `moves` moves at the zoom the canvas has: the time of each to its pixels on
  // screen into `micros`, or the moves' paints (not the press's or the release's) into `tally`.
  // The loop's timers do not run meanwhile: the status line, written at most every 40 ms while
  // a stroke is drawn, is not in the figure, nor the preview's playback.
  auto stroke = [&](int moves, std::vector<double>* micros, PaintTally* tally) {
    Send(view, QEvent::MouseButtonPress, next(), Qt::LeftButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    if (tally != nullptr) tally->Counting = true;
    for (int i = 0; i < moves; ++i) {
      const QPointF point = next();
      const auto start = Clock::now();
      Send(view, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
      QCoreApplication::sendPostedEvents();  // painted and flushed
      if (micros != nullptr) micros->push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (tally != nullptr) tally->Counting = false;
    Send(view, QEvent::MouseButtonRelease, next(), Qt::LeftButton, Qt::NoButton);
  };
  for (auto _ : state) {
    std::vector<double> micros[2];
    for (int round = 0; round < kRounds; ++round) {
      for (int z = 0; z < 2; ++z) {
        Place(c, zooms[z]);
        stroke(kMovesPerRound, &micros[z], nullptr);
      }
    }
    double total = 0;
    for (int z = 0; z < 2; ++z) {
      std::vector<double>& m = micros[z];
      for (const double us : m) total += us;
      std::sort(m.begin(), m.end());
      const std::string zoom = std::to_string(zooms[z]);
      double sum = 0;
      for (const double us : m) sum += us;
      state.counters["mean_us_" + zoom] = sum / double(m.size());
      state.counters["p99_us_" + zoom] = m[std::size_t(0.99 * double(m.size() - 1))];
      state.counters["max_us_" + zoom] = m.back();
      Place(c, zooms[z]);
      PaintTally tally(view);
      stroke(kMovesPerRound, nullptr, &tally);
      state.counters["view_px_" + zoom] = tally.View / kMovesPerRound;
      state.counters["all_px_" + zoom] = tally.All / kMovesPerRound;
    }
    state.SetIterationTime(total / 1e6);
  }
  form.reset();
}
BENCHMARK(PointerToPixels)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Times `step` and then its undo, each alone, on `cursor`.
template <class MakeStep>
void DoAndUndo(benchmark::State& state, CCursor& cursor, MakeStep step) {
  double doMs = 0, undoMs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    step();
    auto t1 = Clock::now();
    cursor.Undo();
    auto t2 = Clock::now();
    doMs = std::max(doMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
    undoMs = std::max(undoMs, std::chrono::duration<double, std::milli>(t2 - t1).count());
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  state.counters["do_max_ms"] = doMs;
  state.counters["undo_max_ms"] = undoMs;
}

// The operations at 10,000 frames; `window` runs them with the window's views listening.
void Operation(benchmark::State& state, int which, bool window) {
  FormPtr<TKesmar> form;
  std::unique_ptr<CCursor> alone;
  CCursor* cursor;
  if (window) {
    form = EditorWithCanvas(0);
    cursor = &form->Cursor();
  } else {
    alone = std::make_unique<CCursor>();
    LoadDistinct(*alone);
    cursor = alone.get();
  }
  cursor->SetPosition(kFrames / 2);
  const FrameId id = cursor->Frames().IdAt(kFrames / 2);
  switch (which) {
    case 0:  // a fill of the whole frame
      DoAndUndo(state, *cursor, [&] {
        auto filled = CopyImage(*cursor->Current());
        FloodFill(*filled, {0, 0}, PixelColor{1, 2, 3}, Connectivity::Eight);
        FloodFill(*filled, {10, 10}, PixelColor{1, 2, 3}, Connectivity::Eight);
        PaintFrame(*cursor, id, *filled, DrawingTool::Fill);
      });
      break;
    case 1:  // the rectangles' black, in every frame
      DoAndUndo(state, *cursor, [&] { ReplaceColorInAllFrames(*cursor, PixelColor{0, 0, 0}, PixelColor{9, 9, 9}); });
      break;
    default: DoAndUndo(state, *cursor, [&] { TransformFrames(*cursor, FrameTransform::RotateRight, true); }); break;
  }
  form.reset();
}
void FillFrame(benchmark::State& state) { Operation(state, 0, state.range(0) != 0); }
void ReplaceAllFrames(benchmark::State& state) { Operation(state, 1, state.range(0) != 0); }
void TransformAllFrames(benchmark::State& state) { Operation(state, 2, state.range(0) != 0); }
// Each on the model alone and in the window.
void BothSides(benchmark::internal::Benchmark* b) {
  b->ArgName("InWindow")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(FillFrame)->Apply(BothSides)->Iterations(20);
BENCHMARK(ReplaceAllFrames)->Apply(BothSides)->Iterations(10);
BENCHMARK(TransformAllFrames)->Apply(BothSides)->Iterations(10);

void PencilStrokesMemory(benchmark::State& state) {
  for (auto _ : state) {
    CCursor cursor;
    LoadDistinct(cursor);
    cursor.SetPosition(1);
    const FrameId id = cursor.Frames().IdAt(1);
    auto image = CopyImage(*cursor.Current());
    for (int i = 0; i < 10'000; ++i) {
      PlotAll(*image, LinePixels({0, i % 32}, {31, (i * 7) % 32}),
              PixelColor{std::uint8_t(i), std::uint8_t(i >> 8), 7});
      PaintFrame(cursor, id, *image, DrawingTool::Pencil);
    }
    state.counters["steps_kept"] = double(cursor.UndoCount());
    state.counters["history_MiB"] = double(cursor.HistoryBytes()) / (1 << 20);
    state.counters["bound_MiB"] = double(kHistoryLimitBytes) / (1 << 20);
  }
}
BENCHMARK(PencilStrokesMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  TApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
