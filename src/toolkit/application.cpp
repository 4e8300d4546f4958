#include "toolkit/application.h"

#include <algorithm>
#include <exception>

#include <QApplication>
#include <QLibraryInfo>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTranslator>

#include "toolkit/dispatch.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/qt_text.h"

namespace kesmar {

TApplication* Application = nullptr;

namespace {

// Menus draw their glyphs at the size their items asked for (menus.cpp sets it), and make
// their rows tall enough for them.
class GlyphStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int glyph = GlyphSize(widget);
    if (metric == PM_SmallIconSize && glyph > 0) return glyph;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const int glyph = GlyphSize(widget);
    if (type == CT_MenuItem && glyph > 0 && item != nullptr && item->menuItemType != QStyleOptionMenuItem::Separator) {
      result.setHeight(std::max(result.height(), glyph + 4));
    }
    return result;
  }

 private:
  static int GlyphSize(const QWidget* widget) {
    return qobject_cast<const QMenu*>(widget) != nullptr ? widget->property("kesmarGlyphSize").toInt() : 0;
  }
};

}  // namespace

void ReportException(const std::string& message) {
  if (Application != nullptr) {
    Application->ShowException(message);
  } else {
    ShowErrorBox(message);
  }
}

// The last resort for an exception that escapes event handling elsewhere: shown, and the
// loop goes on. The program's own handlers are guarded where the toolkit calls them.
class TApplication::State : public QApplication {
 public:
  State(int& argc, char** argv, TApplication* owner) : QApplication(argc, argv), owner_(owner) {
    // The program speaks Russian whatever the system's language, so Qt's own texts in the file
    // dialogs and message boxes do too, where the translations are installed.
    if (translator_.load(QLocale(QLocale::Russian), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      installTranslator(&translator_);
    }
  }

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      owner_->ShowException(e.what());
    } catch (...) {
      owner_->ShowException(std::string());
    }
    return false;
  }

 private:
  TApplication* owner_;
  QTranslator translator_;
};

TApplication::TApplication(int& argc, char** argv)
    : OnException(&ShowErrorBox), state_(std::make_unique<State>(argc, argv, this)) {
  QApplication::setStyle(new GlyphStyle);  // the application takes ownership
  Application = this;
}

TApplication::~TApplication() {
  if (Application == this) Application = nullptr;
}

// The application's name, not its display name: a display name that is set, the platforms
// append to every window's title ("Открываем курсор! =) — Kesmar"); the name alone still
// serves as the display name that titles the message boxes.
void TApplication::SetTitle(const std::string& title) { QCoreApplication::setApplicationName(ToQt(title)); }
std::string TApplication::Title() const { return FromQt(QApplication::applicationDisplayName()); }

int TApplication::Run(TForm& form) {
  form.Show();
  return QApplication::exec();
}

void TApplication::ShowException(const std::string& message) {
  if (OnException) OnException(message);
}

}  // namespace kesmar
