// Start-up to the first paint, as a whole process, for hyperfine (bench/startup_figures.sh):
//   startup_probe bare           a plain Qt main window of the editor's size and title
//   startup_probe bare-text      the same with a menu bar and a line of text: what any window
//                                with text pays (the fonts, the menu bar's style icons)
//   startup_probe bare-layout    plain Qt widgets in the editor's layout: its font, menus, the
//                                labels, the name box, the slider, the six buttons and the
//                                status line; the floor of any window that shows what it shows
//   startup_probe editor         the editor's window, started as the program starts it
//   startup_probe editor-sweep   the same with the start-up sweep before the window (the old order)
// Each ends at once after its window's first paint, without the work queued after it.
//   startup_probe open FILE N    opens FILE N times in the editor's window, prints the median
//                                time of one Open (command to band drawn) and the status line
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/start.h"
#include "platform/process.h"
#include "platform/termination.h"

namespace {

// Ends the process in the loop's next turn after the watched window's first paint, before
// anything the window queued after that paint.
class EndAfterPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, [] { std::_Exit(0); });
    return QObject::eventFilter(watched, event);
  }
};

// The editor's layout in plain Qt widgets (texts, font and places as the editor has them).
void LayOutLikeTheEditor(QMainWindow& window) {
  QFont font(QStringLiteral("Microsoft Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  window.setFont(font);
  const char* const menus[][12] = {
      {"&Файл", "&Новый", "&Открыть", "Нед&авние", "&Сохранить", "Сохранить &как…", "&Импорт листа кадров…",
       "&Экспорт листа кадров…", "Экспорт ку&рсора…", "&Выход"},
      {"&Правка", "&Отменить", "&Повторить", "&Вырезать", "&Копировать", "Вс&тавить", "Выд&елить все кадры",
       "&Дублировать", "О&братный порядок", "Добавить п&устой кадр"},
      {"&Инструменты", "&Редактровать кадр", "&Тездовая Кнобга", "&Экспортировать все кадры",
       "Экспортировать вы&бранные кадры", "&Просмотр анимации", "&Холст"},
  };
  for (const auto& items : menus) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(items[0]));
    for (int i = 1; i < 12 && items[i] != nullptr; ++i) menu->addAction(QString::fromUtf8(items[i]));
  }
  window.menuBar()->addAction(QStringLiteral("&О программе"));
  auto* area = new QWidget;
  area->setFixedSize(398, 231);
  window.setCentralWidget(area);
  (new QLabel(QStringLiteral("Текущий кадр: не выбран"), area))->setGeometry(200, 8, 131, 13);
  (new QLabel(QStringLiteral("Название курсора:"), area))->setGeometry(8, 8, 185, 13);
  (new QLineEdit(area))->setGeometry(8, 24, 185, 21);
  (new QLabel(area))->setGeometry(24, 64, 352, 32);
  auto* track = new QSlider(Qt::Horizontal, area);
  track->setGeometry(8, 104, 385, 25);
  track->setTickPosition(QSlider::TicksBelow);
  const struct {
    int left, top;
    const char* caption;
  } buttons[] = {{16, 136, "<"},
                 {208, 136, ">"},
                 {16, 168, "Добавить кадр после текущего"},
                 {208, 168, "Удалить текущий  кадр"},
                 {16, 200, "Экспортировать кадр"},
                 {208, 200, "Выход нафиг ибо нефиг"}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption), area);
    button->setGeometry(b.left, b.top, 185, 25);
    if (b.left == 208 && b.top == 200) {
      QFont bold = font;
      bold.setBold(true);
      button->setFont(bold);
      button->setDefault(true);
    }
  }
  window.statusBar()->setSizeGripEnabled(false);
  window.statusBar()->showMessage(QString());
}

int MedianOpen(int& argc, char** argv, const std::string& file, int times) {
  kesmar::TApplication app(argc, argv);
  auto form = kesmar::StartEditor(app);
  form->SetExeDir(kesmar::ExecutableDir());
  form->Show();
  QCoreApplication::processEvents();
  std::vector<double> ms;
  for (int i = 0; i < times; ++i) {
    const auto start = std::chrono::steady_clock::now();
    form->OpenTexture(file);
    QCoreApplication::sendPostedEvents();
    form->Window()->repaint();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("Open: median %.2f ms, min %.2f ms of %d (%s)\n", ms[ms.size() / 2], ms.front(), times,
              form->StatusText().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "bare" || mode == "bare-text" || mode == "bare-layout") {
    QApplication app(argc, argv);
    QMainWindow window;
    if (mode == "bare-text") {
      window.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Открыть"));
      window.setCentralWidget(new QLabel(QStringLiteral("Текущий кадр: не выбран")));
    }
    if (mode == "bare-layout") LayOutLikeTheEditor(window);
    EndAfterPaint end;
    window.installEventFilter(&end);
    window.setWindowTitle(QStringLiteral("Kesmar"));
    if (mode != "bare-layout") window.resize(398, 252);
    window.show();
    return app.exec();
  }
  if (mode == "open" && argc == 4) return MedianOpen(argc, argv, argv[2], std::atoi(argv[3]));
  if (mode != "editor" && mode != "editor-sweep") return 2;
  kesmar::TApplication app(argc, argv);
  if (mode == "editor-sweep") kesmar::CleanUpAfterEarlierRuns();
  auto form = kesmar::StartEditor(app);
  EndAfterPaint end;
  form->Window()->installEventFilter(&end);
  return app.Run(*form);
}
