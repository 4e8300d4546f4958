#include "toolkit/messages.h"

#include <QApplication>
#include <QMessageBox>

#include "toolkit/qt_text.h"

namespace kesmar {

namespace {
void ShowBox(QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(icon, QApplication::applicationDisplayName(), LinesToQt(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}
}  // namespace

void MessageBox(const std::string& text) { ShowMessage(text); }

void ShowModalMessageBox(const std::string& text) { ShowBox(QMessageBox::NoIcon, text); }

void ShowErrorBox(const std::string& text) { ShowBox(QMessageBox::Critical, text); }

void InstallMessageBoxSink() { SetMessageSink(&ShowModalMessageBox); }

MessageRecorder::MessageRecorder()
    : previous_(SetMessageSink([this](const std::string& text) { messages_.push_back(text); })) {}

MessageRecorder::~MessageRecorder() { SetMessageSink(std::move(previous_)); }

}  // namespace kesmar
