#include "toolkit/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "toolkit/qt_text.h"

namespace kesmar {

namespace {
void ShowBox(QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(icon, QApplication::applicationDisplayName(), ToQt(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}
}  // namespace

void MessageBox(const std::string& text) { ShowMessage(text); }

void ShowModalMessageBox(const std::string& text) { ShowBox(QMessageBox::NoIcon, text); }

void ShowErrorBox(const std::string& text) { ShowBox(QMessageBox::Critical, text); }

void InstallMessageBoxSink() { SetMessageSink(&ShowModalMessageBox); }

namespace {
ScriptedQuestions* g_questions = nullptr;
}  // namespace

TAnswer AskQuestion(const std::string& text, bool withCancel) {
  if (g_questions != nullptr) {
    ScriptedQuestions& script = *g_questions;
    script.questions_.push_back(text);
    if (script.next_ < script.answers_.size()) return script.answers_[script.next_++];
    return script.unscripted_;
  }
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), ToQt(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
  QPushButton* cancel = withCancel ? box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole) : nullptr;
  box.setDefaultButton(yes);
  box.setEscapeButton(withCancel ? cancel : no);
  box.exec();
  if (box.clickedButton() == yes) return TAnswer::Yes;
  if (box.clickedButton() == no || !withCancel) return TAnswer::No;
  return TAnswer::Cancel;
}

ScriptedQuestions::ScriptedQuestions(TAnswer unscripted) : unscripted_(unscripted), previous_(g_questions) {
  g_questions = this;
}
ScriptedQuestions::~ScriptedQuestions() { g_questions = previous_; }
void ScriptedQuestions::Answer(TAnswer answer) { answers_.push_back(answer); }

MessageRecorder::MessageRecorder()
    : previous_(SetMessageSink([this](const std::string& text) { messages_.push_back(text); })) {}

MessageRecorder::~MessageRecorder() { SetMessageSink(std::move(previous_)); }

}  // namespace kesmar
